#pragma once

#include "ui/OpenFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <random>

class LanternAudioProcessor;

namespace lantern::ui
{
// The editor's sound-level actions that belong to no single control: A/B snapshots with recall and
// morph, undo and redo, the randomiser and user preset files. Message thread only.
//
// Morph and randomiser write each parameter in a host gesture of its own, so hosts record them as
// automation and dirty tracking and the undo history see ordinary edits.
class EditorActions
{
public:
    explicit EditorActions (LanternAudioProcessor& processor);

    void captureSnapshot (bool a);
    // One undo step: the edits before it stay in the history.
    bool recallSnapshot (bool a);
    bool hasSnapshot (bool a) const;
    bool hasBothSnapshots() const;
    // Moves every parameter found in both snapshots to A + (B - A) t in its own units; at t = 0
    // and 1 exactly onto the snapshot's stored values, as a recall puts them back.
    bool morph (float t);

    bool canUndo() const;
    bool canRedo() const;
    bool undo();
    bool redo();

    // group: "osc", "filter", "drive", "movement" or "full"; anything else changes nothing.
    bool randomise (const juce::String& group);

    juce::File userPresetFolder() const;
    // Creates the folder when it is missing and shows it through showFolder.
    void revealUserPresetFolder() const;
    // How the editor's folder commands show a folder; tests replace it to see which folder is shown
    // without starting a file browser.
    std::function<void (const juce::File&)> showFolder = openFolder;
    // Writes the current sound to the user folder under the given display name; false when no
    // document could be built or the file could not be written.
    bool saveUserPreset (const juce::String& name);
    // False for an empty path or a file that is not XML; the sound and the preset identity are
    // then untouched.
    bool loadUserPreset (const juce::File& file);

private:
    float uniform();
    void randomiseRange (const juce::String& parameterId, float low, float span);
    void randomiseChoice (const juce::String& parameterId);
    void randomiseOscillators();
    void randomiseFilter();
    void randomiseDrive();
    void randomiseMovement();

    LanternAudioProcessor& processor;
    juce::ValueTree snapshotA;
    juce::ValueTree snapshotB;
    std::mt19937 rng;
};
} // namespace lantern::ui

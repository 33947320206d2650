#pragma once

#include "processor/Catalogue.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

class LanternAudioProcessor;

namespace lantern::ui::views
{
// The note an audition plays, from the first tag that names a register: bass, sub or reese give
// 36; lead, pluck or bell 60; pad or texture 48. No such tag gives 48.
int auditionNoteForTags (const juce::StringArray& tags);

// Plays the browser's candidate without committing it: keeps the whole processor state, applies
// the candidate's document, plays one note through the event ring, releases it after 900 ms and
// puts the kept state back after 1700 ms. Message thread only.
class PresetPreviewController : public juce::Timer
{
public:
    enum class State
    {
        none,
        ready,
        playing,
        error
    };

    static constexpr double releaseAfterMs = 900.0;
    static constexpr double restoreAfterMs = 1700.0;
    static constexpr float velocity = 0.86f;

    explicit PresetPreviewController (LanternAudioProcessor& processor);
    // Puts the kept state back, so that closing the editor mid-audition leaves the user's sound.
    ~PresetPreviewController() override;

    // The candidate; stops an audition of a different preset first. The entry is copied, because
    // a rescan of the user presets destroys the one the browser points at.
    void setEntry (const lantern::presets::Entry* entry);

    // The preview button: nothing without an entry, stop while playing, start otherwise.
    void toggle();
    void start();
    void stop();

    void timerCallback() override;

    State getState() const noexcept { return state; }
    int getNote() const noexcept { return note; }
    bool isSounding() const noexcept { return sounding; }
    bool hasSnapshot() const noexcept { return snapshot.getSize() > 0; }

    // Called at the end of every stop.
    std::function<void()> onStateChanged;
    // Milliseconds; replaced by tests to step through an audition without waiting.
    std::function<double()> clock { [] { return juce::Time::getMillisecondCounterHiRes(); } };

private:
    bool entryPlayable() const noexcept { return entry.has_value() && entry->available; }

    LanternAudioProcessor& processor;
    std::optional<lantern::presets::Entry> entry;
    State state = State::none;
    juce::MemoryBlock snapshot;
    double startTime = 0.0;
    int note = -1;
    bool released = false;
    bool sounding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPreviewController)
};
} // namespace lantern::ui::views

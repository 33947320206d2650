#include "ui/EditorActions.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/UndoSteps.h"
#include "ui/UserPresetFiles.h"

#include <cmath>
#include <vector>

namespace lantern::ui
{
namespace
{
void writeInGesture (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
    parameter.endChangeGesture();
}
} // namespace

EditorActions::EditorActions (LanternAudioProcessor& p)
    : processor (p),
      rng (std::random_device {}())
{
    // Both start as the state the editor opened with, so recall and morph work at once.
    snapshotA = processor.getValueTreeState().copyState();
    snapshotB = snapshotA.createCopy();
}

//==============================================================================
void EditorActions::captureSnapshot (bool a)
{
    (a ? snapshotA : snapshotB) = processor.getValueTreeState().copyState();
}

bool EditorActions::recallSnapshot (bool a)
{
    const auto& snapshot = a ? snapshotA : snapshotB;

    if (! snapshot.isValid())
        return false;

    // One undo step of its own, so that an accidental recall is taken back by one undo and the
    // edits before it stay in their steps.
    auto& state = processor.getValueTreeState();
    UndoSteps::begin (state);
    processor.recallParameterState (snapshot);

    // A parameter that snaps the stored value writes its own back into the tree: in this step too.
    UndoSteps::flush (state);
    return true;
}

bool EditorActions::hasSnapshot (bool a) const
{
    return (a ? snapshotA : snapshotB).isValid();
}

bool EditorActions::hasBothSnapshots() const
{
    return snapshotA.isValid() && snapshotB.isValid();
}

bool EditorActions::morph (float t)
{
    // A NaN position would reach every parameter; it is ignored like any other bad input.
    if (! hasBothSnapshots() || ! std::isfinite (t))
        return false;

    struct Pair
    {
        juce::RangedAudioParameter* parameter;
        juce::ValueTree a, b;
    };

    auto& state = processor.getValueTreeState();
    std::vector<Pair> pairs;

    for (const auto& child : snapshotA)
    {
        if (! (child.hasProperty ("id") && child.hasProperty ("value")))
            continue;

        const auto id = child["id"].toString();
        const auto other = snapshotB.getChildWithProperty ("id", id);

        if (! other.isValid() || ! other.hasProperty ("value"))
            continue;

        if (auto* parameter = state.getParameter (id))
            pairs.push_back ({ parameter, child, other });
    }

    t = juce::jlimit (0.0f, 1.0f, t);
    UndoSteps::begin (state);

    if (t == 0.0f || t == 1.0f)
    {
        // At either end the morph is that snapshot, its stored values put back as a recall puts
        // them: a + (b - a) t and the trip through the normalised range land a few ulps off on the
        // skewed ranges, and the sound and the next save would keep that.
        juce::ValueTree end (snapshotA.getType());

        for (const auto& pair : pairs)
        {
            end.appendChild ((t == 0.0f ? pair.a : pair.b).createCopy(), nullptr);
            pair.parameter->beginChangeGesture();
        }

        processor.recallParameterState (end);
        UndoSteps::flush (state);

        for (const auto& pair : pairs)
            pair.parameter->endChangeGesture();

        return true;
    }

    for (const auto& pair : pairs)
    {
        const auto a = (float) pair.a["value"];
        const auto b = (float) pair.b["value"];
        writeInGesture (*pair.parameter, a + (b - a) * t);
    }

    return true;
}

//==============================================================================
// The tree writes parameter changes into the history only when it is flushed: an edit made just
// now must be in its step before the history is read or walked.
bool EditorActions::canUndo() const
{
    UndoSteps::flush (processor.getValueTreeState());
    return processor.getUndoManager().canUndo();
}

bool EditorActions::canRedo() const
{
    UndoSteps::flush (processor.getValueTreeState());
    return processor.getUndoManager().canRedo();
}

bool EditorActions::undo()
{
    return canUndo() && processor.getUndoManager().undo();
}

bool EditorActions::redo()
{
    return canRedo() && processor.getUndoManager().redo();
}

//==============================================================================
float EditorActions::uniform()
{
    // The top 24 bits fill a float's mantissa exactly, so the draw never rounds up to 1.
    return (float) (rng() >> 8) * (1.0f / 16777216.0f);
}

void EditorActions::randomiseRange (const juce::String& parameterId, float low, float span)
{
    // Drawn before the look-up so that the sequence of draws does not depend on the layout.
    const auto u = uniform();

    if (auto* parameter = processor.getValueTreeState().getParameter (parameterId))
        writeInGesture (*parameter, low + u * span);
}

void EditorActions::randomiseChoice (const juce::String& parameterId)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.getValueTreeState().getParameter (parameterId));

    if (choice == nullptr)
        return;

    const auto count = choice->choices.size();
    const auto index = count < 2 ? 0 : std::uniform_int_distribution<int> (0, count - 1) (rng);
    writeInGesture (*choice, (float) index);
}

void EditorActions::randomiseOscillators()
{
    randomiseChoice ("osc1Wave");
    randomiseChoice ("osc2Wave");
    randomiseRange ("osc1DcwDepth", 0.0f, 0.9f);
    randomiseRange ("osc2DcwDepth", 0.0f, 0.9f);
    randomiseRange ("osc2Detune", -18.0f, 36.0f);
    randomiseRange ("reeseBeat", 0.0f, 8.0f);
    randomiseRange ("reeseSpread", 0.0f, 0.65f);
    randomiseRange ("pdMorphAmount", 0.0f, 0.6f);
}

void EditorActions::randomiseFilter()
{
    randomiseChoice ("filterModel");
    randomiseRange ("filterCutoff", 120.0f, 11880.0f);
    randomiseRange ("filterReso", 0.0f, 0.72f);
    randomiseRange ("filterEnvAmount", -18.0f, 50.0f);
}

void EditorActions::randomiseDrive()
{
    randomiseChoice ("driveMode");
    randomiseRange ("drive", 0.0f, 18.0f);
    randomiseRange ("driveMix", 0.45f, 0.55f);
    randomiseRange ("feedbackAmount", 0.0f, 0.35f);
    randomiseRange ("feedbackTone", 180.0f, 8820.0f);
}

void EditorActions::randomiseMovement()
{
    randomiseChoice ("lfo1Shape");
    randomiseRange ("lfo1Rate", 0.12f, 11.88f);
    randomiseRange ("lfo1Depth", 0.0f, 1.0f);

    // Slot 1 keeps the depth of the preset's own first route.
    for (int slot = 2; slot <= 8; ++slot)
        randomiseRange ("mod" + juce::String (slot) + "Target1Depth", -0.5f, 1.0f);
}

bool EditorActions::randomise (const juce::String& group)
{
    if (! juce::StringArray { "osc", "filter", "drive", "movement", "full" }.contains (group))
        return false;

    UndoSteps::begin (processor.getValueTreeState());

    if (group == "osc")           randomiseOscillators();
    else if (group == "filter")   randomiseFilter();
    else if (group == "drive")    randomiseDrive();
    else if (group == "movement") randomiseMovement();
    else if (group == "full")
    {
        randomiseOscillators();
        randomiseFilter();
        randomiseDrive();
        randomiseMovement();
    }

    return true;
}

//==============================================================================
juce::File EditorActions::userPresetFolder() const
{
    return lantern::ui::userPresetFolder();
}

void EditorActions::revealUserPresetFolder() const
{
    const auto folder = userPresetFolder();

    if (! folder.isDirectory())
        folder.createDirectory();

    showFolder (folder);
}

bool EditorActions::saveUserPreset (const juce::String& name)
{
    const auto folder = userPresetFolder();

    if (! folder.isDirectory())
        folder.createDirectory();

    const auto file = folder.getChildFile (sanitisePresetFileName (name) + ".xml");
    auto document = processor.buildPresetState();

    if (document == nullptr)
        return false;

    document->setAttribute ("displayName", name);

    // A failed write must not be reported as a save: the identity would then name a file that
    // does not hold this sound.
    if (! file.replaceWithText (document->toString(), false, false, "\r\n"))
        return false;

    processor.setPresetIdentity (name, "user:" + file.getFullPathName());
    return true;
}

bool EditorActions::loadUserPreset (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

    const auto document = parseUserPresetFile (file);

    if (document == nullptr)
        return false;

    processor.applyPresetState (*document);
    processor.setPresetIdentity (userPresetDisplayName (*document, file), "user:" + file.getFullPathName());
    return true;
}
} // namespace lantern::ui

/*
 * Records pattern and macro-name edits as juce::UndoableAction objects in the processor's undo
 * manager. A pattern edit snapshots every step and the step count, lets a lambda change a copy,
 * skips edits that change nothing, and performs a PatternChange holding both snapshots. The
 * manager can coalesce consecutive changes in one transaction into a single before/after pair.
 * Macro renames follow the same pattern with one name per action.
 */
#include "ui/UndoableEdits.h"

#include "processor/LanternAudioProcessor.h"

#include <array>

namespace lantern::ui
{
namespace
{
// A full copy of the sequencer pattern: all maxSteps steps regardless of the current length, plus
// the length, so undo also restores steps beyond the active range.
struct PatternState
{
    struct Step
    {
        int note = -1;
        int flags = 0;
        float velocity = 0.0f;

        bool operator== (const Step& o) const noexcept { return note == o.note && flags == o.flags && velocity == o.velocity; }
    };

    std::array<Step, PhraseSequencer::maxSteps> steps {};
    int stepCount = 16;

    static PatternState read (const LanternAudioProcessor& processor)
    {
        PatternState state;

        for (int i = 0; i < PhraseSequencer::maxSteps; ++i)
            state.steps[(size_t) i] = { processor.getStepNote (i), processor.getStepFlags (i), processor.getStepVelocity (i) };

        state.stepCount = processor.getStepCount();
        return state;
    }

    bool operator== (const PatternState& o) const noexcept { return steps == o.steps && stepCount == o.stepCount; }

    void write (LanternAudioProcessor& processor) const
    {
        for (int i = 0; i < PhraseSequencer::maxSteps; ++i)
        {
            const auto& s = steps[(size_t) i];
            // Flags are split back into the tie and accent booleans that setStep takes; no other
            // flag bits are written.
            processor.setStep (i, s.note, (s.flags & PatternStep::tieFlag) != 0, (s.flags & PatternStep::accentFlag) != 0, s.velocity);
        }

        processor.setStepCount (stepCount);
    }
};

// The whole pattern before and after: a step edit is tiny next to the history's limits, and the
// edits of one action (a drag across the grid, a randomised pattern) fold into one record.
class PatternChange final : public juce::UndoableAction
{
public:
    PatternChange (LanternAudioProcessor& p, PatternState b, PatternState a)
        : processor (p), before (std::move (b)), after (std::move (a)) {}

    bool perform() override
    {
        after.write (processor);

        // The page made this edit itself and shows it already; undo and redo must tell it.
        if (! firstPerform)
            processor.getPatternBroadcaster().sendChangeMessage();

        // The manager calls perform once when the action is recorded; every later call is a redo.
        firstPerform = false;
        return true;
    }

    bool undo() override
    {
        before.write (processor);
        processor.getPatternBroadcaster().sendChangeMessage();
        return true;
    }

    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        // Only pattern changes on the same processor merge. The merged record keeps the oldest
        // before and the newest after, so edits A to B and then B to C become A to C.
        if (auto* later = dynamic_cast<PatternChange*> (next); later != nullptr && &later->processor == &processor)
        {
            auto* merged = new PatternChange (processor, before, later->after);
            // The merged action stands in for ones already performed, so its next perform is a
            // redo and must broadcast.
            merged->firstPerform = false;
            return merged;
        }

        return nullptr;
    }

private:
    LanternAudioProcessor& processor;
    PatternState before, after;
    bool firstPerform = true;
};

class MacroNameChange final : public juce::UndoableAction
{
public:
    MacroNameChange (LanternAudioProcessor& p, int m, juce::String b, juce::String a)
        : processor (p), macro (m), before (std::move (b)), after (std::move (a)) {}

    bool perform() override
    {
        processor.setMacroName (macro, after);
        return true;
    }

    bool undo() override
    {
        processor.setMacroName (macro, before);
        return true;
    }

    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        // Renames merge only for the same macro on the same processor, so renaming macro 1 and
        // then macro 2 stays two records.
        if (auto* later = dynamic_cast<MacroNameChange*> (next);
            later != nullptr && &later->processor == &processor && later->macro == macro)
            return new MacroNameChange (processor, macro, before, later->after);

        return nullptr;
    }

private:
    LanternAudioProcessor& processor;
    int macro;
    juce::String before, after;
};

template <typename Edit>
void changePattern (LanternAudioProcessor& processor, Edit&& edit)
{
    // after starts as a copy of before, so the edit lambda only touches the fields it changes.
    auto before = PatternState::read (processor);
    auto after = before;
    edit (after);

    // An edit that changes nothing leaves nothing to undo.
    if (after == before)
        return;

    // perform writes after into the processor at once, and the manager takes ownership of the
    // action.
    processor.getUndoManager().perform (new PatternChange (processor, std::move (before), std::move (after)));
}
} // namespace

void setPatternStep (LanternAudioProcessor& processor, int index, int note, bool tie, bool accent, float velocity)
{
    // Out-of-range indices are dropped before any snapshot is taken; note, velocity and flags are
    // not checked here.
    if (index < 0 || index >= PhraseSequencer::maxSteps)
        return;

    // The processor clamps what it is given, every time the record is written.
    changePattern (processor, [&] (PatternState& state)
    {
        state.steps[(size_t) index] = { note, (tie ? PatternStep::tieFlag : 0) | (accent ? PatternStep::accentFlag : 0), velocity };
    });
}

void setPatternLength (LanternAudioProcessor& processor, int stepCount)
{
    changePattern (processor, [stepCount] (PatternState& state) { state.stepCount = stepCount; });
}

void clearPatternSteps (LanternAudioProcessor& processor)
{
    changePattern (processor, [] (PatternState& state)
    {
        // Every step is cleared, not only the active ones, and the length is left as it was.
        for (auto& step : state.steps)
            step = { -1, 0, PatternStep::defaultVelocity };
    });
}

void renameMacro (LanternAudioProcessor& processor, int macro, const juce::String& name)
{
    const auto before = processor.getMacroName (macro);

    // An unchanged name, or an index outside 0..3, records nothing.
    if (before == name || macro < 0 || macro >= 4)
        return;

    processor.getUndoManager().perform (new MacroNameChange (processor, macro, before, name));
}
} // namespace lantern::ui

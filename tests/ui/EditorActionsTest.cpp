/*
 * Tests EditorActions against a real processor harness: A/B snapshots and the morph between them,
 * recall, undo and redo through the processor's undo manager, and randomising named parameter
 * groups. GestureRecorder listens to the processor and counts begin and end gesture notifications
 * per parameter index. This lets each test check that an action brackets every parameter it writes
 * exactly once and leaves the others alone. Values are read back either in plain units from the
 * value tree state or as the normalised values of all parameters.
 */
#include "support/ProcessorHarness.h"
#include "dsp/DspTypes.h"
#include "processor/StateTestSupport.h"
#include "ui/EditorActions.h"
#include "ui/UndoSteps.h"

#include <map>
#include <set>

namespace
{
using lantern::test::ProcessorHarness;
using lantern::ui::EditorActions;

// Counts the host gestures each parameter index receives.
struct GestureRecorder final : juce::AudioProcessorListener
{
    // Adds itself on construction and removes itself on destruction, so a recorder scoped inside a
    // loop body counts only that iteration's gestures.
    explicit GestureRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // std::map's operator[] starts each index at zero, so a key exists only for indices that
    // received a gesture.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    // Searches the processor's parameters in order and returns the index of the first one whose ID
    // matches, or -1 if none does.
    int indexOf (const juce::String& id) const
    {
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged->getParameterID() == id)
                return parameter->getParameterIndex();
        return -1;
    }

    juce::AudioProcessor& processor;
    std::map<int, int> begins, ends;
};

class EditorActionsTest : public testing::Test
{
protected:
    // Plain value in the parameter's own units, read from the state's atomic.
    float value (const juce::String& id) const
    {
        return host.processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    // Normalised values of every parameter, in processor order, for whole-sound comparisons.
    std::vector<float> allValues() const
    {
        std::vector<float> values;
        for (auto* parameter : host.processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    ProcessorHarness host;
};

TEST_F (EditorActionsTest, MorphRightAfterOpeningKeepsEveryValueButBracketsEachParameter)
{
    EditorActions actions (host.processor);
    // A fresh EditorActions already holds both snapshots of the current sound, so morphing at once
    // must leave every value as it is.
    EXPECT_TRUE (actions.hasSnapshot (true));
    EXPECT_TRUE (actions.hasBothSnapshots());

    const auto before = allValues();

    // Between the snapshots and at either end, where the stored values go back as a recall.
    for (const auto t : { 0.37f, 0.0f, 1.0f })
    {
        GestureRecorder gestures (host.processor);
        ASSERT_TRUE (actions.morph (t));

        const auto after = allValues();
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR (after[i], before[i], 1.0e-5f) << host.processor.getParameters()[(int) i]->getName (64);

        const auto count = host.processor.getParameters().size();
        // Each parameter still gets exactly one begin and one end, even though none of them
        // changes.
        ASSERT_EQ ((int) gestures.begins.size(), count) << "t " << t;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ (gestures.begins[i], 1) << i;
            EXPECT_EQ (gestures.ends[i], 1) << i;
        }
    }
}

TEST_F (EditorActionsTest, MorphInterpolatesInEachParametersOwnUnitsAndClampsPosition)
{
    EditorActions actions (host.processor);
    host.setParameter ("filterCutoff", 200.0f);
    host.setParameter ("drive", 0.0f);
    actions.captureSnapshot (true);
    host.setParameter ("filterCutoff", 2000.0f);
    host.setParameter ("drive", 12.0f);
    actions.captureSnapshot (false);

    struct Case { float t, cutoff, drive; };
    // Drive is linear, so halfway from 0 to 12 dB is 6. The cutoff is interpolated in hertz: t =
    // 0.25 gives 200 + 0.25 * 1800 = 650. Positions of -2 and 7 clamp to A and to B.
    const Case cases[] = { { 0.5f, 1100.0f, 6.0f }, { 0.25f, 650.0f, 3.0f }, { 0.0f, 200.0f, 0.0f },
                           { 1.0f, 2000.0f, 12.0f }, { -2.0f, 200.0f, 0.0f }, { 7.0f, 2000.0f, 12.0f } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (actions.morph (c.t));
        // The cutoff is skewed: the midpoint in hertz is far from the normalised midpoint (632 Hz).
        EXPECT_NEAR (value ("filterCutoff"), c.cutoff, 0.5f) << "t " << c.t;
        EXPECT_NEAR (value ("drive"), c.drive, 0.01f) << "t " << c.t;
    }

    GestureRecorder gestures (host.processor);
    // NaN is refused: morph returns false, starts no gesture and leaves the values of the last
    // morph (t = 7, which is B).
    EXPECT_FALSE (actions.morph (std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE (gestures.begins.empty());
    EXPECT_NEAR (value ("filterCutoff"), 2000.0f, 0.5f);
}

// At its ends the morph is that snapshot: each parameter's raw value and saved text as the snapshot
// stores them, not a few ulps off where a + (b - a) t and the normalised range put them.
TEST_F (EditorActionsTest, MorphAtEitherEndIsExactlyThatSnapshot)
{
    auto& state = host.processor.getValueTreeState();
    EditorActions actions (host.processor);

    // Writes the given texts into the processor's saved XML and loads it back, so the state holds
    // those exact strings before a snapshot is captured.
    const auto load = [this] (std::initializer_list<std::pair<const char*, const char*>> values)
    {
        auto xml = lantern::test::stateXml (host.processor);

        for (const auto& [id, text] : values)
            lantern::test::paramElement (*xml, id)->setAttribute ("value", text);

        lantern::test::loadStateXml (host.processor, *xml);
    };

    load ({ { "osc1DcwAttack", "0.005" }, { "crushRateHz", "9000.0" }, { "glideTime", "0.35" }, { "filterCutoff", "311.5" },
            { "monoLowFreq", "40.0" } });
    actions.captureSnapshot (true);
    const auto a = state.copyState();
    load ({ { "osc1DcwAttack", "0.4" }, { "crushRateHz", "2018.0" }, { "glideTime", "1.7" }, { "filterCutoff", "4321.0" },
            { "monoLowFreq", "57.368" } });
    actions.captureSnapshot (false);
    const auto b = state.copyState();

    // The first parameter whose saved text or raw value is not the snapshot's; empty when none.
    const auto differenceFrom = [this] (const juce::ValueTree& snapshot)
    {
        const auto saved = lantern::test::stateXml (host.processor);

        for (const auto& child : snapshot)
        {
            if (! child.hasType ("PARAM"))
                continue;

            const auto id = child["id"].toString();
            const auto* element = lantern::test::paramElement (*saved, id);
            const auto text = element != nullptr ? element->getStringAttribute ("value") : juce::String ("nothing");

            // Checks both the saved text attribute and the raw float against the snapshot's stored
            // value.
            if (text != child["value"].toString() || value (id) != (float) child["value"])
                return id + ": saved " + text + ", raw " + juce::String (value (id), 10) + ", snapshot " + child["value"].toString();
        }

        return juce::String();
    };

    struct Case { float from, to; const juce::ValueTree& snapshot; };
    // Each case first morphs somewhere else and then to an end, so a match cannot come from the
    // values already in place.
    const Case cases[] = { { 0.5f, 0.0f, a }, { 0.5f, 1.0f, b }, { 0.0f, 1.0f, b }, { 1.0f, 0.0f, a } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (actions.morph (c.from));
        ASSERT_TRUE (actions.morph (c.to));
        const auto difference = differenceFrom (c.snapshot);
        EXPECT_TRUE (difference.isEmpty()) << c.from << " to " << c.to << ": " << difference;
    }
}

TEST_F (EditorActionsTest, RecallReplacesTheWholeStateWithAnUnsharedCopy)
{
    host.setParameter ("filterCutoff", 300.0f);
    host.setParameter ("osc2Detune", 7.0f);
    EditorActions actions (host.processor);

    host.setParameter ("filterCutoff", 5000.0f);
    actions.captureSnapshot (true);
    host.setParameter ("filterCutoff", 900.0f);
    host.setParameter ("osc2Detune", -3.0f);

    // A was captured after the cutoff moved to 5000 while detune was still 7, and recall brings
    // back the whole state, not just one parameter.
    ASSERT_TRUE (actions.recallSnapshot (true));
    EXPECT_NEAR (value ("filterCutoff"), 5000.0f, 0.5f);
    EXPECT_NEAR (value ("osc2Detune"), 7.0f, 0.01f);

    // Edits after a recall must not leak into the stored snapshot.
    host.setParameter ("filterCutoff", 700.0f);
    // copyState flushes the 700 Hz edit into the live tree; the recall below must still give 5000
    // Hz.
    host.processor.getValueTreeState().copyState();
    ASSERT_TRUE (actions.recallSnapshot (true));
    EXPECT_NEAR (value ("filterCutoff"), 5000.0f, 0.5f);

    // B still holds the state of the moment the actions were created.
    host.setParameter ("osc2Detune", -3.0f);
    // B was taken at construction, when the cutoff was 300 Hz and detune 7.
    ASSERT_TRUE (actions.recallSnapshot (false));
    EXPECT_NEAR (value ("filterCutoff"), 300.0f, 0.5f);
    EXPECT_NEAR (value ("osc2Detune"), 7.0f, 0.01f);
}

TEST_F (EditorActionsTest, UndoAndRedoWalkTheProcessorsHistory)
{
    EditorActions actions (host.processor);
    auto& state = host.processor.getValueTreeState();
    state.copyState();
    // Flushes, then clears, so the history starts empty.
    host.processor.getUndoManager().clearUndoHistory();

    EXPECT_FALSE (actions.canUndo());
    EXPECT_FALSE (actions.undo());
    EXPECT_FALSE (actions.redo());

    const auto original = value ("filterReso");
    host.setParameter ("filterReso", 0.66f);
    state.copyState(); // the tree records parameter changes when it is flushed

    ASSERT_TRUE (actions.canUndo());
    ASSERT_TRUE (actions.undo());
    EXPECT_NEAR (value ("filterReso"), original, 1.0e-4f);
    EXPECT_TRUE (actions.canRedo());

    ASSERT_TRUE (actions.redo());
    EXPECT_NEAR (value ("filterReso"), 0.66f, 1.0e-4f);
    EXPECT_FALSE (actions.canRedo());
}

// A recall taken by accident must cost nothing: one undo gives the sound before it back, further
// undos reach the edits made before it, and redo walks forward to the recalled sound again.
TEST_F (EditorActionsTest, RecallIsOneUndoStepAndTheHistoryBeforeItStays)
{
    EditorActions actions (host.processor);
    auto& state = host.processor.getValueTreeState();
    state.copyState();
    host.processor.getUndoManager().clearUndoHistory();

    // Each edit in a step of its own, as the editor cuts them.
    const auto edit = [&] (const char* id, float plainValue)
    {
        lantern::ui::UndoSteps::begin (state);
        host.setParameter (id, plainValue);
    };

    const auto expectSound = [this] (const std::vector<float>& expected, const char* when)
    {
        const auto now = allValues();
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_NEAR (now[i], expected[i], 1.0e-5f) << when << ": " << host.processor.getParameters()[(int) i]->getName (64);
    };

    const auto opened = allValues();
    // Three edit steps and then the recall: four undos lead back to the opened sound, and four
    // redos lead forward to the recall.
    edit ("filterCutoff", 900.0f);
    edit ("osc2Detune", -5.0f);
    const auto firstEdits = allValues();
    edit ("drive", 12.0f);
    const auto beforeRecall = allValues();

    // A was taken at construction, so recalling it restores the opened sound.
    ASSERT_TRUE (actions.recallSnapshot (true));
    expectSound (opened, "recalled");

    ASSERT_TRUE (actions.canUndo());
    ASSERT_TRUE (actions.undo());
    expectSound (beforeRecall, "one undo");
    ASSERT_TRUE (actions.undo());
    expectSound (firstEdits, "two undos");
    ASSERT_TRUE (actions.undo());
    ASSERT_TRUE (actions.undo());
    expectSound (opened, "every undo");
    EXPECT_FALSE (actions.canUndo());

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (actions.redo());
    expectSound (beforeRecall, "redo to the recall");
    ASSERT_TRUE (actions.redo());
    expectSound (opened, "the recall redone");
    EXPECT_FALSE (actions.canRedo());

    // A recall that moves nothing leaves no empty step to undo.
    host.processor.getUndoManager().clearUndoHistory();
    ASSERT_TRUE (actions.recallSnapshot (true));
    EXPECT_FALSE (actions.canUndo());
}

// The allowed plain range of a parameter, and whether it is a choice whose value must be a whole
// index.
struct Range { const char* id; float low, high; bool choice; };

// A choice is drawn from its whole list.
constexpr float lastWaveform = lantern::dsp::numWaveforms - 1, lastFilterModel = lantern::dsp::numFilterModels - 1,
                lastDriveMode = lantern::dsp::numDriveModes - 1, lastLfoShape = lantern::dsp::numLfoShapes - 1;

// For each randomise group, the parameters it must write and their ranges; a group may write no
// parameter outside its list.
const std::map<juce::String, std::vector<Range>> groupRanges {
    { "osc", { { "osc1Wave", 0, lastWaveform, true }, { "osc2Wave", 0, lastWaveform, true }, { "osc1DcwDepth", 0, 0.9f, false },
               { "osc2DcwDepth", 0, 0.9f, false }, { "osc2Detune", -18, 18, false }, { "reeseBeat", 0, 8, false },
               { "reeseSpread", 0, 0.65f, false }, { "pdMorphAmount", 0, 0.6f, false } } },
    { "filter", { { "filterModel", 0, lastFilterModel, true }, { "filterCutoff", 120, 12000, false }, { "filterReso", 0, 0.72f, false },
                  { "filterEnvAmount", -18, 32, false } } },
    { "drive", { { "driveMode", 0, lastDriveMode, true }, { "drive", 0, 18, false }, { "driveMix", 0.45f, 1, false },
                 { "feedbackAmount", 0, 0.35f, false }, { "feedbackTone", 180, 9000, false } } },
    { "movement", { { "lfo1Shape", 0, lastLfoShape, true }, { "lfo1Rate", 0.12f, 12, false }, { "lfo1Depth", 0, 1, false },
                    { "mod2Target1Depth", -0.5f, 0.5f, false }, { "mod3Target1Depth", -0.5f, 0.5f, false },
                    { "mod4Target1Depth", -0.5f, 0.5f, false }, { "mod5Target1Depth", -0.5f, 0.5f, false },
                    { "mod6Target1Depth", -0.5f, 0.5f, false }, { "mod7Target1Depth", -0.5f, 0.5f, false },
                    { "mod8Target1Depth", -0.5f, 0.5f, false } } },
};

TEST_F (EditorActionsTest, EachGroupStaysInItsRangesAndTouchesOnlyItsOwnParameters)
{
    EditorActions actions (host.processor);
    // A depth outside every group's list, set to a known value so the end of the test can show
    // that no group touched it.
    host.setParameter ("mod1Target1Depth", 0.3f);

    for (const auto& [group, ranges] : groupRanges)
    {
        // 25 draws per group give a value outside its range chances to appear.
        for (int round = 0; round < 25; ++round)
        {
            GestureRecorder gestures (host.processor);
            ASSERT_TRUE (actions.randomise (group));

            std::set<int> expected;
            for (const auto& r : ranges)
            {
                const auto v = value (r.id);
                // Continuous ranges may snap to the parameter's interval; a hair of slack covers it.
                const auto slack = r.choice ? 0.0f : (r.high - r.low) * 1.0e-3f;
                EXPECT_GE (v, r.low - slack) << group << " " << r.id;
                EXPECT_LE (v, r.high + slack) << group << " " << r.id;
                if (r.choice)
                {
                    EXPECT_EQ (v, std::round (v)) << r.id;
                }
                // Records the expected index of each listed parameter; begins is compared against
                // this set below.
                expected.insert (gestures.indexOf (r.id));
            }

            for (const auto& [index, count] : gestures.begins)
            {
                EXPECT_TRUE (expected.count (index)) << group << " wrote parameter " << index;
                EXPECT_EQ (count, 1);
                EXPECT_EQ (gestures.ends[index], 1);
            }
            // Every written index is in the set and the sizes match, so the written parameters are
            // exactly the listed ones.
            EXPECT_EQ (gestures.begins.size(), expected.size()) << group;
        }
    }

    EXPECT_NEAR (value ("mod1Target1Depth"), 0.3f, 1.0e-4f);
}

TEST_F (EditorActionsTest, FullRunsEveryGroupAndDrawsFreshValues)
{
    EditorActions actions (host.processor);
    std::set<float> cutoffs, waves;

    for (int round = 0; round < 20; ++round)
    {
        GestureRecorder gestures (host.processor);
        ASSERT_TRUE (actions.randomise ("full"));

        size_t total = 0;
        for (const auto& [group, ranges] : groupRanges)
            total += ranges.size();
        // full must write every group's parameters: 8 + 4 + 5 + 10 = 27 here.
        EXPECT_EQ (gestures.begins.size(), total);

        cutoffs.insert (value ("filterCutoff"));
        waves.insert (value ("osc1Wave"));
    }

    // Across 20 rounds, more than 15 distinct cutoffs and more than 3 distinct waveforms show that
    // each call draws new values.
    EXPECT_GT (cutoffs.size(), 15u);
    EXPECT_GT (waves.size(), 3u);
}

TEST_F (EditorActionsTest, UnknownGroupsAreRejectedWithoutChanges)
{
    EditorActions actions (host.processor);
    const auto before = allValues();
    GestureRecorder gestures (host.processor);

    // Group names must match exactly: a different case, a trailing space, an empty name and an
    // unlisted name all fail.
    for (const auto* group : { "Osc", "FULL", "", "osc ", "lfo" })
        EXPECT_FALSE (actions.randomise (group)) << group;

    EXPECT_TRUE (gestures.begins.empty());
    EXPECT_EQ (allValues(), before);
}
} // namespace

/*
 * Exercises the processor's four macros, which are indexed 0 to 3 while their parameter ids count
 * from 1. Indices outside that range are ignored. Each macro's default name, destination and
 * target summaries are derived from its per-target parameters. setMacroValue and randomiseMacro
 * send host gesture events, and macro values are published from the parameters once per block, or
 * at once on a state load. Applying a preset zeroes every macro value but keeps the preset's macro
 * names.
 */
#include "StateTestSupport.h"

using namespace lantern::test;

// The indices -1, 4 and 100 cover below range, just past the last macro and far past it.
TEST (Macro, OutOfRangeMacrosAreIgnored)
{
    ProcessorHarness host;
    auto& p = host.processor;
    // Clearing the flag first lets the final check show that only the in-range rename marks the
    // preset dirty.
    p.presetDirty = false;

    for (const auto macro : { -1, 4, 100 })
    {
        EXPECT_TRUE (p.getMacroName (macro).isEmpty());
        EXPECT_TRUE (p.getMacroDestination (macro).isEmpty());
        EXPECT_EQ (p.getMacroValue (macro), 0.0f);
        EXPECT_FALSE (p.macroHasTargets (macro));
        p.setMacroName (macro, "X");
        p.setMacroValue (macro, 0.5f, 1);
        p.randomiseMacro (macro, 1.0f);

        // Any summary rows returned for a bad index must be blank; an empty list also passes.
        for (const auto& target : p.getMacroTargets (macro))
        {
            EXPECT_EQ (target.targetNumber, 0);
            EXPECT_EQ (target.destinationIndex, 0);
            EXPECT_TRUE (target.label.isEmpty());
            EXPECT_FALSE (target.assigned);
        }
    }

    // None of the out-of-range setters or randomise calls may dirty the preset.
    EXPECT_FALSE (p.presetDirty);
    p.setMacroName (1, "SWIRL");
    EXPECT_EQ (p.getMacroName (1), "SWIRL");
    EXPECT_TRUE (p.presetDirty);
}

TEST (Macro, DefaultsAndTargetSummaries)
{
    ProcessorHarness host;
    auto& p = host.processor;

    // Defaults are per macro index: macro 0 is "GROW" aimed at "drive", and so on.
    const char* names[] = { "GROW", "MOTION", "WEIGHT", "AIR" };
    const char* dests[] = { "drive", "oscDrift", "filterCutoff", "noiseLevel" };
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ (p.getMacroName (m), names[m]);
        EXPECT_EQ (p.getMacroDestination (m), dests[m]);
        EXPECT_TRUE (p.macroHasTargets (m));
    }

    const auto targets = p.getMacroTargets (0);
    EXPECT_EQ (targets[0].targetNumber, 1);
    // Destination 2 is the index that modDestinationIndexFor gives for "drive".
    EXPECT_EQ (targets[0].destinationIndex, 2);
    EXPECT_EQ (targets[0].label, "drive");
    EXPECT_FLOAT_EQ (targets[0].depth, 0.35f);
    EXPECT_TRUE (targets[0].assigned);
    // The fourth target's label differs from its destination id, so labels are not always the
    // parameter id.
    EXPECT_EQ (targets[3].label, "mbd mid");

    // "macro1Target6Depth" is macro 0's sixth target, summary row 5; only its depth is set, so its
    // destination stays unassigned.
    host.setParameter ("macro1Target6Depth", -0.5f);
    const auto updated = p.getMacroTargets (0);
    EXPECT_EQ (updated[5].targetNumber, 6);
    EXPECT_EQ (updated[5].label, "UNASSIGNED");
    EXPECT_FALSE (updated[5].assigned);
    EXPECT_FLOAT_EQ (updated[5].depth, -0.5f) << "the depth is read even when unassigned";

    // A macro has eight target slots, and clearing all eight of macro 2's destinations leaves it
    // with no targets.
    for (int k = 1; k <= 8; ++k)
        host.setParameter ("macro3Target" + juce::String (k) + "Dest", 0.0f);
    EXPECT_FALSE (p.macroHasTargets (2));
}

TEST (Macro, SetValueBracketsHostGestures)
{
    ProcessorHarness host;
    auto& p = host.processor;
    HostRecorder recorder (p);
    // "macro2Value" belongs to macro index 1, the one set below.
    const auto index = juce::String (hostIndexOf (p, "macro2Value"));

    // The third argument gives the gesture phase: 0 opens the gesture, 1 continues it and 2 closes
    // it.
    p.setMacroValue (1, 0.2f, 0);
    EXPECT_FLOAT_EQ (p.getMacroValue (1), 0.2f) << "visible before the next block";
    p.setMacroValue (1, 0.6f, 1);
    p.setMacroValue (1, 1.7f, 2);
    // 1.7 is clamped to the top of the range, 1.0.
    EXPECT_FLOAT_EQ (p.getMacroValue (1), 1.0f);

    // Three calls make five events: begin before the first set and end after the last one.
    EXPECT_EQ (recorder.events, (std::vector<juce::String> { "begin " + index, "set " + index, "set " + index,
                                                              "set " + index, "end " + index }));
    EXPECT_FLOAT_EQ (recorder.changes.back().value, 1.0f);
}

TEST (Macro, RandomisingStaysInRangeAndSendsACompleteGesture)
{
    ProcessorHarness host;
    auto& p = host.processor;

    struct Case { float start, amount, low, high; };
    // The result must stay within start ± amount, clipped to 0..1. For example, start 0.9 with
    // amount 0.5 gives 0.4..1.0, and amount 0 leaves 0.5 unchanged.
    const Case cases[] = { { 0.0f, 0.5f, 0.0f, 0.5f }, { 0.9f, 0.5f, 0.4f, 1.0f }, { 0.5f, 0.0f, 0.5f, 0.5f } };

    for (const auto& c : cases)
    {
        // The value is random, so thirty rounds per case test the bounds more than once.
        for (int round = 0; round < 30; ++round)
        {
            // This runs before the recorder exists, so only randomiseMacro's own events are
            // counted.
            p.setMacroValue (2, c.start, 1);
            HostRecorder recorder (p);
            p.randomiseMacro (2, c.amount);

            const auto value = p.getMacroValue (2);
            EXPECT_GE (value, c.low);
            EXPECT_LE (value, c.high);
            // randomiseMacro makes one complete gesture of five events, opened by begin and closed
            // by end.
            ASSERT_EQ (recorder.events.size(), 5u);
            EXPECT_TRUE (recorder.events.front().startsWith ("begin"));
            EXPECT_TRUE (recorder.events.back().startsWith ("end"));
        }
    }

    p.randomiseMacros (1.0f);
    p.resetMacroValues();
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ (p.getMacroValue (m), 0.0f);
}

TEST (Macro, PublicationFollowsTheParametersOncePerBlock)
{
    ProcessorHarness host;
    auto& p = host.processor;

    // Host automation reaches the published value at the next block.
    auto* parameter = p.getValueTreeState().getParameter ("macro3Value");
    // Setting the normalised value to 0.4 must publish 0.4 once a block is processed.
    parameter->setValueNotifyingHost (0.4f);
    host.process (64);
    EXPECT_FLOAT_EQ (p.getMacroValue (2), 0.4f);

    // A state load forces publication of the values it holds.
    juce::XmlElement root ("PARAMS");
    const std::pair<const char*, const char*> values[] = { { "macro1Value", "0.3" }, { "macro4Value", "0.7" } };
    for (const auto& [id, value] : values)
    {
        auto* e = root.createNewChildElement ("PARAM");
        e->setAttribute ("id", id);
        e->setAttribute ("value", value);
    }
    // The state lacks macro3Value, so after the load macro 2 reads 0 rather than the 0.4 set
    // above, before any block runs.
    loadStateXml (p, root);
    EXPECT_FLOAT_EQ (p.getMacroValue (0), 0.3f);
    EXPECT_FLOAT_EQ (p.getMacroValue (2), 0.0f);
    EXPECT_FLOAT_EQ (p.getMacroValue (3), 0.7f);
    host.process (64);
    EXPECT_FLOAT_EQ (p.getMacroValue (0), 0.3f);
    EXPECT_FLOAT_EQ (p.getMacroValue (3), 0.7f);
}

TEST (Macro, PresetsStartWithEveryMacroAtZeroInSoundAndState)
{
    ProcessorHarness host;
    auto& p = host.processor;

    // A preset document that carries macro values and its own macro metadata.
    auto document = p.buildPresetState();
    paramElement (*document, "macro2Value")->setAttribute ("value", 0.8);
    paramElement (*document, "macro4Value")->setAttribute ("value", 0.5);
    document->getChildByName ("MACROS")->getChildElement (1)->setAttribute ("name", "BLOOM");

    p.setMacroValue (0, 0.9f, 1);
    // The document carries 0.8 and 0.5, and macro 0 was set to 0.9 just before, yet all of them
    // must come out at zero.
    p.applyPresetState (*document);
    host.process (64);

    for (int m = 0; m < 4; ++m)
        EXPECT_EQ (p.getMacroValue (m), 0.0f) << m;
    // Macro metadata from the document is kept even though its values are not.
    EXPECT_EQ (p.getMacroName (1), "BLOOM");

    auto xml = stateXml (p);
    for (const auto* id : { "macro1Value", "macro2Value", "macro3Value", "macro4Value" })
        EXPECT_EQ (paramElement (*xml, id)->getDoubleAttribute ("value"), 0.0) << id;
    // The parameter itself must read zero as well, not just the published value and the saved
    // text.
    EXPECT_EQ (p.getValueTreeState().getParameter ("macro2Value")->getValue(), 0.0f);
}

/*
 * Tests MIDI learn. armMidiLearn marks one parameter, and the next usable controller during
 * process binds to it. Each later value of that controller is written straight into the raw
 * parameter value within the block. publishLearnedValues, which runs on the message thread, then
 * tells the host the last value, marks the preset dirty and makes the saved state hold the value.
 * Bindings are saved as MAP children of a MIDILEARN element. Presets neither carry nor clear them,
 * while a state load replaces them. A value learned before a state load must not overwrite that
 * state.
 */
#include "StateTestSupport.h"

using namespace lantern::test;

namespace
{
// Builds a block holding one channel-1 controller event at the given sample position.
juce::MidiBuffer controller (int cc, int value, int position = 0)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, value), position);
    return midi;
}
} // namespace

TEST (MidiLearn, LearnedControllerMovesTheParameterAndReachesHostAndState)
{
    ProcessorHarness host;
    auto& p = host.processor;
    HostRecorder recorder (p);

    // Arming returns the same index findLearnableParameter reports for the id; an unknown id gives
    // -1.
    EXPECT_EQ (p.armMidiLearn ("filterCutoff"), p.findLearnableParameter ("filterCutoff"));
    EXPECT_TRUE (p.isMidiLearnArmedFor ("filterCutoff"));

    // Lower the cutoff first so that the learned value is a real change.
    host.setParameter ("filterCutoff", 500.0f);
    // Clearing the flag and the recorded changes leaves only what the learned controller causes.
    p.presetDirty = false;
    recorder.changes.clear();

    // Controller 74 at value 127, sample 100 of a 512-sample block; 127 lands on the top of the
    // range, 20000 Hz.
    auto midi = controller (74, 127, 100);
    host.process (512, midi);
    EXPECT_FLOAT_EQ (plainValue (p, "filterCutoff"), 20000.0f) << "applied within the block";
    // The first controller consumes the arming.
    EXPECT_FALSE (p.isMidiLearnArmedFor ("filterCutoff"));
    EXPECT_TRUE (recorder.changes.empty()) << "the host hears of it only from the message thread";

    p.publishLearnedValues();
    ASSERT_EQ (recorder.changes.size(), 1u);
    EXPECT_EQ (recorder.changes[0].index, hostIndexOf (p, "filterCutoff"));
    // The host is told the normalised value, so the top of the range reports 1.0.
    EXPECT_FLOAT_EQ (recorder.changes[0].value, 1.0f);
    EXPECT_TRUE (p.presetDirty);

    p.publishLearnedValues();
    // With no new controller value, a second publish sends nothing.
    EXPECT_EQ (recorder.changes.size(), 1u) << "published once";

    auto xml = stateXml (p);
    ASSERT_NE (paramElement (*xml, "filterCutoff"), nullptr);
    EXPECT_FLOAT_EQ ((float) paramElement (*xml, "filterCutoff")->getDoubleAttribute ("value"), 20000.0f);
    auto* map = xml->getChildByName ("MIDILEARN")->getChildByName ("MAP");
    // The binding is saved by controller number and parameter id.
    EXPECT_EQ (map->getIntAttribute ("cc"), 74);
    EXPECT_EQ (map->getStringAttribute ("param"), "filterCutoff");
}

TEST (MidiLearn, LearnedValueEqualToTheOldRawValueStillReachesTheSavedState)
{
    // The audio thread writes the raw value before the host is told, so the tree adapter sees no
    // change when the timer publishes; the state must hold the value all the same.
    ProcessorHarness host;
    auto& p = host.processor;
    p.armMidiLearn ("drive");
    auto first = controller (20, 64);
    host.process (256, first);
    p.publishLearnedValues();

    const auto expected = plainValue (p, "drive");
    // Value 64 must give drive a value above zero, so the later check compares a real value.
    ASSERT_GT (expected, 0.0f);
    auto xml = stateXml (p);
    EXPECT_FLOAT_EQ ((float) paramElement (*xml, "drive")->getDoubleAttribute ("value"), expected);

    p.presetDirty = false;
    auto second = controller (20, 100);
    host.process (256, second);
    p.publishLearnedValues();
    // The second controller value must still mark the preset dirty and reach the saved text.
    EXPECT_TRUE (p.presetDirty);
    xml = stateXml (p);
    EXPECT_FLOAT_EQ ((float) paramElement (*xml, "drive")->getDoubleAttribute ("value"), plainValue (p, "drive"));
}

// Semitone is stepped from -24 to 24, so controller value 70 must land on a whole semitone inside
// that range.
TEST (MidiLearn, SteppedParametersLearnLegalValues)
{
    ProcessorHarness host;
    auto& p = host.processor;
    p.armMidiLearn ("osc1Semitone");
    auto midi = controller (30, 70);
    host.process (128, midi);

    const auto value = plainValue (p, "osc1Semitone");
    EXPECT_FLOAT_EQ (value, std::round (value));
    EXPECT_GE (value, -24.0f);
    EXPECT_LE (value, 24.0f);
}

// Controllers 120 and 123 stop sound or notes and never bind: the arming survives, and the held
// note 60 is released.
TEST (MidiLearn, AllSoundAndAllNotesOffNeverBind)
{
    ProcessorHarness host;
    auto& p = host.processor;

    for (const auto cc : { 120, 123 })
    {
        p.armMidiLearn ("drive");
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, 127), 10);
        host.process (128, midi);
        EXPECT_TRUE (p.isMidiLearnArmedFor ("drive")) << cc;
        EXPECT_FALSE (p.isNoteHeld (60)) << "controller " << cc << " panics";
    }

    // With no bindings, the state has no MIDILEARN element at all.
    EXPECT_EQ (stateXml (p)->getChildByName ("MIDILEARN"), nullptr);
}

TEST (MidiLearn, ArmingCancellingAndRebinding)
{
    ProcessorHarness host;
    auto& p = host.processor;

    p.armMidiLearn ("drive");
    // Only one parameter is armed at a time, so arming another disarms the first.
    p.armMidiLearn ("filterReso");
    EXPECT_FALSE (p.isMidiLearnArmedFor ("drive"));
    EXPECT_TRUE (p.isMidiLearnArmedFor ("filterReso"));

    // An unknown id returns -1 and also disarms the parameter that was armed.
    EXPECT_EQ (p.armMidiLearn ("noSuchParameter"), -1);
    EXPECT_FALSE (p.isMidiLearnArmedFor ("filterReso"));
    EXPECT_FALSE (p.isMidiLearnArmedFor ("noSuchParameter"));

    p.armMidiLearn ("drive");
    p.cancelMidiLearn();
    auto ignored = controller (10, 127);
    host.process (64, ignored);
    // After cancelling, controller 10 binds nothing and drive stays at 0.
    EXPECT_FLOAT_EQ (plainValue (p, "drive"), 0.0f);

    // One controller, one parameter: learning it again moves the binding.
    p.armMidiLearn ("drive");
    // Controller 10 is bound to drive here, so its value 0 leaves drive at 0.
    auto bind = controller (10, 0);
    host.process (64, bind);
    p.armMidiLearn ("filterReso");
    auto rebind = controller (10, 127);
    host.process (64, rebind);
    // The rebind moved controller 10 to filterReso, so 127 moves only filterReso, to 1.0.
    EXPECT_FLOAT_EQ (plainValue (p, "drive"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "filterReso"), 1.0f);

    // Several controllers may reach one parameter.
    p.armMidiLearn ("filterReso");
    auto second = controller (11, 0);
    host.process (64, second);
    EXPECT_FLOAT_EQ (plainValue (p, "filterReso"), 0.0f);
    // Controllers 10 and 11 now both reach filterReso, and each is saved as its own MAP.
    EXPECT_EQ (stateXml (p)->getChildByName ("MIDILEARN")->getNumChildElements(), 2);
}

TEST (MidiLearn, ModWheelKeepsMovingWhenControllerOneIsLearned)
{
    ProcessorHarness host;
    auto& p = host.processor;
    p.armMidiLearn ("filterReso");
    auto midi = controller (1, 127);
    host.process (64, midi);
    // Controller 1 moves the learned parameter and still reaches the engine as the mod wheel.
    EXPECT_FLOAT_EQ (plainValue (p, "filterReso"), 1.0f);
    EXPECT_FLOAT_EQ (p.getEngine().getModWheel(), 1.0f);
}

TEST (MidiLearn, OnlyTheLastValueBetweenTicksIsPublished)
{
    ProcessorHarness host;
    auto& p = host.processor;
    HostRecorder recorder (p);
    p.armMidiLearn ("filterReso");

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 12, 10), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 12, 50), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 12, 127), 20);
    // Three values arrive in one block; only the last one, 127 (normalised 1.0), is reported, and
    // only once.
    host.process (64, midi);
    recorder.changes.clear();

    p.publishLearnedValues();
    ASSERT_EQ (recorder.changes.size(), 1u);
    EXPECT_FLOAT_EQ (recorder.changes[0].value, 1.0f);
}

TEST (MidiLearn, PresetsKeepBindingsAndStatesReplaceThem)
{
    ProcessorHarness host;
    auto& p = host.processor;
    p.armMidiLearn ("drive");
    auto bind = controller (16, 0);
    host.process (64, bind);

    p.setCurrentProgram (5);
    auto moved = controller (16, 127);
    host.process (64, moved);
    // Program 5 keeps the binding: controller 16 at 127 moves drive to 24.
    EXPECT_FLOAT_EQ (plainValue (p, "drive"), 24.0f) << "a preset leaves the bindings alone";

    auto preset = p.buildPresetState();
    EXPECT_EQ (preset->getChildByName ("MIDILEARN"), nullptr);

    // A state without MIDILEARN removes every binding, so controller 16 no longer moves drive.
    loadStateXml (p, *juce::parseXML ("<PARAMS lanternStateVersion=\"2\"/>"));
    auto after = controller (16, 127);
    host.process (64, after);
    EXPECT_FLOAT_EQ (plainValue (p, "drive"), 0.0f) << "a state without MIDILEARN has no bindings";

    // Only the third MAP survives: controller 200 is dropped and "nothing" names no parameter.
    loadStateXml (p, *juce::parseXML ("<PARAMS><MIDILEARN><MAP cc=\"200\" param=\"drive\"/><MAP cc=\"3\" param=\"nothing\"/>"
                                      "<MAP cc=\"4\" param=\"drive\"/></MIDILEARN></PARAMS>"));
    const auto xml = stateXml (p);
    auto* learn = xml->getChildByName ("MIDILEARN");
    ASSERT_NE (learn, nullptr);
    ASSERT_EQ (learn->getNumChildElements(), 1);
    EXPECT_EQ (learn->getChildElement (0)->getIntAttribute ("cc"), 4);
}

TEST (MidiLearn, ValuesLearnedBeforeAStateLoadNeverOverwriteIt)
{
    // before is drive's value at load time and saved is the value the state holds. 24 is what
    // controller 16 at 127 sets, so in the second case the raw value already equals the saved
    // value.
    struct Case { const char* what; float before, saved; };
    const Case cases[] = {
        { "the state holds another value", 3.0f, 6.0f },
        // The controller's value reached only the raw value, which the load then finds unchanged.
        { "the state holds the learned value", 3.0f, 24.0f },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness host;
        auto& p = host.processor;
        auto* drive = p.getValueTreeState().getParameter ("drive");
        p.armMidiLearn ("drive");
        auto bind = controller (16, 0);
        host.process (64, bind);
        // Publishing here clears the binding's first value, so only the value learned just before
        // the load is left pending.
        p.publishLearnedValues();

        host.setParameter ("drive", c.saved);
        // The state is saved after the binding, so it holds the MIDILEARN entry used at the end.
        const auto state = saveState (p);
        host.setParameter ("drive", c.before);

        // The steps as a host can order them: the audio thread learns a value, the host loads a
        // state, then the timer ticks.
        auto early = controller (16, 127);
        // The audio thread writes 24 into the raw value, which is still waiting to be published
        // when the state loads.
        host.process (64, early);
        HostRecorder recorder (p);
        p.setStateInformation (state.getData(), (int) state.getSize());
        // The pending learned value must be dropped, so the loaded value is what the parameter,
        // the host and the saved text all see.
        p.publishLearnedValues();

        EXPECT_FLOAT_EQ (plainValue (p, "drive"), c.saved) << c.what;
        EXPECT_FLOAT_EQ (drive->getValue(), drive->convertTo0to1 (c.saved)) << c.what << ": what the host reads";
        ASSERT_FALSE (recorder.changes.empty()) << c.what;
        EXPECT_FLOAT_EQ (recorder.changes.back().value, drive->convertTo0to1 (c.saved)) << c.what;
        EXPECT_FLOAT_EQ ((float) paramElement (*stateXml (p), "drive")->getDoubleAttribute ("value"), c.saved) << c.what;

        // A controller that moves after the load moves the parameter again.
        auto late = controller (16, 0);
        // The loaded state kept the binding, so controller 16 at 0 moves drive again.
        host.process (64, late);
        p.publishLearnedValues();
        EXPECT_FLOAT_EQ (plainValue (p, "drive"), 0.0f) << c.what;
        EXPECT_FLOAT_EQ (drive->getValue(), 0.0f) << c.what;
    }
}

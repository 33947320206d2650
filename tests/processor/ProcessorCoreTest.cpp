/*
 * Checks the processor's fixed answers to a host: its name, tail length, MIDI flags, editor and
 * single stereo output bus. It also checks which bus layouts are accepted, that program names are
 * filled in, and that the editor opens at its design size on a large screen. The last two tests
 * feed blocks of assorted lengths, zero included, requiring finite output and an unchanged load
 * reading after an empty block.
 */
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "support/TestScreen.h"

using lantern::test::ProcessorHarness;

namespace
{
// Adds an input bus only when the given input is not disabled, so the default argument yields a
// layout with one output and no inputs.
juce::AudioProcessor::BusesLayout outputLayout (const juce::AudioChannelSet& output,
                                                const juce::AudioChannelSet& input = juce::AudioChannelSet::disabled())
{
    juce::AudioProcessor::BusesLayout layout;
    if (! input.isDisabled())
        layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}
} // namespace

TEST (ProcessorCore, AnswersTheHostsFixedQuestions)
{
    ProcessorHarness host;
    auto& p = host.processor;

    EXPECT_EQ (p.getName(), "Lantern");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Out");
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (ProcessorCore, AcceptsOnlyMonoOrStereoOutput)
{
    ProcessorHarness host;
    auto& p = host.processor;

    struct Case { juce::AudioChannelSet output, input; bool accepted; };
    // A stereo input beside mono output is still accepted; surround, quad and a disabled output
    // are refused.
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), {}, true },
        { juce::AudioChannelSet::stereo(), {}, true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::create5point1(), {}, false },
        { juce::AudioChannelSet::quadraphonic(), {}, false },
        { juce::AudioChannelSet::disabled(), {}, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (outputLayout (c.output, c.input)), c.accepted)
            << c.output.getDescription();
}

TEST (ProcessorCore, ProgramNamesAreNeverEmpty)
{
    ProcessorHarness host;
    auto& p = host.processor;

    // At least one program is required, or the loop below would pass with nothing checked.
    ASSERT_GE (p.getNumPrograms(), 1);
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_TRUE (p.getProgramName (i).isNotEmpty()) << i;
}

TEST (ProcessorCore, EditorIsTheFixedDesignSize)
{
    const lantern::test::ScratchHome home;
    ProcessorHarness host;
    std::unique_ptr<juce::AudioProcessorEditor> editor (host.processor.createEditor());
    auto* lanternEditor = dynamic_cast<lantern::ui::Editor*> (editor.get());
    ASSERT_NE (lanternEditor, nullptr);

    // It opens fitted to the display it is on; the test display may be too small for the design.
    lanternEditor->screenArea = lantern::test::largeScreen();
    lanternEditor->fitToScreen();
    EXPECT_EQ (editor->getWidth(), 1332);
    EXPECT_EQ (editor->getHeight(), 926);
}

TEST (ProcessorCore, ProcessesBlocksOfEveryLengthFinitely)
{
    ProcessorHarness host (48000.0, 512);

    // The lengths include one sample, zero samples and an odd 17, then end on a full block, so
    // whatever the short blocks leave behind is exercised by a normal one.
    for (const int length : { 512, 1, 0, 17, 256, 512 })
    {
        juce::MidiBuffer midi;
        // The note-on sits five samples before the block and the note-off ten past its end; output
        // must stay finite with events outside the block.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), -5);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), length + 10);
        auto& out = host.process (length, midi);

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
    }
}

TEST (ProcessorCore, ZeroLengthBlockLeavesCpuLoadUnchanged)
{
    ProcessorHarness host;
    host.process (512);
    // The load is read after a real block, and an empty block must leave that reading exactly as
    // it was.
    const auto load = host.processor.cpuLoadPercent.load();
    host.process (0);
    EXPECT_EQ (host.processor.cpuLoadPercent.load(), load);
}

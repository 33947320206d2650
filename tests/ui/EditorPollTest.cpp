/*
 * Tests the editor's 20 Hz tick by calling timerCallback directly, and what each tick copies from
 * the processor. It covers the header's level meter, the footer's audio status and page marks, the
 * preset name with its dirty marker and catalogue position, and which registered knobs show as
 * modulated. The fixture helpers set plain parameter values, set choice parameters by index, and
 * reset to a preset with no routes or macro destinations, so every mark starts off.
 */
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "processor/ChoiceLists.h"
#include "ui/AudioDeviceStatus.h"
#include "ui/Editor.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/matrix/RoutingRegistry.h"
#include "wicker/widgets/Knob.h"

#include <thread>

// The editor's 20 Hz tick, driven by calling the timer callback directly.
namespace
{
using lantern::ui::Editor;
using lantern::ui::MainPage;

class EditorPoll : public testing::Test
{
protected:
    void set (const juce::String& id, float plain) { host.setParameter (id, plain); }

    void setChoice (const juce::String& id, int index)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (host.processor.getValueTreeState().getParameter (id));
        ASSERT_NE (choice, nullptr) << id;
        // The index is converted to the parameter's 0 to 1 range before it is set, so the choice
        // lands on exactly that index.
        choice->setValueNotifyingHost (choice->convertTo0to1 ((float) index));
    }

    // The init preset routes velocity in slot 1 and gives every macro a destination; the marks
    // need a preset that holds nothing.
    void startFromAnEmptyPreset()
    {
        // Builds the current preset document, clears each macro's dest attribute and applies it.
        // Then it sets slot 1's source and all 32 macro target destinations, 4 macros by 8
        // targets, to index 0.
        auto document = host.processor.buildPresetState();
        ASSERT_NE (document, nullptr);

        if (auto* macros = document->getChildByName ("MACROS"))
            for (auto* macro : macros->getChildIterator())
                macro->setAttribute ("dest", juce::String());

        host.processor.applyPresetState (*document);
        setChoice ("mod1Source", 0);

        for (int m = 1; m <= 4; ++m)
            for (int k = 1; k <= 8; ++k)
                setChoice ("macro" + juce::String (m) + "Target" + juce::String (k) + "Dest", 0);
    }

    bool mark (MainPage page) { return editor->getFooter().getPageState (static_cast<int> (page)); }

    void tick() { editor->timerCallback(); }

    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (host.processor);
};
} // namespace

TEST_F (EditorPoll, PushesLevelCpuAndSampleRate)
{
    host.processor.cpuLoadPercent.store (72.4f);
    tick();

    // The meter's target is the engine's output level clamped to the range of -120 to 6 dB.
    EXPECT_FLOAT_EQ (editor->getHeader().getLevelMeter().getTargetDb(),
                     juce::jlimit (-120.0f, 6.0f, host.processor.getEngine().getOutputLevelDb()));
    // The status shows On, a 48 kHz rate and the CPU load of 72.4 as 72. The string is built from
    // UTF-8 bytes to match the footer's separators.
    EXPECT_EQ (editor->getFooter().getAudioStatusText(), juce::String (juce::CharPointer_UTF8 ("On \xc2\xb7 48 kHz \xc2\xb7 CPU 72%")));

    // A played note raises the output level, and the next tick passes it on.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    // One note-on, followed by eight more 512-sample blocks, gives the output level time to rise
    // before the next tick reads it.
    host.process (512, midi);
    for (int i = 0; i < 8; ++i)
        host.process (512);

    tick();
    const auto level = host.processor.getEngine().getOutputLevelDb();
    EXPECT_GT (level, -60.0f);
    // The level is above -60 dB here, so only the upper clamp can apply.
    EXPECT_FLOAT_EQ (editor->getHeader().getLevelMeter().getTargetDb(), juce::jmin (6.0f, level));
}

TEST_F (EditorPoll, TheAudioStatusFollowsADeviceStartingAndStopping)
{
    // Takes the status text up to its first space, which is just "On" or "Off".
    const auto status = [this] { return editor->getFooter().getAudioStatusText().upToFirstOccurrenceOf (" ", false, false); };

    // Inside a host audio always runs.
    tick();
    EXPECT_EQ (status(), "On");

    auto running = false;
    // Before this override the default check was used, which reports On inside a host.
    editor->audioRunning = [&running] { return running; };

    // The repeated false checks that the status stays Off, and the other steps flip it both ways.
    for (const auto state : { false, true, false, false, true })
    {
        running = state;
        tick();
        EXPECT_EQ (status(), state ? "On" : "Off");
    }
}

TEST (AudioRunning, OnlyTheStandaloneProgramAsksForItsDevice)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool running;
    };

    // The tests have no application object: a standalone processor finds no device.
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_Undefined, true },
        { juce::AudioProcessor::wrapperType_VST3, true },
        { juce::AudioProcessor::wrapperType_Standalone, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        // The wrapper type is reset right away, so processors created later are not affected.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        EXPECT_EQ (processor->wrapperType, c.wrapper);
        EXPECT_EQ (lantern::ui::isAudioRunning (*processor), c.running) << (int) c.wrapper;
    }
}

TEST_F (EditorPoll, MarksTheNameDirtyWithinOneTickAndClearsItAgain)
{
    tick();
    const auto& navigator = editor->getHeader().presetNavigator;
    const auto clean = navigator.displayedName();
    ASSERT_FALSE (clean.isEmpty());
    ASSERT_FALSE (clean.endsWith (" *"));

    host.processor.presetDirty.store (true);
    tick();
    // The " *" marker goes on the displayed name only. The stored preset name stays clean.
    EXPECT_EQ (navigator.displayedName(), clean + " *");
    EXPECT_EQ (navigator.getPresetName(), clean);

    host.processor.presetDirty.store (false);
    tick();
    EXPECT_EQ (navigator.displayedName(), clean);
}

TEST_F (EditorPoll, AnEmptyNameFallsBackToTheCatalogueEntryAtThePosition)
{
    const auto entries = editor->getPresetCatalogue().allEntries();
    ASSERT_GE (entries.size(), 5u);

    // Position 5 is 1-based, so the fallback name comes from entries[4].
    editor->selectPresetByIndex (5);
    host.processor.setPresetIdentity ({}, {});
    editor->refreshPresetName();

    EXPECT_EQ (editor->getHeader().presetNavigator.getPresetName(), entries[4]->displayName);
    EXPECT_EQ (editor->getHeader().presetNavigator.getPositionIndex(), 5);
    EXPECT_EQ (editor->getHeader().presetNavigator.getPositionCount(), (int) entries.size());
}

TEST_F (EditorPoll, TheHeaderFollowsEveryProgramTheHostChooses)
{
    // The catalogue position of each host program: the programs are the available entries.
    std::vector<int> positions;
    const auto entries = editor->getPresetCatalogue().allEntries();
    // The positions are 1-based, and program k maps to positions[k].
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->available)
            positions.push_back ((int) i + 1);

    ASSERT_GE (positions.size(), 8u);
    ASSERT_EQ ((int) positions.size(), host.processor.getNumPrograms());

    lantern::test::ProcessorHarness other;

    struct Case
    {
        const char* how;
        int program;
        std::function<void (int)> choose;
    };

    const auto onThisThread = [this] (int k) { host.processor.setCurrentProgram (k); };
    // The program changes on a joined worker thread, and the next tick on this thread must pick
    // the change up.
    const auto onAnotherThread = [this] (int k) { std::thread ([this, k] { host.processor.setCurrentProgram (k); }).join(); };
    // The program is chosen on the other processor, and its whole state is then copied into the
    // host processor.
    const auto throughState = [this, &other] (int k)
    {
        other.processor.setCurrentProgram (k);
        juce::MemoryBlock state;
        other.processor.getStateInformation (state);
        host.processor.setStateInformation (state.getData(), (int) state.getSize());
    };

    const Case cases[] = {
        { "message thread", 4, onThisThread },
        { "another thread", 1, onAnotherThread },
        { "restored state", 7, throughState },
        { "message thread", 0, onThisThread },
        { "another thread", 5, onAnotherThread },
        { "restored state", 2, throughState },
        { "the same program again", 2, onThisThread },
    };

    tick();
    for (const auto& c : cases)
    {
        // An edit first, so that the marker has to go as well.
        host.processor.presetDirty.store (true);
        tick();

        c.choose (c.program);
        tick();

        const auto& navigator = editor->getHeader().presetNavigator;
        EXPECT_EQ (navigator.displayedName(), host.processor.getProgramName (c.program)) << c.how;
        EXPECT_EQ (navigator.getPositionIndex(), positions[(size_t) c.program]) << c.how;
        EXPECT_EQ (editor->getPresetIndex(), positions[(size_t) c.program]) << c.how;
    }
}

TEST_F (EditorPoll, PageMarksFollowTheProcessor)
{
    startFromAnEmptyPreset();
    tick();
    for (int page = 0; page < 5; ++page)
        EXPECT_FALSE (editor->getFooter().getPageState (page)) << page;

    // A pattern whose only note is on the last step still counts.
    host.processor.setStep (127, 64, false, false, 0.8f);
    set ("delayEnable", 1.0f);
    tick();
    EXPECT_TRUE (mark (MainPage::pattern));
    EXPECT_TRUE (mark (MainPage::effects));
    EXPECT_FALSE (mark (MainPage::sound));

    host.processor.clearPattern();
    set ("delayEnable", 0.0f);
    tick();
    EXPECT_FALSE (mark (MainPage::pattern));
    EXPECT_FALSE (mark (MainPage::effects));

    struct Case { const char* name; std::function<void()> apply, undo; };
    const Case performCases[] = {
        { "perform mode", [&] { setChoice ("performMode", 1); }, [&] { setChoice ("performMode", 0); } },
        { "preview loop", [&] { host.processor.setPreviewLoop (true); }, [&] { host.processor.setPreviewLoop (false); } },
        { "hold", [&] { host.processor.holdActive.store (true); }, [&] { host.processor.holdActive.store (false); } },
        { "macro value above 0.0001", [&] { host.processor.setMacroValue (1, 0.0005f, 1); },
          [&] { host.processor.setMacroValue (1, 0.0f, 1); } },
    };

    for (const auto& c : performCases)
    {
        c.apply();
        tick();
        EXPECT_TRUE (mark (MainPage::perform)) << c.name;
        c.undo();
        tick();
        EXPECT_FALSE (mark (MainPage::perform)) << c.name;
    }
}

TEST_F (EditorPoll, AZeroDepthRouteLeavesTheMatrixMarkOffButTheKnobModulated)
{
    startFromAnEmptyPreset();
    // A result of 0 means the destination was not found, so the ASSERT requires a real index.
    const auto cutoff = modDestinationIndexFor ("filterCutoff");
    ASSERT_GT (cutoff, 0);

    wicker::widgets::Knob knob (wicker::widgets::Knob::Size::standard, false, false);
    // The knob is registered with the cutoff destination, so the tick sets its modulated flag.
    editor->getRoutingRegistry().knobs.push_back ({ &knob, cutoff });

    setChoice ("mod1Source", 5);
    setChoice ("mod1Target1Dest", cutoff);
    // A route with zero depth is not counted as active, but it still names the destination, so the
    // knob shows as modulated.
    set ("mod1Target1Depth", 0.0f);
    tick();

    EXPECT_EQ (lantern::ui::countActiveRoutes (host.processor), 0);
    EXPECT_FALSE (mark (MainPage::matrix));
    EXPECT_TRUE (knob.isModulated());

    set ("mod1Target1Depth", 0.4f);
    tick();
    EXPECT_EQ (lantern::ui::countActiveRoutes (host.processor), 1);
    EXPECT_TRUE (mark (MainPage::matrix));

    // A second target in the same slot does not count the slot twice.
    setChoice ("mod1Target2Dest", cutoff);
    set ("mod1Target2Depth", -0.5f);
    // No tick is needed here, because countActiveRoutes reads the processor directly.
    EXPECT_EQ (lantern::ui::countActiveRoutes (host.processor), 1);

    setChoice ("mod1Source", 0);
    setChoice ("mod1Target1Dest", 0);
    setChoice ("mod1Target2Dest", 0);
    tick();
    EXPECT_FALSE (mark (MainPage::matrix));
    EXPECT_FALSE (knob.isModulated());
}

TEST_F (EditorPoll, AMacroTargetMarksItsKnobAndGoneKnobsArePruned)
{
    startFromAnEmptyPreset();
    const auto cutoff = modDestinationIndexFor ("filterCutoff");
    wicker::widgets::Knob knob (wicker::widgets::Knob::Size::standard, false, false);
    editor->getRoutingRegistry().knobs.push_back ({ &knob, cutoff });

    setChoice ("macro1Target1Dest", cutoff);
    set ("macro1Target1Depth", 1.0f);

    // A macro value above the threshold turns the perform mark on.
    host.processor.setMacroValue (0, 0.0005f, 1);
    tick();
    EXPECT_TRUE (knob.isModulated()); // a macro target names the destination
    EXPECT_TRUE (mark (MainPage::perform));

    setChoice ("macro1Target1Dest", 0);
    tick();
    EXPECT_FALSE (knob.isModulated());

    // A knob that went away is pruned, not touched.
    auto& knobs = editor->getRoutingRegistry().knobs;
    const auto live = knobs.size();
    // The temporary knob is destroyed at the end of this statement, so the registry keeps a
    // pointer to a knob that is gone.
    knobs.push_back ({ std::make_unique<wicker::widgets::Knob> (wicker::widgets::Knob::Size::compact, false, false).get(), cutoff });
    tick();
    // After the tick the gone knob's entry is removed, and the list is back to its earlier size.
    EXPECT_EQ (knobs.size(), live);
}

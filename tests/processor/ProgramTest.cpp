#include "StateTestSupport.h"

#include "processor/Catalogue.h"

#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

using namespace lantern::test;

namespace
{
// Sets a later value of one parameter while the tree is flushed, at the moment the flush writes the
// earlier one, ahead of the processor's own listener.
struct SetDuringFlush final : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (property.toString() == "value" && tree["id"].toString() == id && std::exchange (armed, false))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (later));
    }

    juce::String id;
    juce::RangedAudioParameter* parameter = nullptr;
    float later = 0.0f;
    bool armed = true;
};
} // namespace

TEST (Program, FactoryPresetsAreTheHostPrograms)
{
    ProcessorHarness host;
    auto& p = host.processor;
    const lantern::presets::Catalogue catalogue;
    const auto entries = catalogue.allEntries();

    ASSERT_EQ (p.getNumPrograms(), 128);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (p.getProgramName (i), entries[(size_t) i]->displayName) << i;

    EXPECT_TRUE (p.getProgramName (128).isEmpty());
    EXPECT_TRUE (p.getProgramName (-1).isEmpty());
}

TEST (Program, ConstructionLoadsTheInitPreset)
{
    ProcessorHarness host;
    auto& p = host.processor;
    EXPECT_EQ (p.getPresetName(), "init clean");
    EXPECT_EQ (p.getPresetSource(), "factory:init_clean.xml");
    EXPECT_FALSE (p.presetDirty);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.getUndoManager().canUndo());
}

TEST (Program, ChoosingAProgramClampsItsIndexAndSetsTheIdentity)
{
    ProcessorHarness host;
    auto& p = host.processor;

    struct Case { int requested, stored; const char* name; const char* source; };
    const Case cases[] = {
        { 14, 14, "dub glacier", "factory:dub_glacier.xml" },
        { -5, 0, "init clean", "factory:init_clean.xml" },
        { 1000, 127, "industrial gate ritual", "factory:industrial_gate_ritual.xml" },
        { 6, 6, "warm twin drift", "factory:reese_classic.xml" },
    };

    for (const auto& c : cases)
    {
        host.setParameter ("drive", 13.0f);
        ASSERT_TRUE (p.presetDirty);

        p.setCurrentProgram (c.requested);
        EXPECT_EQ (p.getCurrentProgram(), c.stored) << c.requested;
        EXPECT_EQ (p.getPresetName(), c.name);
        EXPECT_EQ (p.getPresetSource(), c.source);
        EXPECT_FALSE (p.presetDirty) << c.requested;
        EXPECT_FALSE (p.getUndoManager().canUndo());
    }

    // The sound follows the program: the performance preset switches the sequencer on.
    p.setCurrentProgram (p.getNumPrograms() - 1);
    EXPECT_FLOAT_EQ (plainValue (p, "performMode"), 1.0f);
    EXPECT_EQ (p.getStepNote (0), 60);
    p.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (plainValue (p, "performMode"), 0.0f);
    EXPECT_EQ (p.getStepNote (0), -1);
}

TEST (Program, LoadingInitRestoresTheDefaultsAndItsName)
{
    ProcessorHarness host;
    auto& p = host.processor;
    p.setCurrentProgram (40);
    p.setStep (3, 50, false, false, 0.5f);
    p.loadInitPreset();

    EXPECT_EQ (p.getPresetName(), "init clean");
    EXPECT_FALSE (p.presetDirty);
    EXPECT_EQ (p.getCurrentProgram(), 40) << "the program index is not touched";
    EXPECT_EQ (p.getStepNote (3), -1);

    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
    }
}

// A host that restores a state shows the program the state was made from, as it does the values.
TEST (Program, AStateReadsBackAsTheProgramItWasMadeFrom)
{
    ProcessorHarness made, restored;

    for (const auto program : { 14, 0, 127 })
    {
        made.processor.setCurrentProgram (program);
        made.setParameter ("drive", 13.0f);
        juce::MemoryBlock state;
        made.processor.getStateInformation (state);

        restored.processor.setCurrentProgram (60);
        restored.processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (restored.processor.getCurrentProgram(), program);
    }

    // A state from no factory program leaves the program as it was.
    made.processor.setPresetIdentity ("mine", "user:mine.xml");
    juce::MemoryBlock state;
    made.processor.getStateInformation (state);
    restored.processor.setCurrentProgram (60);
    restored.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.processor.getCurrentProgram(), 60);
}

// A host sets values on a thread of its own while the tree catches up with earlier ones on the
// message thread: the tree's flush writes a value it read a moment before, and a newer one the
// host set meanwhile must stay what plays and saves. A listener of the test's, called during the
// flush ahead of the processor's own, sets the newer value at exactly that moment.
TEST (Program, AValueTheHostSetsWhileTheTreeCatchesUpIsTheOneThatStays)
{
    struct Case { const char* id; float earlier, later; };
    const Case cases[] = {
        { "mod7Source", 2.0f, 7.0f },
        { "macro1Target5Depth", 0.1f, 0.68f },
        { "monoLowFreq", 90.0f, 240.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ProcessorHarness host;
        auto& p = host.processor;
        p.setCurrentProgram (52);
        host.setParameter (c.id, c.earlier);

        SetDuringFlush listener;
        listener.id = c.id;
        listener.parameter = p.getValueTreeState().getParameter (c.id);
        listener.later = c.later;
        ASSERT_NE (listener.parameter, nullptr);
        p.getValueTreeState().state.addListener (&listener);

        // Saving flushes the earlier value into the tree first.
        stateXml (p);
        p.getValueTreeState().state.removeListener (&listener);
        ASSERT_FALSE (listener.armed);

        EXPECT_FLOAT_EQ (plainValue (p, c.id), c.later);
        EXPECT_FLOAT_EQ ((float) stateXml (p)->getChildByAttribute ("id", c.id)->getDoubleAttribute ("value"), c.later);
    }
}

// The same while a host loads a state on a thread of its own. The load marks the lead on its own
// thread and instance only: the message thread's flush of the same instance, and a flush of another
// instance on the loading thread, both meeting the load halfway through, put nothing back.
TEST (Program, AFlushMeetingAHostThreadsLoadHalfwayPutsNothingBack)
{
    ProcessorHarness host, other;
    auto& p = host.processor;

    // The loaded state moves "osc1Level", an entry before "drive": the loading thread stops there.
    auto state = stateXml (p);
    paramElement (*state, "osc1Level")->setAttribute ("value", -12.0);
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*state, chunk);

    // Flushes the tree with "drive" set to 3 since the last flush and 7 set as the flush writes
    // the 3; what plays after is what the flush left.
    const auto flushMeetingALaterValue = [] (ProcessorHarness& instance)
    {
        auto& processor = instance.processor;
        instance.setParameter ("drive", 3.0f);
        SetDuringFlush listener;
        listener.id = "drive";
        listener.parameter = processor.getValueTreeState().getParameter ("drive");
        listener.later = 7.0f;
        processor.getValueTreeState().state.addListener (&listener);
        processor.getValueTreeState().copyState();
        processor.getValueTreeState().state.removeListener (&listener);
        EXPECT_FALSE (listener.armed);
        return plainValue (processor, "drive");
    };

    // Holds the loading thread where the load moves "osc1Level" until the message thread lets it go.
    struct Halfway final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override
        {
            if (std::this_thread::get_id() == messageThread)
                return;

            std::unique_lock lock (mutex);

            if (std::exchange (reached, true))
                return;

            onTheWay();
            changed.notify_all();
            changed.wait (lock, [this] { return released; });
        }

        void parameterGestureChanged (int, bool) override {}

        const std::thread::id messageThread = std::this_thread::get_id();
        std::function<void()> onTheWay;
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false, released = false, loaded = false;
    };

    float otherOnTheLoadingThread = 0.0f;
    Halfway halfway;
    halfway.onTheWay = [&] { otherOnTheLoadingThread = flushMeetingALaterValue (other); };
    auto* level = p.getValueTreeState().getParameter ("osc1Level");
    level->addListener (&halfway);

    std::thread loading ([&]
    {
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        const std::lock_guard lock (halfway.mutex);
        halfway.loaded = true;
        halfway.changed.notify_all();
    });

    {
        std::unique_lock lock (halfway.mutex);
        halfway.changed.wait (lock, [&] { return halfway.reached || halfway.loaded; });
    }

    EXPECT_TRUE (halfway.reached);
    const auto sameOnTheMessageThread = halfway.reached ? flushMeetingALaterValue (host) : 0.0f;

    {
        const std::lock_guard lock (halfway.mutex);
        halfway.released = true;
        halfway.changed.notify_all();
    }

    loading.join();
    level->removeListener (&halfway);

    EXPECT_FLOAT_EQ (sameOnTheMessageThread, 7.0f);
    EXPECT_FLOAT_EQ (otherOnTheLoadingThread, 7.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "osc1Level"), -12.0f);
}

// After a program change a host sets every value back as it read it, rounded its own way (a float
// of its own, its own scaling): that is the preset still, not an edit. A real move still is one.
TEST (Program, AHostSettingTheProgramsValuesBackIsNoEdit)
{
    // What a VST3 wrapper does with each value a host sends: set and announce it when it differs.
    const auto sendBack = [] (LanternAudioProcessor& p, const std::function<float (float)>& hostRounding)
    {
        for (auto* parameter : p.getParameters())
        {
            const auto value = hostRounding (parameter->getValue());

            if (parameter->getValue() != value)
            {
                parameter->setValue (value);
                parameter->sendValueChangedMessageToListeners (value);
            }
        }
    };

    const auto ulpsAway = [] (int ulps)
    {
        return [ulps] (float value)
        {
            for (int i = 0; i < std::abs (ulps); ++i)
                value = std::nextafter (value, ulps > 0 ? 2.0f : -1.0f);
            return juce::jlimit (0.0f, 1.0f, value);
        };
    };

    const auto savedDirty = [] (LanternAudioProcessor& p)
    {
        return stateXml (p)->getChildByName ("UISTATE")->getStringAttribute ("presetDirty").toStdString();
    };

    struct Case { const char* name; int program; std::function<float (float)> hostRounding; };
    const Case cases[] = {
        { "as read", 40, [] (float value) { return value; } },
        { "as a double and back", 14, [] (float value) { return (float) (double) value; } },
        { "one ulp up", 40, ulpsAway (1) },
        { "two ulps down", 14, ulpsAway (-2) },
        { "through a host's own plain scale", 40, [] (float value) { return (value * 127.0f + 3.0f - 3.0f) / 127.0f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness host;
        auto& p = host.processor;
        p.setCurrentProgram (92);
        p.setCurrentProgram (c.program);
        sendBack (p, c.hostRounding);

        EXPECT_FALSE (p.presetDirty);
        EXPECT_EQ (savedDirty (p), "0");

        // A move a control or an automation lane makes is an edit, however small it looks.
        host.setParameter ("filterCutoff", plainValue (p, "filterCutoff") * 0.99f);
        EXPECT_TRUE (p.presetDirty);
        EXPECT_EQ (savedDirty (p), "1");
    }

    // A stepped value sent back inside its own step names the same step.
    ProcessorHarness host;
    auto& p = host.processor;
    p.setCurrentProgram (40);
    auto* wave = p.getValueTreeState().getParameter ("osc1Wave");
    const auto step = 1.0f / (float) (wave->getNumSteps() - 1);
    sendBack (p, [] (float value) { return value; });
    wave->setValueNotifyingHost (wave->getValue() + (wave->getValue() < 0.5f ? 0.3f : -0.3f) * step);
    EXPECT_FALSE (p.presetDirty);
    wave->setValueNotifyingHost (wave->getValue() + (wave->getValue() < 0.5f ? 1.0f : -1.0f) * step);
    EXPECT_TRUE (p.presetDirty);
}

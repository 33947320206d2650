// The wrapper around a small recording processor: what the processor receives from CLAP events,
// transport and state, and what the host receives from changes made inside the plug-in.

#include "ClapTestHost.h"
#include "plugin/clap/ClapPlugin.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <thread>

using namespace lantern::clap_test;

namespace
{
// Stands in for a real processor so each test can inspect what the wrapper delivered: every
// processBlock call appends one Call and one Midi per message, and every output channel is filled
// with 0.25.
class RecordingProcessor final : public juce::AudioProcessor
{
public:
    // One record per processBlock call, so a block the wrapper splits into chunks shows up as
    // several entries.
    struct Call
    {
        int numSamples = 0;
        float cutoff = 0.0f;
        bool hasPosition = false;
        // bpm falls back to 0 and ppq to -1 when the position lacks them, so a missing tempo reads
        // as 0 rather than a stale value.
        double bpm = 0.0, ppq = 0.0;
        bool playing = false;
    };

    // One record per incoming MIDI message; call is the index the enclosing block's Call entry
    // receives, since it is taken before that Call is pushed.
    struct Midi
    {
        int call = 0;
        int position = 0;
        // Only the first three bytes are kept; size records how many of them are valid, at most 3.
        std::array<juce::uint8, 3> bytes {};
        int size = 0;
    };

    // A single stereo output bus, enabled by default, and no input bus.
    RecordingProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
        // Cutoff goes into this group, which is why the wrapper reports its module as "filter";
        // the other three parameters are added at top level and report an empty module.
        auto group = std::make_unique<juce::AudioProcessorParameterGroup> ("filter", "filter", "|");
        // Range 20 to 20000 with interval 0 (continuous) and skew 0.3; the text functions round to
        // whole hertz and append " Hz", and parse up to the first space, so "2500 Hz" reads back
        // as 2500.
        auto cutoffParameter = std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "cutoff", 1 }, "cutoff", juce::NormalisableRange<float> (20.0f, 20000.0f, 0.0f, 0.3f), 1000.0f,
            juce::AudioParameterFloatAttributes()
                .withStringFromValueFunction ([] (float v, int) { return juce::String (juce::roundToInt (v)) + " Hz"; })
                .withValueFromStringFunction ([] (const juce::String& t) { return t.upToFirstOccurrenceOf (" ", false, false).getFloatValue(); }));
        // The raw pointer is taken before ownership moves into the group, so cutoff stays valid
        // for the processor's lifetime.
        cutoff = cutoffParameter.get();
        group->addChild (std::move (cutoffParameter));
        addParameterGroup (std::move (group));

        // Registration order is cutoff, enabled, mode, steps; the tests rely on it for parameter
        // indices and for the layout of the saved state.
        addParameter (enabled = new juce::AudioParameterBool (juce::ParameterID { "enabled", 1 }, "enabled", true));
        // Default index 1, so mode starts as "square" and reports a plain default of 1.
        addParameter (mode = new juce::AudioParameterChoice (juce::ParameterID { "mode", 1 }, "mode",
                                                             juce::StringArray { "saw", "square", "pulse" }, 1));
        addParameter (steps = new juce::AudioParameterInt (juce::ParameterID { "steps", 1 }, "steps", 1, 16, 8));

        // Reserved up front so that processBlock never grows these vectors; together with the
        // capacity checks below, this keeps the allocation test's count on the wrapper alone.
        calls.reserve (4096);
        midi.reserve (4096);
    }

    const juce::String getName() const override { return "Recording"; }
    // The latency is set while the wrapper activates, which is what the latency test expects the
    // host to hear about.
    void prepareToPlay (double, int) override { setLatencySamples (7); }
    void releaseResources() override {}

    using juce::AudioProcessor::processBlock;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& messages) override
    {
        Call call;
        call.numSamples = buffer.getNumSamples();
        call.cutoff = cutoff->get();

        // The play head may be absent, or may return no position; in either case hasPosition stays
        // false.
        if (auto* head = getPlayHead())
        {
            if (const auto position = head->getPosition())
            {
                call.hasPosition = true;
                call.bpm = position->getBpm().orFallback (0.0);
                call.ppq = position->getPpqPosition().orFallback (-1.0);
                call.playing = position->getIsPlaying();
            }
        }

        // Each message's sample position is relative to the chunk the wrapper passed in, not to
        // the host's whole block.
        for (const auto metadata : messages)
        {
            Midi seen;
            seen.call = (int) calls.size();
            seen.position = metadata.samplePosition;
            seen.size = std::min (3, metadata.numBytes);
            std::copy (metadata.data, metadata.data + seen.size, seen.bytes.begin());

            // Once capacity is reached, further messages are dropped rather than pushed, because a
            // push at full capacity would reallocate.
            if (midi.size() < midi.capacity())
                midi.push_back (seen);
        }

        // Same rule as for midi: calls past the reserved 4096 are not recorded.
        if (calls.size() < calls.capacity())
            calls.push_back (call);

        // Every sample gets a known constant, so a test can tell exactly which host samples the
        // wrapper routed through the processor.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, buffer.getNumSamples());
    }

    double getTailLengthSeconds() const override { return 0.5; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    // The 300 by 200 size here is the unscaled size the GUI test expects the wrapper to report.
    juce::AudioProcessorEditor* createEditor() override
    {
        auto* editor = new juce::GenericAudioProcessorEditor (*this);
        editor->setSize (300, 200);
        return editor;
    }

    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    // The state is one normalised float per parameter in getParameters order (16 bytes for four
    // parameters); false makes the stream overwrite destination instead of appending to it.
    void getStateInformation (juce::MemoryBlock& destination) override
    {
        juce::MemoryOutputStream out (destination, false);

        for (auto* parameter : getParameters())
            out.writeFloat (parameter->getValue());
    }

    // Reads floats in the same order as they were written; if the data runs out early, the
    // remaining parameters keep their current values. Each value goes through
    // setValueNotifyingHost, which is what lets the load test check that restored values are not
    // reported back to the host as edits.
    void setStateInformation (const void* data, int size) override
    {
        juce::MemoryInputStream in (data, (size_t) size, false);

        for (auto* parameter : getParameters())
            if (! in.isExhausted())
                parameter->setValueNotifyingHost (in.readFloat());
    }

    juce::AudioParameterFloat* cutoff = nullptr;
    juce::AudioParameterBool* enabled = nullptr;
    juce::AudioParameterChoice* mode = nullptr;
    juce::AudioParameterInt* steps = nullptr;

    std::vector<Call> calls;
    std::vector<Midi> midi;
};

// Set by the factory each time it runs; the fixture reads it right after init to reach the
// instance the wrapper created.
RecordingProcessor* lastCreated = nullptr;

juce::AudioProcessor* createRecordingProcessor()
{
    lastCreated = new RecordingProcessor();
    return lastCreated;
}

// An empty feature list, terminated by the required nullptr.
const char* const noFeatures[] = { nullptr };
const clap_plugin_descriptor_t testDescriptor { CLAP_VERSION_INIT, "test.recording", "Recording", "", "", "", "", "1", "", noFeatures };

// Hashes the parameter ID string and clears the top bit; the descriptor test checks it against the
// wrapper's parameterIdFor, so the two must stay in step.
clap_id idOf (const char* parameterId)
{
    return (clap_id) juce::String (parameterId).hashCode() & 0x7fffffffu;
}

class ClapWrapper : public testing::Test
{
protected:
    void SetUp() override
    {
        // The plugin is created with new, and its lifetime is ended through destroy in TearDown
        // rather than by delete.
        plugin = (new lantern::clap::ClapPlugin (host.get(), &testDescriptor, createRecordingProcessor))->getClapPlugin();
        ASSERT_TRUE (plugin->init (plugin));
        processor = lastCreated;
        params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
        ASSERT_NE (params, nullptr);
    }

    void TearDown() override { plugin->destroy (plugin); }

    // 48 kHz with one minimum frame; the default maxFrames of 512 matches the size of left and
    // right, so process must never be given more frames than that.
    void activate (std::uint32_t maxFrames = 512)
    {
        ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, maxFrames));
        ASSERT_TRUE (plugin->start_processing (plugin));
    }

    // Points the host output at left and right and passes a null transport unless one is given.
    // The plug-in's output events go into the fixture's out, which keeps growing across calls
    // until a test clears it.
    clap_process_status process (EventList& events, std::uint32_t frames, const clap_event_transport_t* transport = nullptr)
    {
        float* channels[] = { left.data(), right.data() };
        clap_audio_buffer_t output {};
        output.data32 = channels;
        output.channel_count = 2;

        clap_process_t data {};
        data.frames_count = frames;
        data.transport = transport;
        data.audio_outputs = &output;
        data.audio_outputs_count = 1;
        data.in_events = events.input();
        data.out_events = out.output();
        return plugin->process (plugin, &data);
    }

    // Starts as NaN, so a failed get_value cannot pass for a real number.
    double value (const char* parameterId)
    {
        double v = std::nan ("");
        EXPECT_TRUE (params->get_value (plugin, idOf (parameterId), &v));
        return v;
    }

    TestHost host;
    const clap_plugin_t* plugin = nullptr;
    RecordingProcessor* processor = nullptr;
    const clap_plugin_params_t* params = nullptr;
    OutputEvents out;
    // Must be at least as long as the largest frame count any test passes to process.
    std::vector<float> left = std::vector<float> (512), right = std::vector<float> (512);
};
} // namespace

//==============================================================================
TEST_F (ClapWrapper, DescribesEveryParameterInPlainUnits)
{
    // One row per parameter, in registration order, because get_info is queried by index.
    struct Case
    {
        const char* id;
        bool stepped, isEnum;
        double min, max, defaultValue;
        const char* module;
    };

    // Limits are in plain units: the bool spans 0 to 1, the choice spans indices 0 to 2, and the
    // int spans 1 to 16.
    const Case cases[] = {
        { "cutoff", false, false, 20.0, 20000.0, 1000.0, "filter" },
        { "enabled", true, false, 0.0, 1.0, 1.0, "" },
        { "mode", true, true, 0.0, 2.0, 1.0, "" },
        { "steps", true, false, 1.0, 16.0, 8.0, "" },
    };

    ASSERT_EQ (params->count (plugin), std::size (cases));

    for (std::uint32_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.id);
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin, i, &info));

        EXPECT_EQ (info.id, idOf (c.id));
        // Ties the index order from get_info to the processor's own parameter list, and the ID to
        // the wrapper's ID function.
        EXPECT_EQ (info.id, lantern::clap::parameterIdFor (*processor->getParameters()[(int) i]));
        EXPECT_STREQ (info.name, c.id);
        EXPECT_STREQ (info.module, c.module);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, c.stepped);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_ENUM) != 0, c.isEnum);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_NEAR (info.min_value, c.min, 1e-6);
        // Looser tolerance for values that pass through float-precision normalised conversion.
        EXPECT_NEAR (info.max_value, c.max, 1e-3);
        EXPECT_NEAR (info.default_value, c.defaultValue, 1e-3);
        EXPECT_NEAR (value (c.id), c.defaultValue, 1e-3);
    }
}

TEST_F (ClapWrapper, ConvertsTextThroughTheParametersOwnFunctions)
{
    struct Case
    {
        const char* id;
        double value;
        const char* text;
    };

    // The text comes from each parameter's own conversion: the bool's 0 gives "Off", and mode's
    // plain value 2 gives the third choice name.
    const Case cases[] = {
        { "cutoff", 2500.0, "2500 Hz" },
        { "enabled", 0.0, "Off" },
        { "mode", 2.0, "pulse" },
        { "steps", 12.0, "12" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        char text[64] = {};
        ASSERT_TRUE (params->value_to_text (plugin, idOf (c.id), c.value, text, sizeof (text)));
        EXPECT_STREQ (text, c.text);

        double parsed = -1.0;
        ASSERT_TRUE (params->text_to_value (plugin, idOf (c.id), c.text, &parsed));
        // Half a unit of tolerance covers the float round trip through the normalised range.
        EXPECT_NEAR (parsed, c.value, 0.5);
    }

    // Four bytes hold three characters of "2500 Hz" plus the terminator; pre-filling with 'x'
    // shows whether the terminator is actually written.
    char small[4] = { 'x', 'x', 'x', 'x' };
    ASSERT_TRUE (params->value_to_text (plugin, idOf ("cutoff"), 2500.0, small, sizeof (small)));
    EXPECT_STREQ (small, "250") << "text must be cut to the host's buffer and terminated";

    double parsed = 0.0;
    // Whitespace alone must be rejected rather than parsed as 0.
    EXPECT_FALSE (params->text_to_value (plugin, idOf ("cutoff"), "   ", &parsed));
}

TEST_F (ClapWrapper, RefusesTextThatNamesNoValueOfTheParameter)
{
    struct Case
    {
        const char* id;
        const char* text;
        bool accepted;
        double value;
    };

    // Rejection covers both text that does not parse and values outside the range (30000 is above
    // 20000; 0 and 17 lie outside 1 to 16). The bool and the choice accept names without regard to
    // case as well as numeric indices.
    const Case cases[] = {
        { "cutoff", "440 Hz", true, 440.0 },
        { "cutoff", "not a number at all", false, 0.0 },
        { "cutoff", "30000 Hz", false, 0.0 },
        { "enabled", "on", true, 1.0 },
        { "enabled", "0", true, 0.0 },
        { "enabled", "maybe", false, 0.0 },
        { "enabled", "2", false, 0.0 },
        { "mode", "Square", true, 1.0 },
        { "mode", "2", true, 2.0 },
        { "mode", "sine", false, 0.0 },
        { "mode", "3", false, 0.0 },
        { "steps", "12", true, 12.0 },
        { "steps", "0", false, 0.0 },
        { "steps", "17", false, 0.0 },
        { "steps", "twelve", false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " '" + c.text + "'");
        // A sentinel that no accepted case could produce, although the value is compared only for
        // accepted rows.
        double parsed = -12345.0;
        EXPECT_EQ (params->text_to_value (plugin, idOf (c.id), c.text, &parsed), c.accepted);

        if (c.accepted)
        {
            EXPECT_NEAR (parsed, c.value, 0.5);
        }
    }
}

TEST_F (ClapWrapper, EditorChangesReachTheHostAsGestureAndValueEvents)
{
    // A complete knob edit: the value change is bracketed by the gesture begin and end, and each
    // edit should produce three events.
    const auto edit = [this] (float hz)
    {
        processor->cutoff->beginChangeGesture();
        processor->cutoff->setValueNotifyingHost (processor->cutoff->convertTo0to1 (hz));
        processor->cutoff->endChangeGesture();
    };

    // Not processing: the host is asked once for a flush, which delivers the gesture in order.
    edit (5000.0f);
    // A second edit while the first is still queued adds events but no second flush request.
    edit (6000.0f);
    EXPECT_EQ (host.flushRequests.load(), 1);

    EventList none;
    // With no input events, the flush only drains what the plug-in queued.
    params->flush (plugin, none.input(), out.output());

    // Both edits arrive in full and in order, with no interleaving.
    const std::vector<std::uint16_t> expectedTypes { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END,
                                                     CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE, CLAP_EVENT_PARAM_GESTURE_END };
    ASSERT_EQ (out.events.size(), expectedTypes.size());

    for (std::size_t i = 0; i < expectedTypes.size(); ++i)
    {
        EXPECT_EQ (out.events[i].type, expectedTypes[i]) << i;
        EXPECT_EQ (out.events[i].paramId, idOf ("cutoff")) << i;
    }

    // Values leave the wrapper in plain units, not normalised.
    EXPECT_NEAR (out.events[1].value, 5000.0, 0.5);
    EXPECT_NEAR (out.events[4].value, 6000.0, 0.5);

    // A drained queue stays empty, so the second flush has nothing to send.
    out.events.clear();
    params->flush (plugin, none.input(), out.output());
    EXPECT_TRUE (out.events.empty());

    // Processing: no flush request; the next block carries the events.
    activate();
    // While processing is active, the count stays at 1: the events wait for the next process call
    // instead.
    edit (7000.0f);
    EXPECT_EQ (host.flushRequests.load(), 1);
    EXPECT_EQ (process (none, 64), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ (out.events.size(), 3u);
    EXPECT_NEAR (out.events[1].value, 7000.0, 0.5);

    // Processing stops with an edit still queued: the main thread asks the host for a flush.
    edit (8000.0f);
    plugin->stop_processing (plugin);
    EXPECT_EQ (host.flushRequests.load(), 1) << "request_flush from the audio thread";
    // What stop_processing does request is a main-thread callback; the flush request is made from
    // on_main_thread.
    EXPECT_EQ (host.callbackRequests.load(), 1);
    plugin->on_main_thread (plugin);
    EXPECT_EQ (host.flushRequests.load(), 2);
}

TEST_F (ClapWrapper, ChangesFromTheHostAreNotEchoedBack)
{
    EventList events;
    // A host value at time 0 in plain units, applied through flush while the plug-in is inactive.
    events.paramValue (0, idOf ("steps"), 3.0);
    params->flush (plugin, events.input(), out.output());
    EXPECT_EQ (value ("steps"), 3.0);

    activate();
    events.clear();
    // The same kind of change, delivered during processing at sample 10 of a 128-frame block.
    events.paramValue (10, idOf ("mode"), 2.0);
    EXPECT_EQ (process (events, 128), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ (value ("mode"), 2.0);

    const auto* state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    juce::MemoryBlock saved;
    // The state saved here holds steps at 5; moving steps to 9 afterwards gives the load something
    // to change back.
    processor->steps->setValueNotifyingHost (processor->steps->convertTo0to1 (5.0f));
    processor->getStateInformation (saved);
    processor->steps->setValueNotifyingHost (processor->steps->convertTo0to1 (9.0f));
    EventList none;
    // This block drains the plug-in changes made above into out, which is then cleared, so only
    // what happens after the load can show up later.
    process (none, 16);
    out.events.clear();

    // Serves the saved block to the wrapper in whatever piece sizes it asks for, tracking how far
    // it has read.
    struct Source { const juce::MemoryBlock& block; std::size_t position = 0; } source { saved };
    clap_istream_t stream {};
    stream.ctx = &source;
    stream.read = [] (const clap_istream_t* s, void* buffer, std::uint64_t size) -> std::int64_t
    {
        auto& src = *static_cast<Source*> (s->ctx);
        // Never reads past the end of the block; once everything has been read it returns 0, which
        // signals end of stream.
        const auto n = std::min<std::uint64_t> (size, src.block.getSize() - src.position);
        std::memcpy (buffer, static_cast<const char*> (src.block.getData()) + src.position, n);
        src.position += n;
        return (std::int64_t) n;
    };

    // Reset so that exactly one callback request can be attributed to the load.
    host.callbackRequests = 0;
    ASSERT_TRUE (state->load (plugin, &stream));
    EXPECT_EQ (value ("steps"), 5.0);
    EXPECT_EQ (host.valueRescans, 0) << "the host was called back from inside its own call";
    EXPECT_EQ (host.callbackRequests.load(), 1);
    plugin->on_main_thread (plugin);
    EXPECT_EQ (host.valueRescans, 1);
    // A process call after the load: any value restored by the load that came back as a plug-in
    // change would appear in out here.
    process (none, 16);
    EXPECT_TRUE (out.events.empty()) << "loaded values were sent back as plug-in changes";
}

TEST_F (ClapWrapper, ParameterEventsSplitTheBlockAtTheirSamples)
{
    activate();
    EventList events;
    events.paramValue (0, idOf ("cutoff"), 100.0);
    // The block splits at 100 and at 300, but not at 10. The events at 0 and 10 both apply at the
    // first chunk, where the later one wins (200), and the note at 150 does not split the block.
    events.paramValue (10, idOf ("cutoff"), 200.0);   // within 32 samples of the chunk start: applies there
    events.paramValue (100, idOf ("cutoff"), 300.0);
    events.noteOn (150, 60, 1.0);
    events.paramValue (300, idOf ("cutoff"), 400.0);

    // Cleared so that entries from activation or earlier tests do not shift the indices below.
    processor->calls.clear();
    processor->midi.clear();
    ASSERT_EQ (process (events, 512), CLAP_PROCESS_CONTINUE);

    struct Expected
    {
        int numSamples;
        float cutoff;
    };

    // Chunk lengths come from the split points: 0 to 100 gives 100 samples, 100 to 300 gives 200,
    // and 300 to 512 gives 212.
    const Expected expected[] = { { 100, 200.0f }, { 200, 300.0f }, { 212, 400.0f } };
    ASSERT_EQ (processor->calls.size(), std::size (expected));

    for (std::size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (processor->calls[i].numSamples, expected[i].numSamples) << i;
        EXPECT_NEAR (processor->calls[i].cutoff, expected[i].cutoff, 0.5f) << i;
    }

    ASSERT_EQ (processor->midi.size(), 1u);
    // The note lands in the second chunk, at 150 - 100 = 50 within it.
    EXPECT_EQ (processor->midi[0].call, 1);
    EXPECT_EQ (processor->midi[0].position, 50);

    // Every host sample was written by the processor.
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return x == 0.25f; }));
    EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (float x) { return x == 0.25f; }));
}

TEST_F (ClapWrapper, NotesAndMidiBecomeMidiMessagesAtTheirSamples)
{
    activate();

    struct Case
    {
        const char* what;
        std::function<void (EventList&, std::uint32_t)> add;
        // Each case's expected bytes are the exact message, with its true length.
        std::vector<juce::uint8> expected;   // empty: dropped
    };

    // Returns an adder that places the note at whatever time the loop assigns.
    const auto note = [] (std::uint16_t type, int key, int channel, double velocity)
    {
        return [=] (EventList& list, std::uint32_t time)
        {
            if (type == CLAP_EVENT_NOTE_ON)
                list.noteOn (time, key, velocity, channel);
            else
                list.noteOff (time, key, channel);
        };
    };

    const auto midi = [] (juce::uint8 a, juce::uint8 b, juce::uint8 c)
    {
        return [=] (EventList& list, std::uint32_t time) { list.midi (time, a, b, c); };
    };

    // Note velocities scale from 0 to 1 up to 0 to 127, so 0.5 gives 64. A velocity of 0 becomes 1
    // so that MIDI does not read the note-on as a note-off. Key -1 becomes controller 123 on the
    // note's channel. A key outside 0 to 127, a data byte used as a status byte, system exclusive,
    // and a data byte of 0x80 or above are all dropped.
    const Case cases[] = {
        { "note on", note (CLAP_EVENT_NOTE_ON, 60, 3, 0.5), { 0x93, 60, 64 } },
        { "note on at velocity 0 stays a note on", note (CLAP_EVENT_NOTE_ON, 61, 0, 0.0), { 0x90, 61, 1 } },
        { "note off", note (CLAP_EVENT_NOTE_OFF, 60, 3, 0.0), { 0x83, 60, 0 } },
        { "note off for every key", note (CLAP_EVENT_NOTE_OFF, -1, 2, 0.0), { 0xb2, 123, 0 } },
        { "key outside MIDI", note (CLAP_EVENT_NOTE_ON, 200, 0, 1.0), {} },
        { "pitch bend", midi (0xe0, 0x00, 0x60), { 0xe0, 0x00, 0x60 } },
        { "controller", midi (0xb0, 1, 100), { 0xb0, 1, 100 } },
        { "channel pressure", midi (0xd0, 90, 0), { 0xd0, 90 } },
        { "running status", midi (0x40, 0x40, 0x40), {} },
        { "system exclusive", midi (0xf0, 0x7e, 0x00), {} },
        { "data byte out of range", midi (0x90, 0x80, 0x01), {} },
    };

    EventList events;
    std::uint32_t time = 0;

    // Events land at samples 3, 6, ... 33, all within the 64-frame block and all strictly
    // increasing.
    for (const auto& c : cases)
        c.add (events, time += 3);

    processor->midi.clear();
    ASSERT_EQ (process (events, 64), CLAP_PROCESS_CONTINUE);

    std::size_t seen = 0;
    // The loop below replays the same times so that each case's expected position can be rebuilt;
    // dropped cases advance time but not seen.
    time = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        time += 3;

        if (c.expected.empty())
            continue;

        ASSERT_LT (seen, processor->midi.size());
        const auto& message = processor->midi[seen++];
        EXPECT_EQ (message.position, (int) time);
        EXPECT_EQ (std::vector<juce::uint8> (message.bytes.begin(), message.bytes.begin() + message.size), c.expected);
    }

    // Nothing beyond the expected messages reached the processor.
    EXPECT_EQ (seen, processor->midi.size());
}

TEST_F (ClapWrapper, HostTransportBecomesThePlayHead)
{
    activate();
    EventList events;
    processor->calls.clear();

    process (events, 64);
    ASSERT_EQ (processor->calls.size(), 1u);
    // With no transport, the play head reports no position at all, not an empty one.
    EXPECT_FALSE (processor->calls[0].hasPosition) << "a position without a host transport";

    clap_event_transport_t transport {};
    // Header fields: size, time 0, the core event space, the transport event type, and no flags.
    transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
    transport.tempo = 140.0;
    // Beat positions are fixed point; 8 times the factor is beat 8.
    transport.song_pos_beats = 8 * CLAP_BEATTIME_FACTOR;

    // This event at 480 of 512 splits the block, giving a second call that starts at sample 480.
    events.paramValue (480, idOf ("steps"), 4.0);
    processor->calls.clear();
    process (events, 512, &transport);

    ASSERT_EQ (processor->calls.size(), 2u);
    EXPECT_TRUE (processor->calls[0].hasPosition);
    EXPECT_EQ (processor->calls[0].bpm, 140.0);
    EXPECT_NEAR (processor->calls[0].ppq, 8.0, 1e-6);
    EXPECT_TRUE (processor->calls[0].playing);
    // The second chunk's position advances by its start: 480 / 48000 s times 140 / 60 beats per
    // second is 0.02333 beats, giving 8.02333.
    EXPECT_NEAR (processor->calls[1].ppq, 8.0 + 480.0 / 48000.0 * 140.0 / 60.0, 1e-6) << "chunk position not advanced";

    // With no flags, the play head still gives a position, but it is not playing and carries no
    // tempo.
    transport.flags = 0;
    processor->calls.clear();
    events.clear();
    process (events, 64, &transport);
    // This reads calls[0] without first checking its size, so it assumes the block produced at
    // least one call.
    EXPECT_TRUE (processor->calls[0].hasPosition);
    EXPECT_FALSE (processor->calls[0].playing);
    EXPECT_EQ (processor->calls[0].bpm, 0.0) << "a tempo the host did not give";
}

TEST_F (ClapWrapper, ProcessAllocatesNothing)
{
    activate();

    clap_event_transport_t transport {};
    transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    transport.tempo = 120.0;

    EventList events;

    // Four blocks, each with notes, MIDI and parameter events, which makes the wrapper split the
    // block at 40 and 200.
    for (int block = 0; block < 4; ++block)
    {
        events.clear();
        events.noteOn (5, 60, 0.8);
        events.paramValue (40, idOf ("cutoff"), 400.0 + block);
        events.midi (100, 0xe0, 0x10, 0x50);
        events.paramValue (200, idOf ("mode"), block % 3);
        events.noteOff (300, 60);
        // Called before the guard exists, so any work input() does to build the list is not
        // counted against the wrapper.
        events.input();

        // The first block counts too: the recording processor allocates nothing, so anything
        // counted is the wrapper's.
        const lantern::test::AllocationGuard guard;
        EXPECT_EQ (process (events, 512, &transport), CLAP_PROCESS_CONTINUE);
        // Read while the guard is still alive, immediately after the one process call it
        // surrounds.
        EXPECT_EQ (guard.allocations(), 0u) << "block " << block;
    }
}

TEST_F (ClapWrapper, ProcessesEventsWhenTheHostGivesFewerChannels)
{
    activate();

    struct Case
    {
        const char* what;
        std::uint32_t outputPorts, channels;
    };

    // In each case the events must still reach the processor; audio can only be written when a
    // channel pointer exists.
    const Case cases[] = { { "no output port", 0, 0 }, { "mono buffer", 1, 1 }, { "no channel pointers", 1, 0 } };
    // Each case sets a new steps value (3, 4, 5), so a stale value from the previous case cannot
    // pass.
    double steps = 2.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::fill (left.begin(), left.end(), 0.0f);
        // With a single channel, only the first pointer is offered; the null second entry is never
        // counted.
        float* channels[] = { left.data(), nullptr };
        clap_audio_buffer_t output {};
        // A channel count of 0 goes with a null pointer array, and an output count of 0 with a
        // null buffer list.
        output.data32 = c.channels > 0 ? channels : nullptr;
        output.channel_count = c.channels;

        EventList events;
        events.paramValue (0, idOf ("steps"), ++steps);
        events.noteOn (3, 60, 1.0);

        clap_process_t data {};
        data.frames_count = 64;
        data.audio_outputs = c.outputPorts > 0 ? &output : nullptr;
        data.audio_outputs_count = c.outputPorts;
        data.in_events = events.input();
        data.out_events = out.output();

        processor->midi.clear();
        EXPECT_EQ (plugin->process (plugin, &data), CLAP_PROCESS_CONTINUE);
        EXPECT_EQ (value ("steps"), steps);
        EXPECT_EQ (processor->midi.size(), 1u);
        // left is reset to 0 before each case, so 0.25 proves the processor's output reached the
        // host buffer.
        EXPECT_EQ (left[0], c.channels > 0 ? 0.25f : 0.0f);
    }
}

TEST_F (ClapWrapper, EditorSizeFollowsTheEditorAndTheHostScale)
{
    const auto* gui = static_cast<const clap_plugin_gui_t*> (plugin->get_extension (plugin, CLAP_EXT_GUI));
    ASSERT_NE (gui, nullptr);
    // The editor embeds into a window of the platform's own kind.
   #if defined(_WIN32)
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_WIN32, false));
   #else
    // false requests an embedded editor rather than a floating one.
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
   #endif

    const auto size = [&]
    {
        std::uint32_t width = 0, height = 0;
        EXPECT_TRUE (gui->get_size (plugin, &width, &height));
        return std::make_pair (width, height);
    };

    // The editor's own 300 by 200 size, reported unscaled at scale 1.
    EXPECT_EQ (size(), std::make_pair (300u, 200u));

    // The reported size is the editor size times the host scale: 300 × 2 and 200 × 2.
    ASSERT_TRUE (gui->set_scale (plugin, 2.0));
    EXPECT_EQ (size(), std::make_pair (600u, 400u));

    // The editor resizing itself (its own zoom setting) asks the host for the scaled size.
    auto* editor = processor->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    // 400 by 250 at scale 2 gives 800 by 500, both in get_size and in the resize the host is asked
    // for.
    editor->setSize (400, 250);
    EXPECT_EQ (size(), std::make_pair (800u, 500u));
    ASSERT_FALSE (host.resizeRequests.empty());
    EXPECT_EQ (host.resizeRequests.back(), std::make_pair (800u, 500u));

    gui->destroy (plugin);
    EXPECT_EQ (processor->getActiveEditor(), nullptr) << "the editor outlived destroy";
}

TEST_F (ClapWrapper, ProcessorNoticesReachTheHostFromTheMainThread)
{
    using Details = juce::AudioProcessorListener::ChangeDetails;

    struct Case
    {
        const char* what;
        Details details;
        int valueRescans, infoRescans, dirtyMarks;
    };

    // Non-parameter state only marks the host dirty; a program change also asks for a value
    // rescan; a parameter info change asks only for an info rescan and leaves dirty untouched.
    const Case cases[] = {
        { "non-parameter state", Details().withNonParameterStateChanged (true), 0, 0, 1 },
        { "program", Details().withProgramChanged (true), 1, 0, 1 },
        { "parameter info", Details().withParameterInfoChanged (true), 0, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Reset on every row so that each case's counts stand alone.
        host.valueRescans = host.infoRescans = host.dirtyMarks = 0;
        host.callbackRequests = 0;

        // From another thread, as a host thread loading a program would.
        std::thread ([&] { processor->updateHostDisplay (c.details); }).join();
        EXPECT_EQ (host.callbackRequests.load(), 1);
        EXPECT_EQ (host.dirtyMarks, 0) << "host called before its main thread came round";

        plugin->on_main_thread (plugin);
        EXPECT_EQ (host.valueRescans, c.valueRescans);
        EXPECT_EQ (host.infoRescans, c.infoRescans);
        EXPECT_EQ (host.dirtyMarks, c.dirtyMarks);
    }
}

TEST_F (ClapWrapper, AnOverflowingChangeQueueAsksTheHostToRescanValues)
{
    // i % 16 / 15 walks steps through its 16 normalised positions (i = 15 gives 1.0), 5000
    // notifications with no flush in between.
    for (int i = 0; i < 5000; ++i)
        processor->steps->setValueNotifyingHost ((float) (i % 16) / 15.0f);

    // However many changes there were, the host is asked for a single main-thread callback.
    EXPECT_EQ (host.callbackRequests.load(), 1);
    plugin->on_main_thread (plugin);
    EXPECT_EQ (host.valueRescans, 1);
}

TEST_F (ClapWrapper, ReportsALatencyChangedDuringActivation)
{
    const auto* latency = static_cast<const clap_plugin_latency_t*> (plugin->get_extension (plugin, CLAP_EXT_LATENCY));
    // Activation runs prepareToPlay, which sets the latency to 7 samples.
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));
    EXPECT_EQ (latency->get (plugin), 7u);
    EXPECT_EQ (host.latencyChanges, 1);

    plugin->deactivate (plugin);
    ASSERT_TRUE (plugin->activate (plugin, 48000.0, 1, 256));
    // The second activation sets the same 7 samples, so the host must not be told again.
    EXPECT_EQ (host.latencyChanges, 1) << "an unchanged latency reported again";
}

//==============================================================================
// The same wrapper around Lantern's own processor, as the module builds it.
namespace
{
// Set by each createLantern call; lanternParameter searches whichever instance was created last.
juce::AudioProcessor* lastLantern = nullptr;

juce::AudioProcessor* createLantern()
{
    lastLantern = createPluginFilter();
    return lastLantern;
}

// Linear search by parameter ID among the ranged parameters; returns nullptr when none matches.
juce::RangedAudioParameter* lanternParameter (const char* parameterId)
{
    for (auto* parameter : lastLantern->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == parameterId)
            return ranged;

    return nullptr;
}
} // namespace

TEST (ClapWrapperAroundLantern, EditsReachTheHostAndLoadedStatesStayQuiet)
{
    TestHost host;
    const auto* plugin = (new lantern::clap::ClapPlugin (host.get(), &testDescriptor, createLantern))->getClapPlugin();
    ASSERT_TRUE (plugin->init (plugin));

    const auto* params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    const auto* state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    // The wrapper exposes every Lantern parameter; this count pins the layout.
    ASSERT_EQ (params->count (plugin), 361u);

    // A macro edit as a knob makes it, bracketed by its gesture.
    auto* macro = lanternParameter ("macro1Value");
    ASSERT_NE (macro, nullptr);
    macro->beginChangeGesture();
    macro->setValueNotifyingHost (0.625f);
    macro->endChangeGesture();
    EXPECT_EQ (host.flushRequests.load(), 1);

    OutputEvents edits;
    EventList none;
    params->flush (plugin, none.input(), edits.output());
    ASSERT_EQ (edits.events.size(), 3u);
    EXPECT_EQ (edits.events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (edits.events[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ (edits.events[2].type, CLAP_EVENT_PARAM_GESTURE_END);

    for (const auto& event : edits.events)
        EXPECT_EQ (event.paramId, idOf ("macro1Value"));

    EXPECT_NEAR (edits.events[1].value, macro->convertFrom0to1 (0.625f), 1e-6);

    // Save, then load the saved state back: loaded values are no edits, now or once the message
    // loop has run.
    struct Sink { juce::MemoryBlock block; } sink;
    clap_ostream_t out {};
    out.ctx = &sink;
    out.write = [] (const clap_ostream_t* s, const void* buffer, std::uint64_t size) -> std::int64_t
    {
        static_cast<Sink*> (s->ctx)->block.append (buffer, (std::size_t) size);
        return (std::int64_t) size;
    };
    ASSERT_TRUE (state->save (plugin, &out));

    // Moves the value away from the saved 0.625; the flush and clear discard the resulting edit
    // events, so only events after the load are checked.
    macro->setValueNotifyingHost (0.0f);
    params->flush (plugin, none.input(), edits.output());
    edits.events.clear();

    struct Source { const juce::MemoryBlock& block; std::size_t position = 0; } source { sink.block };
    clap_istream_t in {};
    in.ctx = &source;
    in.read = [] (const clap_istream_t* s, void* buffer, std::uint64_t size) -> std::int64_t
    {
        auto& src = *static_cast<Source*> (s->ctx);
        const auto n = std::min<std::uint64_t> (size, src.block.getSize() - src.position);
        std::memcpy (buffer, static_cast<const char*> (src.block.getData()) + src.position, n);
        src.position += n;
        return (std::int64_t) n;
    };
    // The load must bring the macro back to its saved 0.625.
    ASSERT_TRUE (state->load (plugin, &in));
    EXPECT_NEAR (macro->getValue(), 0.625f, 1e-6f);
    // Gives any deferred main-thread work the chance to run before the final flush, so a late echo
    // would be caught.
    host.pump (plugin, std::chrono::milliseconds (100));

    params->flush (plugin, none.input(), edits.output());
    EXPECT_TRUE (edits.events.empty()) << edits.events.size() << " loaded values sent back as edits";

    plugin->destroy (plugin);
}

// A host sends every value back as it read it, a few float ulps off: on the normalised range (its
// own scaling) or on the plain value that CLAP hosts keep. The stored values stay the same to the
// byte, and a small move that is meant still lands.
TEST (ClapWrapperAroundLantern, AHostsEchoLeavesTheStoredValuesAsTheyAre)
{
    TestHost host;
    const auto* plugin = (new lantern::clap::ClapPlugin (host.get(), &testDescriptor, createLantern))->getClapPlugin();
    ASSERT_TRUE (plugin->init (plugin));
    const auto* params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));

    auto* lantern = lastLantern;
    // A program in which the attack sits exactly at its range start and the glide at zero, as the
    // two assertions below require.
    lantern->setCurrentProgram (33);
    const auto plainOf = [] (const char* id)
    {
        auto* parameter = lanternParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    };

    // The attack rests on its skewed range's start, where one ulp of the plain value is about 2%
    // of the normalised range; the glide rests on zero.
    ASSERT_EQ (plainOf ("ampAttack"), lanternParameter ("ampAttack")->getNormalisableRange().start);
    ASSERT_EQ (plainOf ("glideTime"), 0.0f);

    juce::MemoryBlock before;
    lantern->getStateInformation (before);

    // Moves a float by whole representable steps, toward plus infinity for positive ulps and
    // toward minus infinity for negative ones.
    const auto ulpsAway = [] (float value, int ulps)
    {
        for (int i = 0; i < std::abs (ulps); ++i)
            value = std::nextafter (value, ulps > 0 ? INFINITY : -INFINITY);

        return value;
    };

    // Two ways of nudging each value: on the plain value directly, or on the normalised value
    // before converting back.
    for (const auto plainDomain : { false, true })
    {
        for (const auto ulps : { -2, -1, 1, 2 })
        {
            SCOPED_TRACE (juce::String (ulps) + (plainDomain ? " plain" : " normalised") + " ulps");
            EventList echo;

            for (auto* parameter : lantern->getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                ASSERT_NE (ranged, nullptr);
                // jlimit keeps a normalised value at 0 or 1 inside the range after it is nudged,
                // so the echo stays a legal value.
                const auto plain = plainDomain ? ulpsAway (ranged->convertFrom0to1 (ranged->getValue()), ulps)
                                               : ranged->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ulpsAway (ranged->getValue(), ulps)));
                // Every parameter is echoed at time 0 in a single flush.
                echo.paramValue (0, idOf (ranged->getParameterID().toRawUTF8()), (double) plain);
            }

            OutputEvents out;
            params->flush (plugin, echo.input(), out.output());

            juce::MemoryBlock after;
            lantern->getStateInformation (after);
            // Byte equality of the whole state, so even one parameter moved by one ulp fails the
            // test.
            EXPECT_TRUE (after == before) << "an echo moved a stored value";
        }
    }

    // Ten microseconds more attack at its range's start, and a glide moved off zero: small, but meant.
    struct Move { const char* id; float plain; };
    for (const auto move : { Move { "ampAttack", 0.00101f }, Move { "glideTime", 0.0001f } })
    {
        EventList events;
        events.paramValue (0, idOf (move.id), (double) move.plain);
        OutputEvents out;
        params->flush (plugin, events.input(), out.output());
        // The tolerance is relative (one millionth of the target), so the move must land, not
        // merely come close.
        EXPECT_NEAR (plainOf (move.id), move.plain, 1.0e-6f * move.plain) << move.id;
    }

    plugin->destroy (plugin);
}

TEST (ClapWrapperAroundLantern, EveryParameterOfWholeNumbersIsStepped)
{
    TestHost host;
    const auto* plugin = (new lantern::clap::ClapPlugin (host.get(), &testDescriptor, createLantern))->getClapPlugin();
    ASSERT_TRUE (plugin->init (plugin));
    const auto* params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));

    // Keyed by ID, so two parameters that hashed to the same ID would collapse into one entry.
    std::map<clap_id, bool> steppedById;
    for (std::uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin, i, &info));
        steppedById[info.id] = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
    }

    auto* lantern = lastLantern;
    // Equal counts mean every parameter got its own ID.
    ASSERT_EQ (steppedById.size(), (size_t) lantern->getParameters().size());

    // Judged from the layout itself: every legal value whole means stepped, anything else not.
    for (auto* parameter : lantern->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto& range = ranged->getNormalisableRange();
        auto allWhole = true;

        // Samples 1001 evenly spaced normalised points across the range and requires every plain
        // value to be a whole number.
        for (int i = 0; i <= 1000; ++i)
        {
            const auto v = ranged->convertFrom0to1 ((float) i / 1000.0f);
            allWhole = allWhole && v == std::round (v);
        }

        // A positive interval that is itself a whole number means only whole values are reachable
        // from a whole range start.
        const auto wholeInterval = range.interval > 0.0f && range.interval == std::round (range.interval);
        // Checks the layout itself: whole values occur exactly when the interval is whole or the
        // parameter is discrete or boolean.
        EXPECT_EQ (allWhole, wholeInterval || parameter->isDiscrete() || parameter->isBoolean()) << ranged->getParameterID();
        // The wrapper's stepped flag must agree with what the sampled values show.
        EXPECT_EQ (steppedById.at (lantern::clap::parameterIdFor (*parameter)), allWhole) << ranged->getParameterID();
    }

    plugin->destroy (plugin);
}

/*
 * Drives the whole processor through a ProcessorHarness and measures what it renders: pitch by
 * turning frequencyOf's estimate into a MIDI note number, and level with peak over a window of
 * samples. MIDI goes in through the process buffers, and editor actions go in through the
 * processor's queue methods. Each test or case builds its own harness. Within one harness,
 * successive renderChannel calls carry on the same voice, which is how stacked keys, releases and
 * hold are checked across calls.
 */
#include "RenderedOutput.h"

#include <cmath>
#include <vector>

using lantern::test::frequencyOf;
using lantern::test::peak;
using lantern::test::ProcessorHarness;
using lantern::test::renderChannel;

namespace
{
// Sample rate given to the one-channel harness; at this rate the 9600-sample lead-in skipped by
// the analysis windows is 0.2 s.
constexpr double throughProcessorFs = 48000.0;

// Puts every message at sample offset 0 of one buffer, in the order listed, so a pitch wheel
// listed before a note-on reaches the voice first.
juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    return midi;
}

// Converts hertz to a fractional MIDI note, with 440 Hz as note 69. For example, 880 Hz gives 69 +
// 12 × 1 = 81 and 220 Hz gives 57. The tests multiply the result by 100 to work in cents, so a
// tolerance of 0.1 there is a tenth of a cent.
double noteOf (double frequency) { return 69.0 + 12.0 * std::log2 (frequency / 440.0); }
} // namespace

TEST (VoiceThroughProcessor, DefaultPatchPlaysNote69AtHalfScale)
{
    ProcessorHarness host;
    const auto midi = midiOf ({ juce::MidiMessage::noteOn (1, 69, 1.0f) });
    // Holds the note-on for the first block only; it is cleared after that block so the note is
    // not struck again in each following block.
    juce::MidiBuffer first = midi;
    std::vector<float> left, right;
    // 48000 is not a multiple of 512, so this runs 94 blocks and collects 48128 samples per
    // channel.
    for (int start = 0; start < 48000; start += 512)
    {
        auto& block = host.process (512, first);
        first.clear();
        for (int i = 0; i < 512; ++i)
        {
            left.push_back (block.getSample (0, i));
            right.push_back (block.getSample (1, i));
        }
    }

    EXPECT_NEAR (noteOf (frequencyOf (left, 9600, 36000)) * 100.0, 6900.0, 0.1);
    // Full-scale cosine, then the -6 dB default output gain.
    EXPECT_NEAR (peak (left, 9600, 36000), 0.501f, 0.005f);
    // The default patch puts the same signal in both channels, sample for sample.
    EXPECT_EQ (left, right);
    // The engine's reported level agrees with the measured half-scale peak: about -6 dB.
    EXPECT_NEAR (host.processor.getEngine().getOutputLevelDb(), -6.0f, 0.1f);

    // A one-channel host. Its peak is expected to be √2 times the stereo channel's peak, so about
    // 0.501 × 1.414 ≈ 0.709.
    ProcessorHarness mono (throughProcessorFs, 512, 1);
    const auto monoOut = renderChannel (mono, 48000, 0, midi);
    EXPECT_NEAR (peak (monoOut, 9600, 36000) / peak (left, 9600, 36000), std::sqrt (2.0f), 0.002f);
}

TEST (VoiceThroughProcessor, OctaveChoiceAndPitchWheelMoveThePitch)
{
    struct Case { float octave; int wheel; double expectedNote; };
    // Octave 2 leaves note 69 in place, and each octave step moves it 12 semitones: 0 gives 69 −
    // 24 = 45 and 4 gives 93. The wheel centre is 8192. The wheel spans ±2 semitones as (wheel −
    // 8192) / 4096, so 0 gives 67 and 16383 gives 69 + 8191/4096 ≈ 70.9998.
    const Case cases[] = {
        { 0.0f, 8192, 45.0 }, { 4.0f, 8192, 93.0 }, { 2.0f, 0, 67.0 }, { 2.0f, 16383, 69.0 + 8191.0 / 4096.0 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness host;
        host.setParameter ("octave", c.octave);
        // The pitch wheel comes ahead of the note-on in the same buffer, so the note starts
        // already bent.
        const auto out = renderChannel (host, 36000, 0,
                                        midiOf ({ juce::MidiMessage::pitchWheel (1, c.wheel), juce::MidiMessage::noteOn (1, 69, 1.0f) }));
        EXPECT_NEAR (noteOf (frequencyOf (out, 9600, 24000)) * 100.0, c.expectedNote * 100.0, 0.1) << c.octave << " " << c.wheel;
    }
}

TEST (VoiceThroughProcessor, LastNotePriorityAndLegatoReturn)
{
    ProcessorHarness host;
    host.setParameter ("legato", 1.0f);

    // Each stage renders 9600 samples on the same host, and each pitch is read from 4800 samples
    // starting at sample 2400.
    auto out = renderChannel (host, 9600, 0, midiOf ({ juce::MidiMessage::noteOn (1, 57, 1.0f) }));
    EXPECT_NEAR (noteOf (frequencyOf (out, 2400, 7200)), 57.0, 0.01);

    out = renderChannel (host, 9600, 0, midiOf ({ juce::MidiMessage::noteOn (1, 64, 1.0f) }));
    EXPECT_NEAR (noteOf (frequencyOf (out, 2400, 7200)), 64.0, 0.01);
    EXPECT_EQ (host.processor.getEngine().getCurrentNote(), 64);

    // Releasing the newest key returns to the one still held, without a new attack.
    out = renderChannel (host, 9600, 0, midiOf ({ juce::MidiMessage::noteOff (1, 64) }));
    EXPECT_NEAR (noteOf (frequencyOf (out, 2400, 7200)), 57.0, 0.01);
    // The level stays above 0.45 for the whole block, close to the 0.501 steady peak.
    EXPECT_GT (peak (out, 0, 9600), 0.45f);

    // The last 4800 of these 24000 samples must be exact zeros, so the release has ended within
    // the first 19200 samples. A current note of -1 means no key is sounding.
    out = renderChannel (host, 24000, 0, midiOf ({ juce::MidiMessage::noteOff (1, 57) }));
    EXPECT_EQ (host.processor.getEngine().getCurrentNote(), -1);
    EXPECT_EQ (peak (out, 19200, 4800), 0.0f);
}

TEST (VoiceThroughProcessor, HoldKeepsNotesUntilReleased)
{
    ProcessorHarness host;
    host.processor.setHold (true);
    renderChannel (host, 4800, 0, midiOf ({ juce::MidiMessage::noteOn (1, 60, 1.0f) }));
    // With hold on, the note-off is kept back: the note still sounds in the last 4800 samples, 0.5
    // s after the key was released.
    auto out = renderChannel (host, 24000, 0, midiOf ({ juce::MidiMessage::noteOff (1, 60) }));
    EXPECT_GT (peak (out, 19200, 4800), 0.45f);

    // Turning hold off releases the held note at once: the very next 512 samples are already exact
    // zeros.
    host.processor.setHold (false);
    out = renderChannel (host, 512, 0);
    EXPECT_EQ (peak (out, 0, 512), 0.0f);
    EXPECT_EQ (host.processor.getEngine().getCurrentNote(), -1);
}

TEST (VoiceThroughProcessor, PanicSilencesAtOnce)
{
    struct Case { const char* name; bool fromEditor; };
    // The editor's panic queue and a MIDI all-notes-off must both give the same result. Every one
    // of the next 1024 samples must be zero, with no release tail.
    for (const auto c : { Case { "editor panic", true }, Case { "all notes off", false } })
    {
        ProcessorHarness host;
        renderChannel (host, 4800, 0, midiOf ({ juce::MidiMessage::noteOn (1, 60, 1.0f) }));

        juce::MidiBuffer midi;
        if (c.fromEditor)
            host.processor.queuePanic();
        else
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

        const auto out = renderChannel (host, 1024, 0, midi);
        EXPECT_EQ (peak (out, 0, 1024), 0.0f) << c.name;
        EXPECT_EQ (host.processor.getEngine().getCurrentNote(), -1) << c.name;
    }
}

TEST (VoiceThroughProcessor, EditorEventsPlayTheVoice)
{
    ProcessorHarness host;
    // Queued editor events take effect in the next rendered block. A bend of -1.0 is the full
    // downward range, so note 69 is heard as 67.
    host.processor.queueNoteOn (69, 0.9f);
    host.processor.queuePitchBend (-1.0f);
    host.processor.queueModWheel (0.6f);
    host.processor.queuePressure (0.3f);
    const auto out = renderChannel (host, 24000, 0);

    EXPECT_NEAR (noteOf (frequencyOf (out, 9600, 14400)), 67.0, 0.01);
    EXPECT_FLOAT_EQ (host.processor.getEngine().getModWheel(), 0.6f);
    EXPECT_FLOAT_EQ (host.processor.getEngine().getAftertouch(), 0.3f);

    std::vector<float> scope (1024);
    // After 24000 rendered samples the scope has at least 1024 samples ready, and all of them are
    // read back.
    EXPECT_EQ (host.processor.readScope (scope.data(), 1024), 1024);
}

TEST (VoiceThroughProcessor, RandomParameterValuesKeepTheOutputFinite)
{
    ProcessorHarness host;
    // A fixed seed, so each run draws the same values and a failure can be reproduced.
    juce::Random random (0x1A57E2);
    auto& parameters = host.processor.getParameters();

    for (int round = 0; round < 24; ++round)
    {
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (random.nextFloat());

        juce::MidiBuffer midi;
        // juce::Range end points are exclusive, so notes fall in 24 to 99; events land at random
        // offsets within a 512-sample block.
        midi.addEvent (juce::MidiMessage::noteOn (1, random.nextInt ({ 24, 100 }), random.nextFloat()), random.nextInt (512));
        if (round % 3 == 2)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), random.nextInt (512));
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), random.nextInt (512));

        for (int block = 0; block < 12; ++block)
        {
            // The MIDI is cleared after block 0, so block 5 runs with no events at an odd size
            // from 1 to 511 samples. This checks that a short block keeps the output finite.
            auto& out = host.process (block == 5 ? 1 + random.nextInt (511) : 512, midi);
            midi.clear();
            for (int c = 0; c < out.getNumChannels(); ++c)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (c, i))) << "round " << round << " block " << block;
        }
    }

    // The level meter must stay finite too after all the random rounds.
    EXPECT_TRUE (std::isfinite (host.processor.getEngine().getOutputLevelDb()));
}

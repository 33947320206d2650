/*
 * Tests MonoVoice's core behaviour through VoiceRig, from pitch, level and envelopes to glide,
 * synced LFO, stereo spread, latency, chunked rendering and numeric stability. Pitch is checked by
 * measuring the frequency of a rendered window, usually starting 0.25 s in, and comparing it in
 * cents or note numbers. A few tests drive MonoVoice directly with raw buffers, one of them
 * without any parameter source.
 */
#include "VoiceTestRig.h"

using lantern::test::VoiceRig;
using lantern::test::centsBetween;
using lantern::test::measureFrequency;
using lantern::test::noteFrequency;

namespace
{
constexpr double fs = 48000.0;

// Scans every channel and sample and stops at the first NaN or infinity.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace

TEST (MonoVoice, PlaysTheNoteAtItsPitchAndOctave)
{
    struct Case { int note; float octaveChoice; double expectedNote; };
    const Case cases[] = {
        { 69, 2.0f, 69.0 }, { 69, 0.0f, 45.0 }, { 69, 1.0f, 57.0 }, { 69, 3.0f, 81.0 }, { 69, 4.0f, 93.0 }, { 40, 2.0f, 40.0 },
    };

    // Octave choice 2 leaves the note unshifted, and each step moves 12 semitones, so choice 0
    // plays note 69 as 45 and choice 4 plays it as 93.
    for (const auto& c : cases)
    {
        VoiceRig rig;
        rig.parameters.set ("octave", c.octaveChoice);
        rig.voice.noteOn (c.note, 1.0f, false);
        const auto out = rig.render (72000);
        // Measures one second starting 0.25 s in, within 0.1 cent.
        const auto f = measureFrequency (out.getReadPointer (0), 12000, 48000, fs);
        EXPECT_NEAR (centsBetween (f, noteFrequency (c.expectedNote)), 0.0, 0.1) << "note " << c.note << " octave " << c.octaveChoice;
    }
}

TEST (MonoVoice, DefaultPatchIsACentredCosineAtFullScale)
{
    VoiceRig stereo;
    stereo.voice.noteOn (69, 1.0f, false);
    const auto out = stereo.render (24000);

    // The half-band downsampler ripples by a few thousandths at 440 Hz.
    EXPECT_NEAR (out.getMagnitude (0, 4800, 19200), 1.0f, 0.01f);
    // Left and right must be bit-identical in the default patch.
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;

    // A one-channel rig of the same patch peaks √2 times higher, about 1.414 against 1.0, so each
    // stereo channel peaks at 1/√2 of the mono output.
    VoiceRig mono (fs, 512, 1);
    mono.voice.noteOn (69, 1.0f, false);
    const auto monoOut = mono.render (24000);
    EXPECT_NEAR (monoOut.getMagnitude (0, 4800, 19200) / out.getMagnitude (0, 4800, 19200), std::sqrt (2.0f), 1.0e-4f);
}

TEST (MonoVoice, DefaultVelocityRouteScalesTheAmplitude)
{
    struct Case { float velocity; float expectedGain; };
    // Amp factor (1 - m) + m·v with m = 0.5·v: a shallow dip, deepest at 0.5.
    const Case cases[] = { { 1.0f, 1.0f }, { 0.5f, 0.875f }, { 0.25f, 0.90625f } };

    // Velocity 0.5 gives m = 0.25 and 0.75 + 0.125 = 0.875. Velocity 0.25 gives m = 0.125 and
    // 0.875 + 0.03125 = 0.90625.
    for (const auto& c : cases)
    {
        VoiceRig rig;
        rig.voice.noteOn (69, c.velocity, false);
        const auto out = rig.render (24000);
        EXPECT_NEAR (out.getMagnitude (0, 4800, 19200), c.expectedGain, 0.01f) << c.velocity;
    }
}

TEST (MonoVoice, NoteOutOfSilenceFadesInOverThreeMilliseconds)
{
    VoiceRig rig;
    // Zero attack and decay leave the note fade as the only ramp.
    rig.parameters.set ("ampAttack", 0.0f);
    rig.parameters.set ("ampDecay", 0.0f);
    rig.voice.noteOn (81, 1.0f, false);
    const auto out = rig.render (1024);
    const auto* y = out.getReadPointer (0);
    const int latency = rig.voice.getLatencySamples();
    // 0.003 s at 48 kHz comes to 144 samples.
    const int fadeLength = (int) std::floor (0.003 * fs + 0.5);
    const auto smoothstep = [] (float w) { w = std::clamp (w, 0.0f, 1.0f); return w * w * (3.0f - 2.0f * w); };

    // The very first output sample must be exactly zero.
    EXPECT_EQ (y[0], 0.0f);

    // With an instant amp envelope the output stays inside the smoothstep of the fade (allowing
    // for the downsampler's smearing of a couple of samples), and reaches full level after it.
    for (int k = 0; k < latency + fadeLength; ++k)
        ASSERT_LE (std::abs (y[k]), smoothstep ((float) (k - latency + 3) / (float) fadeLength) + 0.03f) << k;

    // Just before the fade's midpoint, the smoothstep is near 0.5, so a peak above 0.3 shows the
    // fade is under way on time.
    EXPECT_GT (out.getMagnitude (0, latency + fadeLength / 2 - 60, 60), 0.3f);
    // After the 144 fade samples, the output must hold above 0.97 of full level.
    EXPECT_GT (out.getMagnitude (0, latency + fadeLength, 60), 0.97f);
}

TEST (MonoVoice, ReleaseEndsInExactSilenceAndStopsWriting)
{
    VoiceRig rig;
    rig.parameters.set ("ampRelease", 0.01f);
    rig.voice.noteOn (60, 1.0f, false);
    rig.render (4800);
    rig.voice.releaseAll();
    // releaseAll forgets the note at once, while the tail still sounds.
    EXPECT_EQ (rig.voice.currentNote, -1);

    const auto tail = rig.render (4800);
    EXPECT_GT (tail.getMagnitude (0, 0, 100), 0.1f);
    // With a 10 ms release, the second 50 ms of the tail must be exact zeros, not just small
    // values.
    EXPECT_EQ (tail.getMagnitude (0, 2400, 2400), 0.0f);
    EXPECT_TRUE (rig.voice.isSilent());

    // The marked buffer shows that a silent voice neither writes nor clears: every 0.25 must
    // survive render.
    juce::AudioBuffer<float> marked (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (marked.getWritePointer (c), 0.25f, 512);
    rig.voice.render (marked, 0, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (marked.getSample (c, i), 0.25f);
}

TEST (MonoVoice, PitchBendShiftsThePitch)
{
    struct Case { float semitones; };
    for (const auto c : { Case { -2.0f }, Case { 8191.0f / 4096.0f }, Case { 0.5f } })
    {
        VoiceRig rig;
        // Bend is set directly in semitones. 8191/4096 is about 1.99976, so that case expects
        // about 199.98 cents.
        rig.voice.pitchBendSemitones = c.semitones;
        rig.voice.noteOn (69, 1.0f, false);
        const auto out = rig.render (60000);
        const auto f = measureFrequency (out.getReadPointer (0), 12000, 48000, fs);
        EXPECT_NEAR (centsBetween (f, 440.0), 100.0 * c.semitones, 0.1) << c.semitones;
    }
}

TEST (MonoVoice, GlidesBetweenOverlappingNotesButNotOutOfSilence)
{
    VoiceRig rig;
    rig.parameters.set ("glideTime", 1.0f);
    // The first note comes out of silence, so between 0.05 and 0.2 s it must already sit within 1
    // cent of note 72.
    rig.voice.noteOn (72, 1.0f, false);
    auto out = rig.render (9600);
    EXPECT_NEAR (centsBetween (measureFrequency (out.getReadPointer (0), 2400, 7200, fs), noteFrequency (72)), 0.0, 1.0);

    // One-pole in note numbers: after t seconds the distance left is exp(-t / glideTime).
    rig.voice.noteOn (60, 1.0f, false);
    // At 0.25 s the distance left is 12·e^-0.25, about 9.35, so the expected note is about 69.35.
    // Each estimate uses a 20 ms window centred on its time.
    out = rig.render (48000);
    const auto window = 960;
    for (const auto seconds : { 0.25, 0.5, 0.75 })
    {
        const auto centre = (int) (seconds * fs);
        const auto f = measureFrequency (out.getReadPointer (0), centre - window / 2, window, fs);
        const auto expected = 60.0 + 12.0 * std::exp (-seconds);
        EXPECT_NEAR (69.0 + 12.0 * std::log2 (f / 440.0), expected, 0.05) << seconds;
    }
}

TEST (MonoVoice, GlideTimeZeroJumpsAndLongTimesGlideAsTwoSeconds)
{
    struct Case { float glide; double seconds; double expectedNote; };
    // Glide 5 and glide 2 expect the same pitch at 1 s, 12·e^-0.5 ≈ 7.28 above 60, so times above
    // 2 s behave as 2 s. Glide 0 must be on 60 by 50 ms.
    const Case cases[] = { { 0.0f, 0.05, 60.0 }, { 5.0f, 1.0, 60.0 + 12.0 * std::exp (-0.5) }, { 2.0f, 1.0, 60.0 + 12.0 * std::exp (-0.5) } };

    for (const auto& c : cases)
    {
        VoiceRig rig;
        rig.parameters.set ("glideTime", c.glide);
        rig.voice.noteOn (72, 1.0f, false);
        rig.render (4800);
        // This note is marked legato and overlaps the first, and the expectations still call for a
        // glide.
        rig.voice.noteOn (60, 1.0f, true);
        const auto out = rig.render ((int) (c.seconds * fs) + 960);
        // Frequency is taken over 960 samples centred on the checked time.
        const auto f = measureFrequency (out.getReadPointer (0), (int) (c.seconds * fs) - 480, 960, fs);
        EXPECT_NEAR (69.0 + 12.0 * std::log2 (f / 440.0), c.expectedNote, 0.05) << c.glide;
    }
}

TEST (MonoVoice, SyncedLfoFollowsTheTempoDivisionOfTheRateKnob)
{
    // At 120 BPM a beat lasts 0.5 s. So 1/1 spans four beats, 2 s; 1/8 is half a beat, 0.25 s; and
    // 1/32 is an eighth of a beat, 0.0625 s.
    struct Case { float rateKnob; float bpm; double expectedPeriod; };
    const Case cases[] = {
        { 0.05f, 120.0f, 2.0 },    // lowest knob: 1/1, four beats
        { 20.0f, 120.0f, 0.0625 }, // highest knob: 1/32
        { 1.0f, 120.0f, 0.25 },    // centre: 1/8
        { 0.05f, 0.0f, 2.0 },      // no tempo: 120 BPM
    };

    for (const auto& c : cases)
    {
        VoiceRig rig (fs, 48);
        rig.parameters.set ("lfo1Sync", 1.0f);
        rig.parameters.set ("lfo1Rate", c.rateKnob);
        rig.parameters.set ("lfo1Depth", 1.0f);
        // A bpm of 0 must fall back to 120 and give the same 2 s period as the first case.
        rig.voice.bpm = c.bpm;
        rig.prepare();
        rig.voice.noteOn (60, 1.0f, false);

        // One reading of the live LFO value per 48-sample block: a 1 kHz view of the LFO.
        std::vector<float> lfo;
        // 5000 readings cover 5 s, two and a half cycles of the slowest case.
        for (int block = 0; block < 5000; ++block)
        {
            rig.render (48);
            lfo.push_back (rig.voice.getLiveModulation().source (5));
        }

        const auto frequency = measureFrequency (lfo.data(), 0, (int) lfo.size(), 1000.0);
        EXPECT_NEAR (1.0 / frequency, c.expectedPeriod, c.expectedPeriod * 0.01) << c.rateKnob << " " << c.bpm;
    }
}

TEST (MonoVoice, WidthAndDetuneSpreadTheSecondOscillatorPair)
{
    struct Case { float width; float detuneMode; float detune; double leftCents; double rightCents; };
    // Converts an offset in Hz from 440 into cents: about 19.6 for +5 Hz and about -19.8 for -5
    // Hz.
    const auto cents = [] (double hz) { return centsBetween (440.0 + hz, 440.0); };
    // Width 0 puts the full detune on both sides, width 0.5 leaves the right side untuned, and
    // width 1 mirrors the detune on the right. Detune mode 1 reads osc2DetuneHz in Hz instead of
    // osc2Detune in cents.
    const Case cases[] = {
        { 0.0f, 0.0f, 10.0f, 10.0, 10.0 },
        { 0.5f, 0.0f, 10.0f, 10.0, 0.0 },
        { 1.0f, 0.0f, 10.0f, 10.0, -10.0 },
        { 0.5f, 1.0f, 5.0f, cents (5.0), 0.0 },
        { 1.0f, 1.0f, 5.0f, cents (5.0), cents (-5.0) },
    };

    for (const auto& c : cases)
    {
        VoiceRig rig;
        // Oscillator 1 sits at its floor, so only the detuned second oscillator is measured on
        // each side.
        rig.parameters.set ("osc1Level", -90.0f);
        rig.parameters.set ("osc2Level", 0.0f);
        rig.parameters.set ("monoLowEnabled", 0.0f);
        rig.parameters.set ("stereoWidth", c.width);
        rig.parameters.set ("detuneMode", c.detuneMode);
        rig.parameters.set (c.detuneMode > 0.5f ? "osc2DetuneHz" : "osc2Detune", c.detune);
        rig.voice.noteOn (69, 1.0f, false);
        const auto out = rig.render (60000);
        EXPECT_NEAR (centsBetween (measureFrequency (out.getReadPointer (0), 12000, 48000, fs), 440.0), c.leftCents, 0.1)
            << "width " << c.width << " mode " << c.detuneMode;
        EXPECT_NEAR (centsBetween (measureFrequency (out.getReadPointer (1), 12000, 48000, fs), 440.0), c.rightCents, 0.1)
            << "width " << c.width << " mode " << c.detuneMode;
    }
}

TEST (MonoVoice, SecondOscillatorStartsAtItsPhaseOffset)
{
    // Renders one oscillator alone and returns the phase of its 440 Hz component between 0.1 and
    // 0.2 s.
    const auto phaseOf = [] (bool secondOscillator, float offsetDegrees)
    {
        VoiceRig rig;
        rig.parameters.set ("osc1Level", secondOscillator ? -90.0f : 0.0f);
        rig.parameters.set ("osc2Level", secondOscillator ? 0.0f : -90.0f);
        rig.parameters.set ("osc2PhaseOffset", offsetDegrees);
        rig.voice.noteOn (69, 1.0f, false);
        const auto out = rig.render (9600);
        return std::arg (lantern::test::toneAmplitude (out.getReadPointer (0), 4800, 4800, 440.0, fs));
    };

    const auto reference = phaseOf (false, 0.0f);
    for (const auto offset : { 0.0f, 90.0f, -45.0f })
    {
        // remainder wraps the difference into -π..π, so a wrapped phase still compares correctly.
        // The tolerance is 0.5 degrees.
        const auto difference = std::remainder (phaseOf (true, offset) - reference, 2.0 * juce::MathConstants<double>::pi);
        EXPECT_NEAR (juce::radiansToDegrees (difference), offset, 0.5) << offset;
    }
}

TEST (MonoVoice, ReportsTheOversamplerLatency)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        VoiceRig rig (rate);
        // The latency must be 3 samples at each of these rates.
        EXPECT_EQ (rig.voice.getLatencySamples(), 3) << rate;
    }
}

TEST (MonoVoice, LongHostBlocksAreRenderedInChunks)
{
    VoiceRig small (fs, 256);
    VoiceRig large (fs, 1000);
    // With a 256-sample block, the chunk length matches the block size.
    EXPECT_EQ (small.voice.getChunkLength(), 256);

    juce::AudioBuffer<float> a (2, 1000), b (2, 1000);
    a.clear();
    b.clear();
    small.voice.noteOn (57, 0.8f, false);
    large.voice.noteOn (57, 0.8f, false);

    {
        // The guard counts heap allocations during both 1000-sample renders, and there must be
        // none, even for the rig prepared for 256-sample blocks.
        const lantern::test::AllocationGuard guard;
        small.voice.render (a, 0, 1000);
        large.voice.render (b, 0, 1000);
        EXPECT_EQ (guard.allocations(), 0u);
    }

    // Rendering in 256-sample chunks must match the one-piece render bit for bit.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;

    VoiceRig tiny (fs, 16);
    // A 16-sample block still gets 64-sample chunks.
    EXPECT_EQ (tiny.voice.getChunkLength(), 64);
}

TEST (MonoVoice, RendersDefaultsWithoutAnyParameters)
{
    // With no parameters and no prepare call, render must leave the cleared buffer at zero.
    lantern::dsp::MonoVoice voice (nullptr);
    juce::AudioBuffer<float> out (2, 512);
    out.clear();
    voice.render (out, 0, 512);
    EXPECT_EQ (out.getMagnitude (0, 0, 512), 0.0f);

    voice.prepare (fs, 512);
    voice.reset();
    voice.noteOn (69, 1.0f, false);
    // Eight blocks of 512 samples, about 85 ms, let the note rise. Only the last block is checked.
    for (int block = 0; block < 8; ++block)
    {
        out.clear();
        voice.render (out, 0, 512);
    }
    EXPECT_GT (out.getMagnitude (0, 0, 512), 0.1f);
    EXPECT_TRUE (allFinite (out));
}

TEST (MonoVoice, ResetSilencesAndForgetsTheNote)
{
    VoiceRig rig;
    rig.voice.noteOn (60, 1.0f, false);
    rig.render (2048);
    rig.voice.reset();
    EXPECT_EQ (rig.voice.currentNote, -1);
    EXPECT_TRUE (rig.voice.isSilent());
    // After reset the next render is exact silence, with no tail left over.
    EXPECT_EQ (rig.render (512).getMagnitude (0, 0, 512), 0.0f);
}

TEST (MonoVoice, RunawayFeedbackLoopRecoversInsteadOfLatchingOnNonFiniteValues)
{
    // Feedback 1 with 0 dB drive and 24 dB of make-up: a loop gain of about 5.5 per 2x sample.
    VoiceRig rig;
    rig.parameters.set ("feedbackAmount", 1.0f);
    rig.parameters.set ("driveGain", 24.0f);
    rig.voice.noteOn (45, 1.0f, false);
    const auto out = rig.render (9600);
    // Only finiteness is checked while the loop runs away. The level is not bounded here.
    EXPECT_TRUE (allFinite (out));

    // Once the loop is tamed the voice plays again, when the DC blockers have taken away the
    // offset the loop held at its bent tap's ceiling.
    rig.parameters.set ("feedbackAmount", 0.0f);
    rig.parameters.set ("driveGain", 0.0f);
    // Half a second is rendered and discarded before the 0.1 s that is checked.
    rig.render (24000);
    const auto after = rig.render (4800);
    EXPECT_TRUE (allFinite (after));
    // A peak of 1.0 within 5% matches the default patch's full-scale level.
    EXPECT_NEAR (after.getMagnitude (0, 0, 4800), 1.0f, 0.05f);
}

TEST (MonoVoice, StaysFiniteAtOddSampleRates)
{
    // Zero and negative rates are included, and they must still give finite output.
    for (const auto rate : { 0.0, -44100.0, 8000.0, 22050.0, 192000.0 })
    {
        VoiceRig rig (rate, 333);
        rig.parameters.set ("feedbackAmount", 0.7f);
        rig.parameters.set ("osc1DcwDepth", 1.0f);
        rig.parameters.set ("glideTime", 0.3f);
        // A jump from note 100 to 30 with glide on, plus feedback and full DCW depth, tests pitch
        // tracking and the loop at each rate.
        rig.voice.noteOn (100, 1.0f, false);
        rig.voice.noteOn (30, 1.0f, true);
        EXPECT_TRUE (allFinite (rig.render (4000))) << rate;
    }
}

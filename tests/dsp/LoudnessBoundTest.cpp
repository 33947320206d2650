#include "support/ProcessorHarness.h"

#include "dsp/PostEq.h"

#include <cmath>

using lantern::test::ProcessorHarness;

namespace
{
float dB (float gain) { return 20.0f * std::log10 (gain); }

// The peak of both channels over seconds of a note held from the first block; not finite counts
// as infinitely loud.
float heldNotePeak (ProcessorHarness& host, double seconds, int blockSize = 512, int note = 57)
{
    host.setParameter ("limiterEnable", 0.0f);
    host.processor.queueNoteOn (note, 1.0f);
    float peak = 0.0f;
    for (int done = 0; done < (int) (48000.0 * seconds); done += blockSize)
    {
        const auto& out = host.process (blockSize);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = out.getSample (ch, i);
                peak = std::max (peak, std::isfinite (x) ? std::abs (x) : INFINITY);
            }
    }
    return peak;
}
} // namespace

// Routes to the output add 24 dB each at full depth, but together they may lift the voice no
// further than the output parameter's maximum of +6 dB, as the level destinations are capped.
TEST (LoudnessBound, RoutesToTheOutputStopAtTheOutputParametersMaximum)
{
    struct Case { int source; const char* name; int targets; };
    const Case cases[] = { { 9, "amp env", 1 }, { 6, "dcw env osc 1", 1 }, { 8, "filter env", 1 }, { 9, "amp env", 8 } };

    ProcessorHarness plain;
    const auto unrouted = heldNotePeak (plain, 0.5);

    for (const auto& c : cases)
    {
        ProcessorHarness host;
        host.setParameter ("mod2Source", (float) c.source);
        for (int k = 1; k <= c.targets; ++k)
        {
            host.setParameter ("mod2Target" + juce::String (k) + "Dest", 19.0f);
            host.setParameter ("mod2Target" + juce::String (k) + "Depth", 1.0f);
        }
        host.setParameter ("osc1DcwSustain", 1.0f);
        host.setParameter ("filterSustain", 1.0f);

        // Sustains at 1 hold each source at its full value.
        const auto lift = dB (heldNotePeak (host, 0.5)) - dB (unrouted);
        EXPECT_LE (lift, 6.05f) << c.name << ", " << c.targets << " targets";
        EXPECT_GE (lift, 5.5f) << c.name << ", " << c.targets << " targets";
    }
}

// A second oscillator detuned, beaten or mirrored below 0 Hz stands still instead of running its
// phase backwards out of its cycle, where the resonant shapes' windows grow without bound.
TEST (LoudnessBound, SecondOscillatorBelowZeroHertzStaysAtItsLevel)
{
    struct Case { int detuneMode; float detune; float beat; float width; int wave; const char* name; };
    const Case cases[] = {
        { 0, -100.0f, 20.0f, 1.0f, 9, "respulse mirrored with its beat" }, { 0, -100.0f, 20.0f, 1.0f, 6, "restriangle mirrored with its beat" },
        { 1, -20.0f, 0.0f, 0.0f, 9, "respulse detuned by -20 Hz" },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness host;
        host.setParameter ("detuneMode", (float) c.detuneMode);
        host.setParameter (c.detuneMode == 0 ? "osc2Detune" : "osc2DetuneHz", c.detune);
        host.setParameter ("reeseBeat", c.beat);
        host.setParameter ("stereoWidth", c.width);
        host.setParameter ("osc1Level", -90.0f);
        host.setParameter ("osc2Level", 0.0f);
        host.setParameter ("osc2Wave", (float) c.wave);
        host.setParameter ("osc2DcwDepth", 1.0f);
        host.setParameter ("octave", 0.0f);

        // Note 24 two octaves down plays at 8.2 Hz, below the 20 Hz pushed off it. A resonant shape
        // at full DCW peaks somewhat above full scale, about 0.5 at the -6 dB output gain, and a
        // side standing still leaves a step that the DC blockers take away: together within
        // +3.5 dBFS, where a phase running backwards grew to +19 to +27 dBFS within the second.
        const auto peak = heldNotePeak (host, 1.0, 512, 24);
        EXPECT_LE (peak, 1.5f) << c.name;
    }
}

// A notch retuned far down under a bright signal rang at +37 dB when its biquad kept the old
// outputs; its state is carried over as that of the same response, so the output stays near the
// input's level however far the notch jumps, and at any depth.
TEST (LoudnessBound, RetunedNotchDoesNotRing)
{
    struct Case { float fromHz, toHz, depthFrom, depthTo, toneHz; };
    const Case cases[] = {
        { 12000.0f, 50.0f, 1.0f, 1.0f, 10000.0f }, { 8000.0f, 50.0f, 1.0f, 1.0f, 10000.0f }, { 3000.0f, 50.0f, 1.0f, 1.0f, 5000.0f },
        { 50.0f, 12000.0f, 1.0f, 1.0f, 100.0f },   { 8000.0f, 60.0f, 0.3f, 1.0f, 9000.0f },   { 8000.0f, 60.0f, 1.0f, 0.01f, 9000.0f },
        { 8000.0f, 60.0f, 0.0f, 1.0f, 9000.0f },
    };

    for (const auto& c : cases)
    {
        lantern::dsp::PostEq eq;
        eq.prepare (48000.0);
        eq.setEnabled (true);
        eq.setNotchDepth (c.depthFrom);
        eq.setNotchFrequency (c.fromHz);

        float peak = 0.0f;
        for (int n = 0; n < 48000; ++n)
        {
            if (n == 24000)
            {
                eq.setNotchFrequency (c.toHz);
                eq.setNotchDepth (c.depthTo);
            }
            const auto y = eq.process (std::sin (6.2831853f * c.toneHz * (float) n / 48000.0f));
            if (n >= 24000)
                peak = std::max (peak, std::abs (y));
        }
        // The full-scale tone plus the settling of the carried state (its integrators hold up to
        // about twice the signal), well short of the +37 dB ring.
        EXPECT_LE (peak, 3.0f) << c.fromHz << " Hz to " << c.toHz << " Hz, depth " << c.depthFrom << " to " << c.depthTo
                               << ", under " << c.toneHz << " Hz";
    }
}


namespace
{
// The note generators would replace the held note with patterns and arpeggios, one of them drawn
// from an unseeded generator; the limiter stays off so that nothing hides a level; the drive's
// make-up is held at 0 dB (see below).
bool isAutomated (const juce::String& id)
{
    for (const auto* stem : { "key", "perform", "holdRelease", "seq", "pattern", "arp", "limiter", "driveGain", "driveAutoMakeup" })
        if (id.startsWith (stem))
            return false;
    return true;
}
} // namespace

// Every other parameter set at random, all at once, every 256 samples (every block for longer
// blocks) while one note is held, at host block sizes from 1 to 4096.
//
// The loudest level these parameters allow is +24 dBFS: the sources at their maxima reach +12 dB
// over full scale (the two oscillators at their +6 dB maximum level, in phase), and the output
// routes and the output gain each lift that by at most +6 dB. With the make-up at 0 dB the drive,
// filter, feedback and effects shape that level rather than add to it: the drive shapes pass at
// most their input, the feedback loop stays below unity gain, and a resonant peak or the tilt's
// shelf lifts one band of the sum, not all of it. The make-up is held there because with up to
// 24 dB of it (and the auto make-up's 13 dB on top) a fed-back loop may have a gain above one and
// grow until the voice's runaway guard, whatever the automation does.
TEST (LoudnessBound, RandomAutomationOfEveryParameterStaysWithinTheLoudestLevelTheParametersAllow)
{
    const auto loudestAllowed = std::pow (10.0f, 24.0f / 20.0f);

    for (int seed = 1; seed <= 4; ++seed)
        for (const auto blockSize : { 1, 17, 64, 512, 4096 })
        {
            ProcessorHarness host (48000.0, blockSize);
            host.setParameter ("limiterEnable", 0.0f);
            juce::Random random (seed);
            const auto& parameters = host.processor.getParameters();
            const auto automate = [&]
            {
                for (auto* parameter : parameters)
                    if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter); p != nullptr && isAutomated (p->getParameterID()))
                        p->setValueNotifyingHost (random.nextFloat());
            };

            automate();
            host.processor.queueNoteOn (45, 1.0f);
            const auto interval = std::max (blockSize, 256);
            float peak = 0.0f;
            for (int done = 0, sinceChange = 0; done < 2 * 48000; done += blockSize, sinceChange += blockSize)
            {
                if (sinceChange >= interval)
                {
                    automate();
                    sinceChange = 0;
                }
                const auto& out = host.process (blockSize);
                for (int ch = 0; ch < out.getNumChannels(); ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto x = out.getSample (ch, i);
                        peak = std::max (peak, std::isfinite (x) ? std::abs (x) : INFINITY);
                    }
            }

            EXPECT_LE (peak, loudestAllowed) << "seed " << seed << ", blocks of " << blockSize << ": " << dB (peak) << " dBFS";
        }
}

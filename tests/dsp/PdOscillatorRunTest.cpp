#include "dsp/PdOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace lantern::dsp;

namespace
{
bool runSameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

std::string describe (const PdOscillator& o)
{
    return "phase " + std::to_string (o.phase) + " wrapped " + std::to_string (o.wrapped) + " dcw "
         + std::to_string (o.currentDcw()) + " fade " + std::to_string (o.fadeRemaining);
}

// Everything a later tick, advance or sync partner reads.
bool sameState (const PdOscillator& a, const PdOscillator& b)
{
    return runSameBits (a.phase, b.phase) && a.wrapped == b.wrapped && runSameBits (a.wrapFraction, b.wrapFraction)
        && runSameBits (a.phaseIncrement, b.phaseIncrement) && runSameBits (a.currentDcw(), b.currentDcw())
        && runSameBits (a.dcwEnvelope.getLevel(), b.dcwEnvelope.getLevel()) && a.dcwEnvelope.isSteady() == b.dcwEnvelope.isSteady()
        && runSameBits (a.pendingBlep, b.pendingBlep) && a.fadeRemaining == b.fadeRemaining && runSameBits (a.oldPhase, b.oldPhase);
}
struct Shape
{
    int waveform;
    float morph, pulseWidth;
};

// Every waveform, with and without morph and pulse-width warp.
std::vector<Shape> everyShape()
{
    std::vector<Shape> shapes;
    for (int w = 0; w < numWaveforms; ++w)
        for (const auto morph : { 0.0f, 0.4f })
            for (const auto pulseWidth : { 0.5f, 0.3f })
                shapes.push_back ({ w, morph, pulseWidth });
    return shapes;
}
} // namespace

// A run of ticks or advances must give and leave what the same number of single calls give and
// leave, bit for bit, whichever path it takes: runs of every length from one sample to more than
// the four lanes hold, across wraps, through the envelope's attack, decay, sustain, release and
// idle, a fading phase reset, a sync partner that wrapped, and settings that change between runs.
// Now and then both sides advance instead (the run side with advanceRun) or tick one by one, so
// that runs start from what the other calls leave and the other calls from what runs leave.
TEST (PdOscillatorRun, RunsMatchSingleCallsBitForBit)
{
    const auto cases = everyShape();

    constexpr double rate = 88200.0;
    constexpr int runLengths[] = { 1, 3, 4, 8, 13 };
    constexpr int length = 6400;

    for (const auto& c : cases)
    {
        // The partner both sync to ticks between runs, so that some runs start with it wrapped.
        PdOscillator source, run, ticked;
        source.prepare (rate);
        source.setWaveform (0);
        source.frequency = 730.0f;

        for (auto* o : { &run, &ticked })
        {
            o->prepare (rate);
            o->setWaveform (c.waveform);
            o->morph = c.morph;
            o->pulseWidth = c.pulseWidth;
            o->dcwDepth = 0.8f;
            o->syncSource = &source;
            o->dcwEnvelope.setParameters ({ 0.002f, 0.005f, 0.6f, 0.005f });
            o->dcwEnvelope.noteOn();
        }

        bool resetOnce = false, releasedOnce = false, retriggered = false, resetTwice = false;
        float got[16], expected[16];

        for (int r = 0, t = 0; t < length; ++r)
        {
            const auto count = runLengths[r % 5];

            for (auto* o : { &run, &ticked })
            {
                // Up to 3000 samples a low note whose DCW stays whole, later one high enough to
                // limit it; a long stretch wraps every 200 samples, the high one every 30.
                o->frequency = t < 5600 ? 440.0f + 13.0f * (float) (r % 7) : 2900.0f;
                o->dcwDepth = (r / 40) % 2 == 0 ? 0.8f : 0.55f;
                o->syncEnabled = t >= 3800 && t < 4400;
                if (t >= 5000)
                    o->setWaveform ((c.waveform + 4) % numWaveforms);
            }

            if (t >= 1500 && ! resetOnce)
            {
                run.restartPhase (0.0f);
                ticked.restartPhase (0.0f);
                resetOnce = true;
            }
            if (t >= 2500 && ! releasedOnce)
            {
                run.dcwEnvelope.noteOff();
                ticked.dcwEnvelope.noteOff();
                releasedOnce = true;
            }
            if (t >= 3200 && ! retriggered)
            {
                // No decay: the attack jumps to the sustain level as it ends.
                for (auto* o : { &run, &ticked })
                {
                    o->dcwEnvelope.setParameters ({ 0.002f, 0.0f, 0.5f, 0.005f });
                    o->dcwEnvelope.noteOn();
                }
                retriggered = true;
            }
            if (t >= 4500 && ! resetTwice)
            {
                run.restartPhase (0.37f);
                ticked.restartPhase (0.37f);
                resetTwice = true;
            }

            const auto heard = r % 11 < 8;
            const auto singly = r % 13 == 5;

            if (! heard)
            {
                if (singly)
                    for (int i = 0; i < count; ++i)
                        run.advance();
                else
                    run.advanceRun (count);

                for (int i = 0; i < count; ++i)
                    ticked.advance();
            }
            else
            {
                if (singly)
                    for (int i = 0; i < count; ++i)
                        got[i] = run.tick();
                else
                    run.tickRun (got, count);

                for (int i = 0; i < count; ++i)
                    expected[i] = ticked.tick();

                for (int i = 0; i < count; ++i)
                    ASSERT_TRUE (runSameBits (got[i], expected[i]))
                        << "waveform " << c.waveform << " morph " << c.morph << " width " << c.pulseWidth << " sample "
                        << t + i << " of a run of " << count << ": " << got[i] << " vs " << expected[i];
            }

            ASSERT_TRUE (sameState (run, ticked))
                << "waveform " << c.waveform << " morph " << c.morph << " width " << c.pulseWidth << " after sample "
                << t + count << (heard ? " (ticks)" : " (advances)") << ": " << describe (run) << " vs " << describe (ticked);

            source.tick();
            t += count;
        }
    }
}

// A run that starts on or just before the sample where the DCW envelope turns (attack into decay,
// attack straight to the sustain level, release into idle) must still give what single calls give:
// which path it takes depends on the envelope at its first sample.
TEST (PdOscillatorRun, RunsStartingAroundAnEnvelopeTurnMatchSingleCalls)
{
    struct Case
    {
        const char* turn;
        Envelope::Parameters envelope;
        int turnAt;   // samples after the note on (or off) where the turn falls
        bool release;
    };

    // 0.1 ms at 88.2 kHz is 8.82 samples: the attack ends in its ninth sample, the release too.
    const Case cases[] = {
        { "attack into decay", { 0.0001f, 0.005f, 0.6f, 0.005f }, 9, false },
        { "attack to the sustain level", { 0.0001f, 0.0f, 0.5f, 0.005f }, 9, false },
        { "release into idle", { 0.0001f, 0.0f, 0.5f, 0.0001f }, 9, true },
    };

    for (const auto& c : cases)
        for (const auto heard : { true, false })
            for (const auto count : { 1, 3, 8, 13 })
                for (int start = 0; start <= c.turnAt + 2; ++start)
                {
                    PdOscillator run, ticked;
                    for (auto* o : { &run, &ticked })
                    {
                        o->prepare (88200.0);
                        o->setWaveform (5);
                        o->frequency = 300.0f;
                        o->dcwEnvelope.setParameters (c.envelope);
                        o->dcwEnvelope.noteOn();
                        if (c.release)
                        {
                            for (int i = 0; i < 200; ++i)
                                o->tick();
                            o->dcwEnvelope.noteOff();
                        }
                        for (int i = 0; i < start; ++i)
                            o->tick();
                    }

                    float got[16] = {}, expected[16] = {};
                    if (heard)
                    {
                        run.tickRun (got, count);
                        for (int i = 0; i < count; ++i)
                            expected[i] = ticked.tick();
                    }
                    else
                    {
                        run.advanceRun (count);
                        for (int i = 0; i < count; ++i)
                            ticked.advance();
                    }

                    ASSERT_TRUE (sameState (run, ticked)) << c.turn << " from sample " << start << ", run of " << count;

                    // The samples after the run show what it left behind.
                    for (int i = count; i < count + 2; ++i)
                    {
                        got[i] = run.tick();
                        expected[i] = ticked.tick();
                    }

                    for (int i = 0; i < count + 2; ++i)
                        ASSERT_TRUE (runSameBits (got[i], expected[i]))
                            << c.turn << (heard ? ", ticks" : ", advances") << " from sample " << start << ", run of "
                            << count << ", sample " << i << ": " << got[i] << " vs " << expected[i];
                }
}

// A run whose settings move from one pair of samples to the next (frequency, DCW depth, morph and
// pulse width, as the voice ramps them) must give and leave what ticking sample by sample with the
// same settings gives and leaves, bit for bit: every waveform, with and without morph and warp
// (some pairs at a width of one half or a morph of zero between moving ones), through the DCW
// envelope's attack, decay, sustain, release and idle, a high note whose increment limits the DCW
// amount, a fading phase reset that starts a run, and runs that fill the lanes, leave some over
// or end on an odd sample. Now and then a run advances instead, as an oscillator nobody hears.
TEST (PdOscillatorRun, MovingRunsMatchSingleTicksBitForBit)
{
    const auto cases = everyShape();

    constexpr double rate = 88200.0;
    constexpr int runLengths[] = { 8, 2, 7, 4, 13, 6, 1, 16 };
    constexpr int length = 7000;

    for (const auto& c : cases)
    {
        PdOscillator run, ticked;
        for (auto* o : { &run, &ticked })
        {
            o->prepare (rate);
            o->setWaveform (c.waveform);
            o->dcwEnvelope.setParameters ({ 0.002f, 0.005f, 0.6f, 0.005f });
            o->dcwEnvelope.noteOn();
        }

        for (int r = 0, t = 0; t < length; ++r)
        {
            const auto count = runLengths[r % 8];
            const auto pairs = (count + 1) / 2;

            // Each pair's settings; every third pair plain (no warp, no morph) among moving ones.
            float frequency[8], depth[8], morph[8], width[8];
            for (int k = 0; k < pairs; ++k)
            {
                const auto n = t / 2 + k;
                const auto plain = n % 3 == 1;
                frequency[k] = (t < 5000 ? 310.0f : 2900.0f) + 0.37f * (float) (n % 97);
                depth[k] = 0.5f + 0.4f * std::sin (0.01f * (float) n);
                morph[k] = plain ? 0.0f : c.morph * (0.5f + 0.5f * std::sin (0.013f * (float) n));
                width[k] = plain ? 0.5f : c.pulseWidth + 0.1f * std::sin (0.007f * (float) n);
            }
            const PdOscillator::MovingSettings settings { frequency, depth, morph, width };

            if (r == 150)
                for (auto* o : { &run, &ticked })
                    o->restartPhase (0.2f);
            if (r == 400)
                for (auto* o : { &run, &ticked })
                    o->dcwEnvelope.noteOff();
            if (r == 700)
                for (auto* o : { &run, &ticked })
                    o->dcwEnvelope.noteOn();

            const auto take = [&] (PdOscillator& o, int i)
            {
                o.frequency = frequency[i / 2];
                o.dcwDepth = depth[i / 2];
                o.morph = morph[i / 2];
                o.pulseWidth = width[i / 2];
            };

            if (r % 9 == 4)
            {
                run.advanceMovingRun (count, settings);
                for (int i = 0; i < count; ++i)
                {
                    take (ticked, i);
                    ticked.advance();
                }
            }
            else
            {
                float got[16], expected[16];
                run.tickMovingRun (got, count, settings);
                for (int i = 0; i < count; ++i)
                {
                    take (ticked, i);
                    expected[i] = ticked.tick();
                }

                for (int i = 0; i < count; ++i)
                    ASSERT_TRUE (runSameBits (got[i], expected[i]))
                        << "waveform " << c.waveform << " morph " << c.morph << " width " << c.pulseWidth << " sample "
                        << t + i << " of a run of " << count << ": " << got[i] << " vs " << expected[i];
            }

            ASSERT_TRUE (sameState (run, ticked) && runSameBits (run.frequency, ticked.frequency) && runSameBits (run.morph, ticked.morph)
                         && runSameBits (run.pulseWidth, ticked.pulseWidth) && runSameBits (run.dcwDepth, ticked.dcwDepth))
                << "waveform " << c.waveform << " morph " << c.morph << " width " << c.pulseWidth << " after sample "
                << t + count << ": " << describe (run) << " vs " << describe (ticked);
            t += count;
        }
    }
}

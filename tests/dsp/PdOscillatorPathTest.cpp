#include "dsp/PdOscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace lantern::dsp;

namespace
{
// One tick written plainly from the public pieces (morphSample, the envelope, the BLEP residual),
// without anything kept between samples; dcw is the effective DCW amount, carried from sample to
// sample. The oscillator keeps worked-out constants from sample to sample, takes a shorter path
// when nothing happens and, when advanced unheard, defers what only a later sample needs; it must
// still give the same bits.
float plainTick (PdOscillator& o, float& dcw)
{
    o.phaseIncrement = o.frequency * o.inverseSampleRate;
    const WaveSettings settings { o.waveform, o.gain, o.pulseWidth, o.morph };

    auto synced = false;
    auto step = 0.0f;
    if (o.syncEnabled && o.syncSource != nullptr && o.syncSource->wrapped)
    {
        const auto c = std::clamp (o.syncSource->wrapFraction, 0.0f, 1.0f);
        const auto before = o.morphSample (o.phase, dcw, settings, true);
        o.phase = (1.0f - c) * o.phaseIncrement;
        if (o.phase >= 1.0f)
            o.phase -= 1.0f;
        step = o.morphSample (o.phase, dcw, settings, true) - before;
        synced = true;
    }

    const auto envelopeDcw = std::clamp (o.dcwEnvelope.getNextSample() * o.dcwDepth, 0.0f, 1.0f);
    dcw = std::min (std::clamp (1.0f - 60.0f * o.phaseIncrement, 0.0f, 1.0f), envelopeDcw);
    auto y = o.morphSample (o.phase, dcw, settings, true);

    if (synced && std::abs (step) > 1.0e-9f)
    {
        y += polyBlepResidual (o.phase, o.phaseIncrement) * step;
        o.pendingBlep = -step;
    }
    else if (o.pendingBlep != 0.0f)
    {
        y += polyBlepResidual (o.phase + 1.0f - o.phaseIncrement, o.phaseIncrement) * o.pendingBlep;
        o.pendingBlep = 0.0f;
    }

    if (o.fadeRemaining > 0)
    {
        const auto old = o.morphSample (o.oldPhase, o.oldDcw, o.oldSettings, false);
        const auto r = 1.0f - (float) o.fadeRemaining / (float) o.fadeLength;
        const auto s = (3.0f - 2.0f * r) * r * r;
        y = (1.0f - s) * old + s * y;
        o.oldPhase += o.oldPhaseIncrement;
        if (o.oldPhase >= 1.0f)
            o.oldPhase -= std::floor (o.oldPhase);
        --o.fadeRemaining;
    }

    o.phase += o.phaseIncrement;
    o.wrapped = o.phase >= 1.0f;
    o.wrapFraction = o.wrapped && o.phaseIncrement > 0.0f ? std::clamp (1.0f - (o.phase - 1.0f) / o.phaseIncrement, 0.0f, 1.0f) : 0.0f;
    if (o.wrapped)
        o.phase -= std::floor (o.phase);
    return y;
}

// A phase reset: the old copy keeps the settings and the DCW amount of the last sample.
void plainRestart (PdOscillator& o, float dcw, float newPhase)
{
    o.oldPhase = o.phase;
    o.oldDcw = dcw;
    o.oldPhaseIncrement = o.phaseIncrement;
    o.oldSettings = { o.waveform, o.gain, o.pulseWidth, o.morph };
    o.fadeRemaining = o.fadeLength;
    o.phase = newPhase;
}

bool pathSameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Two oscillators as the voice holds them: the second synced to the first, both with their own
// DCW envelope, settings moving every sample and now and then a waveform change or a phase reset.
struct Pair
{
    PdOscillator first, second;
    float dcw[2] = {};   // the plain pair's DCW amounts

    explicit Pair (double rate)
    {
        for (auto* o : { &first, &second })
        {
            o->prepare (rate);
            o->dcwEnvelope.setParameters ({ 0.002f, 0.01f, 0.4f, 0.005f });
            o->dcwEnvelope.noteOn();
        }
        second.syncSource = &first;
        second.syncEnabled = true;
    }
};
} // namespace

TEST (PdOscillatorPath, TicksMatchThePlainFormulasThroughEveryEvent)
{
    struct Case
    {
        int firstWave, secondWave;
        float morph, pulseWidth;
        bool depthSweeps;   // a DCW depth that moves every sample, as modulation makes it
        float secondHz;     // from about 1 kHz the increment limits the DCW amount
    };

    const Case cases[] = {
        { 0, 0, 0.0f, 0.5f, false, 231.0f },  { 5, 9, 0.4f, 0.3f, true, 231.0f },  { 1, 2, 0.7f, 0.5f, true, 231.0f },
        { 3, 4, 0.2f, 0.8f, false, 231.0f },  { 6, 7, 0.5f, 0.5f, true, 231.0f },  { 7, 8, 1.0f, 0.25f, true, 231.0f },
        { 8, 9, 0.3f, 0.6f, false, 231.0f },  { 9, 0, 0.4f, 0.5f, true, 231.0f },  { 2, 1, 0.0f, 0.95f, true, 231.0f },
        { 0, 5, 0.0f, 0.5f, false, 1000.0f }, { 5, 3, 0.4f, 0.3f, true, 1000.0f },
    };

    constexpr int length = 6000;

    for (const auto& c : cases)
    {
        Pair fast (88200.0), plain (88200.0);

        for (int n = 0; n < length; ++n)
        {
            // Settings move the way the voice moves them, identically for both pairs.
            for (auto* pair : { &fast, &plain })
            {
                const auto waveChange = n >= length / 2;
                pair->first.setWaveform (waveChange ? (c.firstWave + 3) % numWaveforms : c.firstWave);
                pair->second.setWaveform (c.secondWave);
                pair->first.frequency = 97.0f + 0.01f * (float) (n % 500);
                pair->second.frequency = c.secondHz + 0.7f * (float) (n % 700);
                for (auto* o : { &pair->first, &pair->second })
                {
                    o->morph = n % 700 < 350 ? c.morph : 0.0f;
                    o->pulseWidth = n % 1100 < 600 ? c.pulseWidth : 0.5f;
                    o->dcwDepth = c.depthSweeps ? 0.5f + 0.4f * std::sin (0.003f * (float) (n / 2)) : 0.8f;
                }

                if (n == 1500 || n == 2649 || n == 4200)
                {
                    if (pair == &fast)
                    {
                        pair->first.restartPhase (0.0f);
                        pair->second.restartPhase (0.25f);
                    }
                    else
                    {
                        plainRestart (pair->first, pair->dcw[0], 0.0f);
                        plainRestart (pair->second, pair->dcw[1], 0.25f);
                    }
                }
                if (n == 2500)
                    for (auto* o : { &pair->first, &pair->second })
                        o->dcwEnvelope.noteOff();
                if (n == 3000)
                    for (auto* o : { &pair->first, &pair->second })
                        o->dcwEnvelope.noteOn();
            }

            // Stretches in which nobody hears an oscillator only advance it (the second one also
            // every third sample, so that syncs and resets meet ticks right after an advance); the
            // plain pair ticks on and drops those samples.
            const bool heard[2] = { n % 900 < 800, n % 900 < 800 && n % 3 != 2 };
            float got[2] = {}, expected[2] = {};
            for (int k = 0; k < 2; ++k)
            {
                auto& f = k == 0 ? fast.first : fast.second;
                auto& o = k == 0 ? plain.first : plain.second;
                if (heard[k])
                    got[k] = f.tick();
                else
                    f.advance();

                const auto y = plainTick (o, plain.dcw[k]);
                expected[k] = heard[k] ? y : 0.0f;
                if (! heard[k])
                    o.pendingBlep = 0.0f;   // a step nobody heard needs no correction afterwards
            }

            for (int k = 0; k < 2; ++k)
                ASSERT_TRUE (pathSameBits (got[k], expected[k]))
                    << "waves " << c.firstWave << "/" << c.secondWave << " sample " << n << " oscillator " << k
                    << ": " << got[k] << " vs " << expected[k];

            for (int k = 0; k < 2; ++k)
            {
                const auto& f = k == 0 ? fast.first : fast.second;
                const auto& o = k == 0 ? plain.first : plain.second;
                ASSERT_TRUE (pathSameBits (f.phase, o.phase) && f.wrapped == o.wrapped && pathSameBits (f.wrapFraction, o.wrapFraction))
                    << "sample " << n << " oscillator " << k;
                ASSERT_TRUE (pathSameBits (f.currentDcw(), plain.dcw[k])) << "sample " << n << " oscillator " << k;
            }
        }
    }
}

// The voice ticks the two oscillators of a stereo pair together; they must give what ticking them
// one after the other gives, bit for bit, whether they share the fast path or not.
TEST (PdOscillatorPath, APairTickedTogetherMatchesTwoSeparateTicks)
{
    struct Case
    {
        int wave;
        float leftMorph, rightMorph, pulseWidth;
    };

    const Case cases[] = {
        { 0, 0.0f, 0.0f, 0.5f }, { 1, 0.4f, 0.4f, 0.3f }, { 2, 0.0f, 0.7f, 0.5f }, { 3, 0.5f, 0.5f, 0.8f },
        { 4, 0.2f, 0.2f, 0.5f }, { 5, 0.4f, 0.4f, 0.3f }, { 6, 0.0f, 0.0f, 0.6f }, { 7, 0.6f, 0.6f, 0.5f },
        { 7, 0.0f, 0.0f, 0.4f }, { 8, 0.3f, 0.3f, 0.3f }, { 9, 0.4f, 0.4f, 0.5f }, { 9, 0.0f, 0.0f, 0.7f },
    };

    constexpr int length = 5000;

    for (const auto& c : cases)
    {
        // A partner pair the right and left ones sync to, as the other oscillator pair of the voice.
        PdOscillator partner[2], together[2], apart[2];
        for (auto* pair : { &together, &apart })
            for (int k = 0; k < 2; ++k)
            {
                auto& o = (*pair)[k];
                o.prepare (88200.0);
                o.dcwEnvelope.setParameters ({ 0.002f, 0.01f, 0.4f, 0.005f });
                o.dcwEnvelope.noteOn();
                o.syncSource = &partner[k];
            }

        for (auto& p : partner)
            p.prepare (88200.0);

        for (int n = 0; n < length; ++n)
        {
            partner[0].frequency = 310.0f;
            partner[1].frequency = 317.0f;
            partner[0].tick();
            partner[1].tick();

            for (auto* pair : { &together, &apart })
            {
                auto& [left, right] = *pair;
                for (auto* o : { &left, &right })
                {
                    // Now and then the two disagree on the waveform, so that each takes its own path.
                    o->setWaveform (o == &right && n % 1000 >= 900 ? (c.wave + 1) % numWaveforms : c.wave);
                    o->pulseWidth = n % 1100 < 600 ? c.pulseWidth : 0.5f;
                    o->dcwDepth = 0.5f + 0.4f * std::sin (0.003f * (float) (n / 2));
                    o->syncEnabled = n >= 2000 && n < 3500;
                }
                left.morph = c.leftMorph;
                right.morph = c.rightMorph;
                left.frequency = 97.0f + 0.01f * (float) (n % 500);
                right.frequency = 1000.0f + 0.7f * (float) (n % 700);   // far enough to limit its DCW

                if (n == 1200 || n == 4100)
                {
                    left.restartPhase (0.0f);
                    right.restartPhase (0.25f);
                }
            }

            const auto got = PdOscillator::tickBoth (together[0], together[1]);
            const float expected[] = { apart[0].tick(), apart[1].tick() };

            for (int k = 0; k < 2; ++k)
            {
                ASSERT_TRUE (pathSameBits (got[(size_t) k], expected[k]))
                    << "wave " << c.wave << " sample " << n << " oscillator " << k << ": " << got[(size_t) k] << " vs " << expected[k];
                ASSERT_TRUE (pathSameBits (together[k].phase, apart[k].phase) && together[k].wrapped == apart[k].wrapped
                             && pathSameBits (together[k].wrapFraction, apart[k].wrapFraction) && pathSameBits (together[k].currentDcw(), apart[k].currentDcw()))
                    << "wave " << c.wave << " sample " << n << " oscillator " << k;
            }
        }
    }
}

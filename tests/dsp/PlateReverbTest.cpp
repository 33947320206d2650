/*
 * Tests the plate reverb through its setters, getters and process calls. Covered are the
 * coefficient mapping and clamping, and delay lengths scaled from 29761 Hz to the host rate.
 * Further tests cover the arrival time of an impulse, a steadily decaying tail, and switching off
 * and on while the tank runs. Non-finite input must be kept out without heap allocation, and block
 * processing must agree bit for bit with per-sample processing. Each reverb comes from makeReverb
 * already prepared, enabled and given its mix, and most tests feed it one sample at a time so each
 * output can be logged or compared.
 */
#include "dsp/PlateReverb.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using lantern::dsp::PlateReverb;

namespace
{
// The reverb holds its lines by value; tests keep it on the heap like its owner does.
std::unique_ptr<PlateReverb> makeReverb (double rate, float mix = 1.0f)
{
    auto reverb = std::make_unique<PlateReverb>();
    reverb->prepare (rate);
    reverb->setEnabled (true);
    reverb->setMix (mix);
    return reverb;
}

// Returns -1 for an all-silent channel, which no expected index can match, so silence fails the
// test.
int firstNonZero (const std::vector<float>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            return (int) i;
    return -1;
}

// RMS over [from, to); from == to would divide by zero, so callers pass whole-second ranges only.
double rms (const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (auto i = from; i < to; ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt (sum / (double) (to - from));
}
} // namespace

TEST (PlateReverb, SettingsMapToTheirCoefficients)
{
    auto reverb = makeReverb (44100.0);

    struct Case { float bandwidth, damping, decay; float bandwidthCoefficient, dampingCoefficient, decayDiffusion; };
    // The rows trace linear maps: bandwidth 0.005 + 0.995b (0.7 gives 0.7015), damping 1 - 0.95d
    // (0.4 gives 0.62), decay diffusion 0.25 + 0.5 · decay capped at 0.5 (0.2 gives 0.35, 0.6
    // gives 0.5).
    const Case cases[] = {
        { 1.0f, 0.0f, 0.6f, 1.0f, 1.0f, 0.5f },
        { 0.0f, 1.0f, 0.2f, 0.005f, 0.05f, 0.35f },
        { 0.7f, 0.4f, 0.0f, 0.7015f, 0.62f, 0.25f },
        { 2.0f, -1.0f, 3.0f, 1.0f, 1.0f, 0.5f }, // clamped
    };

    for (const auto& c : cases)
    {
        reverb->setBandwidth (c.bandwidth);
        reverb->setDamping (c.damping);
        reverb->setDecay (c.decay);
        EXPECT_FLOAT_EQ (reverb->getBandwidthCoefficient(), c.bandwidthCoefficient) << c.bandwidth;
        EXPECT_FLOAT_EQ (reverb->getDampingCoefficient(), c.dampingCoefficient) << c.damping;
        for (int b = 0; b < 2; ++b)
        {
            EXPECT_FLOAT_EQ (reverb->getTankBranch (b).lines[2].coefficient, c.decayDiffusion) << c.decay;
            // The first tank line's coefficient stays at -0.7 whatever the settings.
            EXPECT_FLOAT_EQ (reverb->getTankBranch (b).lines[0].coefficient, -0.7f);
        }
    }

    // 4453 and 1800 samples at 29761 Hz, scaled to 44100 Hz; the modulated line keeps 32 spare.
    EXPECT_NEAR (reverb->getScale(), 1.48180, 1.0e-5);
    // 4453 · 1.48180 ≈ 6598; the ring of 8192 is a power of two holding 6598 plus the 32 spare.
    EXPECT_EQ (reverb->getTankBranch (0).lines[1].length, 6598);
    EXPECT_EQ (reverb->getTankBranch (0).lines[1].ring.size(), 8192u);
    // 1800 · 1.48180 ≈ 2667, held in a 4096-sample ring.
    EXPECT_EQ (reverb->getTankBranch (0).lines[2].length, 2667);
    EXPECT_EQ (reverb->getTankBranch (0).lines[2].ring.size(), 4096u);
}

// The earliest output taps read the first tank delay of the opposite branch 266 (left) and 353
// (right) samples at 29761 Hz back, so an impulse first appears there, after the predelay.
TEST (PlateReverb, ImpulseArrivesAfterPredelayAndTheScaledFirstTap)
{
    struct Case { double rate; float predelayMs; int predelaySamples; };
    // 350 ms is held at 200 ms, i.e. 8820 samples at 44100 Hz; 37.5 ms at 96000 Hz is 3600; rate 0
    // falls back to 44100 Hz, so 10 ms is 441.
    const Case cases[] = {
        { 44100.0, 0.0f, 0 },
        { 44100.0, 200.0f, 8820 },
        { 44100.0, 350.0f, 8820 }, // held at 0.2 s
        { 48000.0, 10.0f, 480 },
        { 96000.0, 37.5f, 3600 },
        { 0.0, 10.0f, 441 }, // prepared as at 44100 Hz
    };

    for (const auto& c : cases)
    {
        auto reverb = makeReverb (c.rate);
        reverb->setPredelayMs (c.predelayMs);
        EXPECT_EQ (reverb->getPredelaySamples(), c.predelaySamples) << c.rate << " " << c.predelayMs;

        const auto rate = c.rate > 0.0 ? c.rate : 44100.0;
        const auto scale = rate / 29761.0;
        const int length = c.predelaySamples + 4000;
        std::vector<float> left ((size_t) length), right ((size_t) length);

        for (int n = 0; n < length; ++n)
        {
            float l = n == 0 ? 1.0f : 0.0f, r = l;
            reverb->process (&l, &r, 1);
            left[(size_t) n] = l;
            right[(size_t) n] = r;
        }

        // At 44100 Hz with no predelay the left output starts at lround(1.4818 · 266) - 1 = 393.
        EXPECT_EQ (firstNonZero (left), c.predelaySamples + (int) std::lround (scale * 266) - 1) << c.rate;
        EXPECT_EQ (firstNonZero (right), c.predelaySamples + (int) std::lround (scale * 353) - 1) << c.rate;
    }
}

TEST (PlateReverb, TailDecaysToSilence)
{
    struct Case { float decay, damping; double seconds, finalDb; };
    const Case cases[] = {
        { 0.6f, 0.4f, 8.0, -150.0 },  // the default sound within the processor's 8 s tail
        { 0.95f, 0.0f, 40.0, -100.0 }, // the longest, undamped tail
    };

    for (const auto& c : cases)
    {
        const double rate = 48000.0;
        auto reverb = makeReverb (rate);
        reverb->setDecay (c.decay);
        reverb->setDamping (c.damping);
        reverb->setBandwidth (1.0f);

        std::mt19937 rng (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        // 8 s at 48000 Hz is 384000 samples, of which the first 4800 (0.1 s) carry noise.
        const auto total = (size_t) (c.seconds * rate);
        std::vector<float> out (total);

        for (size_t n = 0; n < total; ++n)
        {
            const auto x = n < (size_t) (0.1 * rate) ? noise (rng) : 0.0f;
            float l = x, r = x;
            reverb->process (&l, &r, 1);
            out[n] = l;
        }

        const auto second = (size_t) rate;
        const auto burst = rms (out, 0, second);
        auto previous = burst;
        // Each whole second from the second one on must be quieter than the second before it, the
        // first one holding the burst.
        for (size_t s = 2; s * second <= total; ++s)
        {
            const auto level = rms (out, (s - 1) * second, s * second);
            EXPECT_LT (level, previous) << "decay " << c.decay << " second " << s;
            previous = level;
        }

        // The last second's level is taken in dB relative to the burst second; adding 1e-30 keeps
        // log10 finite if the tail reaches exact zero.
        EXPECT_LT (20.0 * std::log10 (previous / burst + 1.0e-30), c.finalDb) << "decay " << c.decay;
    }
}

TEST (PlateReverb, DisablingIsDryAtOnceWhileTheTankKeepsRunning)
{
    auto reverb = makeReverb (44100.0, 0.5f);
    reverb->setPredelayMs (0.0f);

    for (int n = 0; n < 4410; ++n)
    {
        // An impulse every 200 samples for 0.1 s fills the tank before switching off.
        float l = (n % 200 == 0) ? 1.0f : 0.0f, r = l;
        reverb->process (&l, &r, 1);
    }

    reverb->setEnabled (false);
    for (int n = 0; n < 2000; ++n)
    {
        const auto x = 0.01f * (float) (n % 13);
        float l = x, r = -x;
        reverb->process (&l, &r, 1);
        // Disabled output equals the input exactly; opposite signs on the two sides show the
        // channels stay apart.
        ASSERT_EQ (l, x);
        ASSERT_EQ (r, -x);
    }

    // The tail kept ringing unheard and comes back when the reverb is enabled again.
    reverb->setEnabled (true);
    double energy = 0.0;
    for (int n = 0; n < 2000; ++n)
    {
        float l = 0.0f, r = 0.0f;
        reverb->process (&l, &r, 1);
        energy += (double) l * l + (double) r * r;
    }
    EXPECT_GT (energy, 1.0e-4);

    // At mix 0 the dry signal is untouched although the tank runs.
    reverb->setMix (0.0f);
    // At mix 0 the dry signal passes unchanged.
    for (int n = 0; n < 100; ++n)
    {
        float l = 0.25f, r = -0.5f;
        reverb->process (&l, &r, 1);
        ASSERT_EQ (l, 0.25f);
        ASSERT_EQ (r, -0.5f);
    }
}

TEST (PlateReverb, NonFiniteInputNeverReachesTheTank)
{
    for (const double rate : { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto reverb = makeReverb (rate, 1.0f);
        reverb->setDecay (0.95f);
        // The guard counts heap allocations made while it lives; any during this second of
        // processing fails the test.
        const lantern::test::AllocationGuard guard;
        bool finite = true;

        for (int n = 0; n < (int) rate; ++n)
        {
            float l = (float) std::sin (0.01 * n), r = l;
            // NaN enters the left side at sample 100 and infinity the right at 200; outputs are
            // judged only after 200.
            if (n == 100)
                l = std::numeric_limits<float>::quiet_NaN();
            if (n == 200)
                r = std::numeric_limits<float>::infinity();
            reverb->process (&l, &r, 1);
            if (n > 200)
                finite = finite && std::isfinite (l) && std::isfinite (r);
        }

        EXPECT_TRUE (finite) << rate;
        EXPECT_EQ (guard.allocations(), 0u);
    }
}

// The block call runs the reverb a chunk at a time, line by line; it must make every sample
// exactly what the per-sample call makes, whatever the block size, the rate (400 Hz shortens the
// lines below a chunk), the settings and the switching on and off.
TEST (PlateReverb, BlocksMatchTheSampleBySampleCallToTheBit)
{
    struct Case { double rate; int blockSize; float predelayMs; float decay; };
    const Case cases[] = {
        { 44100.0, 1, 10.0f, 0.6f }, { 44100.0, 17, 0.0f, 0.95f }, { 48000.0, 64, 37.0f, 0.3f },
        { 48000.0, 333, 200.0f, 0.0f }, { 96000.0, 2048, 5.0f, 0.8f }, { 400.0, 50, 0.0f, 0.9f },
    };

    for (const auto& c : cases)
    {
        auto single = makeReverb (c.rate, 0.4f);
        auto block = makeReverb (c.rate, 0.4f);
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> left ((size_t) c.blockSize), right ((size_t) c.blockSize);
        // At least 6000 samples: 3 s at most rates, but 400 Hz would give only 1200.
        const auto total = (int) std::max (3.0 * c.rate, 6000.0);
        int mismatches = 0;

        for (int start = 0; start < total; start += c.blockSize)
        {
            // Off for the middle third, so that the tail runs unheard and comes back.
            const auto on = start < total / 3 || start > 2 * total / 3;
            for (auto* reverb : { single.get(), block.get() })
            {
                reverb->setEnabled (on);
                reverb->setPredelayMs (c.predelayMs);
                // The decay changes to 0.5 halfway, so coefficients move while the tail runs.
                reverb->setDecay (start < total / 2 ? c.decay : 0.5f);
                reverb->setDamping (0.2f);
            }

            for (int i = 0; i < c.blockSize; ++i)
            {
                // Noise fills the first quarter only, so the rest of the run is tail.
                left[(size_t) i] = start + i < total / 4 ? noise (rng) : 0.0f;
                right[(size_t) i] = start + i < total / 4 ? noise (rng) : 0.0f;
            }
            // Every case starts with a NaN so the non-finite guard is also compared between the
            // two paths.
            if (start == 0)
                left[0] = std::numeric_limits<float>::quiet_NaN();

            // The copies go through the per-sample call, so both reverbs see identical input.
            auto expectedLeft = left, expectedRight = right;
            for (int i = 0; i < c.blockSize; ++i)
                single->process (&expectedLeft[(size_t) i], &expectedRight[(size_t) i], 1);
            block->process (left.data(), right.data(), c.blockSize);
            // noteBlockEnd is called on both after each block, keeping whatever per-block state it
            // updates in step.
            single->noteBlockEnd();
            block->noteBlockEnd();

            for (int i = 0; i < c.blockSize; ++i)
                if (std::memcmp (&left[(size_t) i], &expectedLeft[(size_t) i], sizeof (float)) != 0
                    || std::memcmp (&right[(size_t) i], &expectedRight[(size_t) i], sizeof (float)) != 0)
                    ++mismatches;
        }

        EXPECT_EQ (mismatches, 0) << c.rate << " Hz, blocks of " << c.blockSize;
        // Both reverbs must also agree on whether they are idle at the end.
        EXPECT_EQ (block->isIdle(), single->isIdle()) << c.rate;
    }
}

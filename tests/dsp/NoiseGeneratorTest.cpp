#include "dsp/NoiseGenerator.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

using lantern::dsp::NoiseGenerator;

namespace
{
constexpr std::uint32_t leftSeed = 0xA1B2C3D4u;
constexpr std::uint32_t rightSeed = 0xD4C3B2A1u;
constexpr double noisePi = 3.14159265358979323846;

NoiseGenerator makeNoise (int colour, std::uint32_t seed = leftSeed, double rate = 44100.0)
{
    NoiseGenerator noise;
    noise.setColour (colour);
    noise.prepare (rate, seed);
    return noise;
}

void fft (std::vector<std::complex<double>>& a)
{
    const auto n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }

    for (size_t len = 2; len <= n; len <<= 1)
    {
        const auto w = std::polar (1.0, -2.0 * noisePi / (double) len);
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> wn (1.0);
            for (size_t k = 0; k < len / 2; ++k, wn *= w)
            {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wn;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Averaged Hann-windowed power in dB of the band lo..hi Hz, per bin.
struct BandPower
{
    double low, high;
};

std::vector<double> bandPowersDb (NoiseGenerator& noise, const std::vector<BandPower>& bands, double rate)
{
    constexpr size_t size = 4096;
    constexpr int frames = 128;
    std::vector<double> sums (bands.size(), 0.0);
    std::vector<int> counts (bands.size(), 0);
    std::vector<std::complex<double>> buffer (size);

    for (int frame = 0; frame < frames; ++frame)
    {
        for (size_t n = 0; n < size; ++n)
            buffer[n] = noise.next() * 0.5 * (1.0 - std::cos (2.0 * noisePi * (double) n / size));
        fft (buffer);

        for (size_t b = 0; b < bands.size(); ++b)
            for (size_t k = 1; k < size / 2; ++k)
            {
                const auto hz = (double) k * rate / size;
                if (hz >= bands[b].low && hz < bands[b].high)
                {
                    sums[b] += std::norm (buffer[k]);
                    ++counts[b];
                }
            }
    }

    std::vector<double> result;
    for (size_t b = 0; b < bands.size(); ++b)
        result.push_back (10.0 * std::log10 (sums[b] / counts[b]));
    return result;
}
} // namespace

TEST (NoiseGenerator, FirstSamplesFollowXorshiftFromTheVoiceSeeds)
{
    // xorshift32 (13, 17, 5) of each seed, read as signed and scaled by 2^-31:
    // 0xA1B2C3D4 -> 0xC0CFD930, 0xD4C3B2A1 -> 0xF06FBEAA.
    struct Case { std::uint32_t seed; float expected; };
    const Case cases[] = {
        { leftSeed, -1060120272.0f / 2147483648.0f },
        { rightSeed, -261112150.0f / 2147483648.0f },
    };

    for (const auto& c : cases)
    {
        auto noise = makeNoise (NoiseGenerator::white, c.seed);
        EXPECT_FLOAT_EQ (noise.next(), c.expected) << std::hex << c.seed;
    }

    auto left = makeNoise (NoiseGenerator::white, leftSeed);
    auto right = makeNoise (NoiseGenerator::white, rightSeed);
    for (int n = 0; n < 64; ++n)
        ASSERT_NE (left.next(), right.next()) << n;
}

TEST (NoiseGenerator, PinkStartsAtTheSumOfItsFilterGains)
{
    auto white = makeNoise (NoiseGenerator::white);
    auto pink = makeNoise (NoiseGenerator::pink);
    const auto w = white.next();

    const auto gain = (0.0555179 + 0.0750759 + 0.153852 + 0.3104856 + 0.5329522 - 0.016898 + 0.5362) * 0.11;
    ASSERT_NEAR (gain, 0.1812, 1.0e-4);
    EXPECT_NEAR (pink.next(), gain * w, 1.0e-6);
}

TEST (NoiseGenerator, ColoursTiltTheSpectrumByTheirSlope)
{
    // Three octaves between the bands: white stays flat, pink falls about 3 dB per octave, brown
    // (a 16 Hz one-pole) about 6 dB per octave.
    struct Case { int colour; double expectedDrop; };
    const Case cases[] = {
        { NoiseGenerator::white, 0.0 },
        { NoiseGenerator::pink, -9.0 },
        { NoiseGenerator::brown, -18.0 },
    };

    for (const auto& c : cases)
    {
        auto noise = makeNoise (c.colour);
        const auto db = bandPowersDb (noise, { { 250.0, 500.0 }, { 2000.0, 4000.0 } }, 44100.0);
        EXPECT_NEAR (db[1] - db[0], c.expectedDrop, 1.0) << "colour " << c.colour;
    }
}

TEST (NoiseGenerator, SequenceRestartsWithEachPrepareAndSurvivesReset)
{
    auto noise = makeNoise (NoiseGenerator::pink);
    std::vector<float> first;
    for (int n = 0; n < 256; ++n)
        first.push_back (noise.next());

    noise.prepare (44100.0, leftSeed);
    for (int n = 0; n < 256; ++n)
        ASSERT_EQ (noise.next(), first[(size_t) n]) << n;

    // Reset clears the colour filters only: white continues the sequence.
    auto a = makeNoise (NoiseGenerator::white);
    auto b = makeNoise (NoiseGenerator::white);
    a.next();
    b.next();
    a.reset();
    EXPECT_EQ (a.next(), b.next());
}

TEST (NoiseGenerator, BrownClipsAtExactlyOneAndCarriesOn)
{
    // At 50 Hz the 16 Hz coefficient clamps to 1, so brown is 1.02 w and clips often.
    auto noise = makeNoise (NoiseGenerator::brown, leftSeed, 50.0);
    ASSERT_FLOAT_EQ (noise.getBrownCoefficient(), 1.0f);

    int high = 0, low = 0;
    for (int n = 0; n < 20000; ++n)
    {
        const auto y = noise.next();
        ASSERT_LE (std::abs (y), 1.0f);
        high += y == 1.0f ? 1 : 0;
        low += y == -1.0f ? 1 : 0;
    }
    EXPECT_GT (high, 0);
    EXPECT_GT (low, 0);
}

TEST (NoiseGenerator, UnknownColourIsSilentButTheSequenceAdvances)
{
    auto noise = makeNoise (7);
    auto reference = makeNoise (NoiseGenerator::white);
    for (int n = 0; n < 10; ++n)
    {
        EXPECT_EQ (noise.next(), 0.0f);
        reference.next();
    }

    noise.setColour (NoiseGenerator::white);
    EXPECT_EQ (noise.next(), reference.next());
}

TEST (NoiseGenerator, DegenerateSeedAndRateStillMakeNoise)
{
    struct Case { double rate; std::uint32_t seed; };
    const Case cases[] = { { 44100.0, 0u }, { 0.0, leftSeed }, { -96000.0, 0u } };

    const auto expectedBrown = makeNoise (NoiseGenerator::brown).getBrownCoefficient();
    for (const auto& c : cases)
    {
        auto noise = makeNoise (NoiseGenerator::brown, c.seed, c.rate);
        EXPECT_EQ (noise.getBrownCoefficient(), expectedBrown) << "rate " << c.rate;

        noise.setColour (NoiseGenerator::white);
        auto energy = 0.0;
        for (int n = 0; n < 1000; ++n)
            energy += std::pow (noise.next(), 2.0);
        EXPECT_NEAR (energy / 1000.0, 1.0 / 3.0, 0.05) << "rate " << c.rate << " seed " << c.seed;
    }
}

TEST (NoiseGenerator, DrawingSamplesAllocatesNothing)
{
    auto noise = makeNoise (NoiseGenerator::white);
    lantern::test::AllocationGuard guard;
    auto sum = 0.0f;
    for (int n = 0; n < 3 * 4096; ++n)
    {
        noise.setColour (n / 4096);
        sum += noise.next();
    }
    EXPECT_TRUE (std::isfinite (sum));
    EXPECT_EQ (guard.allocations(), 0u);
}

// The voice takes its noise in runs; a run must be the samples one call at a time would give.
TEST (NoiseGenerator, FillGivesWhatNextGives)
{
    for (const auto colour : { NoiseGenerator::white, NoiseGenerator::pink, NoiseGenerator::brown, 7 })
    {
        auto one = makeNoise (colour), run = makeNoise (colour);
        std::vector<float> filled (300);
        for (int start = 0; start < 300; start += 100)
            run.fill (filled.data() + start, 100);

        for (size_t i = 0; i < filled.size(); ++i)
            ASSERT_EQ (filled[i], one.next()) << "colour " << colour << ", sample " << i;
    }
}

// The voice discards noise nobody hears; what comes after must be what drawing would have given,
// in every colour, also after a change of colour and across a whole period of the generator.
TEST (NoiseGenerator, DiscardedSamplesLeaveTheSequenceAsDrawingWould)
{
    struct Case { int colour, discarded, colourAfter; };
    const Case cases[] = {
        { NoiseGenerator::white, 1, NoiseGenerator::white }, { NoiseGenerator::white, 12, NoiseGenerator::pink },
        { NoiseGenerator::white, 100003, NoiseGenerator::brown }, { NoiseGenerator::pink, 37, NoiseGenerator::pink },
        { NoiseGenerator::brown, 500, NoiseGenerator::white }, { 7, 4096, NoiseGenerator::white },
    };

    for (const auto& c : cases)
    {
        auto drawn = makeNoise (c.colour), skipped = makeNoise (c.colour);
        for (int i = 0; i < c.discarded; ++i)
            drawn.next();
        for (int left = c.discarded; left > 0; left -= 1000)
            skipped.discard (std::min (left, 1000));

        drawn.setColour (c.colourAfter);
        skipped.setColour (c.colourAfter);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (skipped.next(), drawn.next()) << "colour " << c.colour << ", discarded " << c.discarded << ", sample " << i;
    }

    // A whole period (2^32 - 1 draws) brings the sequence back to where it was.
    auto drawn = makeNoise (NoiseGenerator::white), skipped = makeNoise (NoiseGenerator::white);
    skipped.discard (std::numeric_limits<int>::max());
    skipped.discard (std::numeric_limits<int>::max());
    skipped.discard (1);
    std::vector<float> run (16);
    skipped.fill (run.data(), 16);
    for (size_t i = 0; i < run.size(); ++i)
        ASSERT_EQ (run[i], drawn.next()) << "sample " << i;
}

// The voice draws both sides' noise in one call; every sample and the state each generator is left
// in must be what two single calls give, whatever the colours, the run lengths and the draws owed.
TEST (NoiseGenerator, PairCallsAreTwoSingleCallsToTheBit)
{
    struct Case { int colourA, colourB; double rateA, rateB; };
    const Case cases[] = {
        { NoiseGenerator::white, NoiseGenerator::white, 44100.0, 44100.0 },
        { NoiseGenerator::pink, NoiseGenerator::pink, 48000.0, 48000.0 },
        { NoiseGenerator::brown, NoiseGenerator::brown, 44100.0, 96000.0 },
        { NoiseGenerator::brown, NoiseGenerator::brown, 50.0, 50.0 }, // clips often
        { 7, 7, 44100.0, 44100.0 },
        { NoiseGenerator::pink, NoiseGenerator::brown, 44100.0, 44100.0 },
        { NoiseGenerator::white, NoiseGenerator::pink, 44100.0, 44100.0 },
    };

    const auto sameBits = [] (const std::vector<float>& x, const std::vector<float>& y)
    { return std::memcmp (x.data(), y.data(), x.size() * sizeof (float)) == 0; };

    for (const auto& c : cases)
    {
        auto pairA = makeNoise (c.colourA, leftSeed, c.rateA), pairB = makeNoise (c.colourB, rightSeed, c.rateB);
        // Draws owed from a discard without a colour filter are made up first.
        pairA.discard (5);
        pairB.discard (3);
        auto singleA = pairA, singleB = pairB;

        // Every run length from 1 to 13 and back, each third call a discard: odd and even runs
        // follow one another, so runs start on either phase of the pairs of samples.
        int call = 0;
        for (const auto count : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 })
        {
            if (++call % 3 == 0)
            {
                pairA.discard (count);
                pairB.discard (count);
                singleA.discard (count);
                singleB.discard (count);
                continue;
            }

            std::vector<float> pa ((size_t) count, -9.0f), pb ((size_t) count, -9.0f);
            auto sa = pa, sb = pb;
            NoiseGenerator::fillPair (pairA, pairB, pa.data(), pb.data(), count);
            singleA.fill (sa.data(), count);
            singleB.fill (sb.data(), count);
            ASSERT_TRUE (sameBits (pa, sa) && sameBits (pb, sb))
                << "colours " << c.colourA << "/" << c.colourB << ", rates " << c.rateA << "/" << c.rateB << ", call " << call;
        }

        // The states after: the same next samples in every colour.
        for (int n = 0; n < 32; ++n)
        {
            const auto colour = n < 16 ? NoiseGenerator::pink : NoiseGenerator::brown;
            for (auto* g : { &pairA, &pairB, &singleA, &singleB })
                g->setColour (n < 8 ? g->getColour() : colour);
            const std::vector<float> fromPair { pairA.next(), pairB.next() }, fromSingle { singleA.next(), singleB.next() };
            ASSERT_TRUE (sameBits (fromPair, fromSingle)) << "colours " << c.colourA << "/" << c.colourB << ", sample " << n;
        }
    }
}

#include "dsp/NoiseGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace lantern::dsp
{
namespace
{
// A linear map on 32 bits as its 32 columns (the images of the single bits).
struct BitMatrix
{
    std::uint32_t columns[32] {};

    constexpr std::uint32_t apply (std::uint32_t v) const
    {
        std::uint32_t result = 0;
        for (int bit = 0; bit < 32; ++bit)
            if ((v >> bit) & 1u)
                result ^= columns[bit];
        return result;
    }
};

// The k-th matrix moves the generator on by 2^k steps.
constexpr std::array<BitMatrix, 32> makeJumpTable()
{
    std::array<BitMatrix, 32> powers {};
    for (int bit = 0; bit < 32; ++bit)
        powers[0].columns[bit] = NoiseGenerator::xorshift (1u << bit);

    for (size_t k = 1; k < 32; ++k)
        for (int bit = 0; bit < 32; ++bit)
            powers[k].columns[bit] = powers[k - 1].apply (powers[k - 1].columns[bit]);

    return powers;
}

constexpr auto jumpTable = makeJumpTable();

// The generator runs through every non-zero state once per period.
constexpr std::uint64_t period = 0xFFFFFFFFull;
} // namespace

void NoiseGenerator::jumpAhead() noexcept
{
    auto steps = owedDraws % period;
    owedDraws = 0;
    for (size_t k = 0; steps != 0; ++k, steps >>= 1)
        if ((steps & 1u) != 0)
            state = jumpTable[k].apply (state);
}

void NoiseGenerator::fillPair (NoiseGenerator& a, NoiseGenerator& b, float* outA, float* outB, int count) noexcept
{
    if (a.colour != pink || b.colour != pink)
    {
        a.fill (outA, count);
        b.fill (outB, count);
        return;
    }

    a.catchUp();
    b.catchUp();

    // Lanes 0 and 2 hold a, lanes 1 and 3 b.
    Int4 state ((std::int32_t) a.state, (std::int32_t) b.state, (std::int32_t) a.state, (std::int32_t) b.state);
    Float4 filters[7] { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    for (int k = 0; k < 7; ++k)
        filters[k] = Float4 (a.pinkState[k], b.pinkState[k], a.pinkState[k], b.pinkState[k]);

    // Lane 0 to outA, lane 1 to outB, two samples at a time; an odd last one alone.
    const auto step = [&filters, &state] () noexcept { return pinkStep (filters, whiteStep (state)); };
    int i = 0;
    for (; i + 2 <= count; i += 2)
    {
        const auto first = step();
        interleaveLow (first, step()).storePairs (outA + i, outB + i);
    }
    if (i < count)
    {
        const auto last = step();
        outA[i] = last.lane0();
        outB[i] = last.lane1();
    }

    for (int k = 0; k < 7; ++k)
    {
        a.pinkState[k] = filters[k].lane0();
        b.pinkState[k] = filters[k].lane1();
    }
    a.state = state.lane (0);
    b.state = state.lane (1);
}

void NoiseGenerator::prepare (double newSampleRate, std::uint32_t seed) noexcept
{
    const auto sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    brownCoefficient = (float) std::clamp (2.0 * 3.14159265358979323846 * 16.0 / std::max (sampleRate, 1.0), 0.0, 1.0);
    state = seed != 0 ? seed : defaultSeed;
    owedDraws = 0;
    reset();
}

void NoiseGenerator::reset() noexcept
{
    std::fill (std::begin (pinkState), std::end (pinkState), 0.0f);
    brownState = 0.0f;
}
} // namespace lantern::dsp

#include "dsp/NoiseGenerator.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace lantern::dsp
{
namespace
{
constexpr std::uint32_t xorshiftStep (std::uint32_t s)
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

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

// powers[k] moves the generator on by 2^k steps.
struct JumpTable
{
    BitMatrix powers[32];
};

constexpr JumpTable makeJumpTable()
{
    JumpTable table {};
    for (int bit = 0; bit < 32; ++bit)
        table.powers[0].columns[bit] = xorshiftStep (1u << bit);

    for (int k = 1; k < 32; ++k)
        for (int bit = 0; bit < 32; ++bit)
            table.powers[k].columns[bit] = table.powers[k - 1].apply (table.powers[k - 1].columns[bit]);

    return table;
}

constexpr JumpTable jumpTable = makeJumpTable();

// The generator runs through every non-zero state once per period.
constexpr std::uint64_t period = 0xFFFFFFFFull;
} // namespace

void NoiseGenerator::jumpAhead() noexcept
{
    auto steps = owedDraws % period;
    owedDraws = 0;
    for (int k = 0; steps != 0; ++k, steps >>= 1)
        if ((steps & 1u) != 0)
            state = jumpTable.powers[k].apply (state);
}

void NoiseGenerator::prepare (double newSampleRate, std::uint32_t seed) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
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

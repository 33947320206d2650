#include "dsp/NoiseGenerator.h"

#include "dsp/FastMath.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <utility>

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

template <bool keep>
bool NoiseGenerator::runPairInLanes (NoiseGenerator& a, NoiseGenerator& b, float* outA, float* outB, int count) noexcept
{
#if LANTERN_FAST_MATH_SSE2
    const auto colour = a.colour;
    if (b.colour != colour || ! (colour == pink || colour == brown || (keep && colour == white)))
        return false;

    a.catchUp();
    b.catchUp();

    // Lanes 0 and 2 hold a, lanes 1 and 3 b: a draw gives the white sample of each twice, as the
    // pink filter wants it, with two of its states in each register.
    auto state = _mm_setr_epi32 ((std::int32_t) a.state, (std::int32_t) b.state, (std::int32_t) a.state, (std::int32_t) b.state);
    const auto draw = [&state] () noexcept
    {
        state = _mm_xor_si128 (state, _mm_slli_epi32 (state, 13));
        state = _mm_xor_si128 (state, _mm_srli_epi32 (state, 17));
        state = _mm_xor_si128 (state, _mm_slli_epi32 (state, 5));
        return _mm_mul_ps (_mm_cvtepi32_ps (state), _mm_set1_ps (4.656612873077392578125e-10f));
    };

    // Lane 0 to outA, lane 1 to outB, two samples at a time; an odd last one alone.
    const auto run = [count, outA, outB] (auto&& step) noexcept
    {
        int i = 0;
        for (; i + 2 <= count; i += 2)
        {
            const auto first = step();
            const auto both = _mm_unpacklo_ps (first, step());
            if constexpr (keep)
            {
                _mm_storel_pi (reinterpret_cast<__m64*> (outA + i), both);
                _mm_storeh_pi (reinterpret_cast<__m64*> (outB + i), both);
            }
        }
        if (i < count)
        {
            const auto last = step();
            if constexpr (keep)
            {
                _mm_store_ss (outA + i, last);
                _mm_store_ss (outB + i, _mm_shuffle_ps (last, last, 0x55));
            }
        }
    };

    const auto pairOf = [] (float x, float y) noexcept { return _mm_setr_ps (x, y, x, y); };
    const auto quad = [&a, &b] (int k) noexcept
    {
        return _mm_setr_ps (a.pinkState[k], b.pinkState[k], a.pinkState[k + 1], b.pinkState[k + 1]);
    };
    const auto lane = [] (__m128 x, int index) noexcept
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, x);
        return lanes[index];
    };

    if (colour == pink)
    {
        // Two states per register, in the order of pinkFrom's sum; -0.016898 w is the subtraction.
        auto s01 = quad (0), s23 = quad (2), s45 = quad (4);
        auto s6 = pairOf (a.pinkState[6], b.pinkState[6]);
        const auto poles01 = _mm_setr_ps (0.99886f, 0.99886f, 0.99332f, 0.99332f);
        const auto gains01 = _mm_setr_ps (0.0555179f, 0.0555179f, 0.0750759f, 0.0750759f);
        const auto poles23 = _mm_setr_ps (0.969f, 0.969f, 0.8665f, 0.8665f);
        const auto gains23 = _mm_setr_ps (0.153852f, 0.153852f, 0.3104856f, 0.3104856f);
        const auto poles45 = _mm_setr_ps (0.55f, 0.55f, -0.7616f, -0.7616f);
        const auto gains45 = _mm_setr_ps (0.5329522f, 0.5329522f, -0.016898f, -0.016898f);

        run ([&] () noexcept
        {
            const auto w = draw();
            s01 = _mm_add_ps (_mm_mul_ps (poles01, s01), _mm_mul_ps (gains01, w));
            s23 = _mm_add_ps (_mm_mul_ps (poles23, s23), _mm_mul_ps (gains23, w));
            s45 = _mm_add_ps (_mm_mul_ps (poles45, s45), _mm_mul_ps (gains45, w));
            auto sum = _mm_add_ps (s01, _mm_movehl_ps (s01, s01));
            sum = _mm_add_ps (sum, s23);
            sum = _mm_add_ps (sum, _mm_movehl_ps (s23, s23));
            sum = _mm_add_ps (sum, s45);
            sum = _mm_add_ps (sum, _mm_movehl_ps (s45, s45));
            sum = _mm_add_ps (sum, s6);
            sum = _mm_add_ps (sum, _mm_mul_ps (_mm_set1_ps (0.5362f), w));
            s6 = _mm_mul_ps (_mm_set1_ps (0.115926f), w);
            return _mm_mul_ps (sum, _mm_set1_ps (0.11f));
        });

        for (auto [k, x] : { std::pair (0, s01), std::pair (2, s23), std::pair (4, s45) })
        {
            a.pinkState[k] = lane (x, 0);
            b.pinkState[k] = lane (x, 1);
            a.pinkState[k + 1] = lane (x, 2);
            b.pinkState[k + 1] = lane (x, 3);
        }
        a.pinkState[6] = lane (s6, 0);
        b.pinkState[6] = lane (s6, 1);
    }
    else if (colour == brown)
    {
        auto level = pairOf (a.brownState, b.brownState);
        const auto coefficients = pairOf (a.brownCoefficient, b.brownCoefficient);

        run ([&] () noexcept
        {
            const auto w = draw();
            level = _mm_add_ps (_mm_add_ps (level, _mm_mul_ps (_mm_sub_ps (w, level), coefficients)), _mm_mul_ps (_mm_set1_ps (0.02f), w));
            level = _mm_min_ps (_mm_max_ps (level, _mm_set1_ps (-1.0f)), _mm_set1_ps (1.0f));
            return level;
        });

        a.brownState = lane (level, 0);
        b.brownState = lane (level, 1);
    }
    else
    {
        run (draw);
    }

    a.state = (std::uint32_t) _mm_cvtsi128_si32 (state);
    b.state = (std::uint32_t) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (state, 0x55));
    return true;
#else
    (void) a, (void) b, (void) outA, (void) outB, (void) count;
    return false;
#endif
}

void NoiseGenerator::fillPair (NoiseGenerator& a, NoiseGenerator& b, float* outA, float* outB, int count) noexcept
{
    if (! runPairInLanes<true> (a, b, outA, outB, count))
    {
        a.fill (outA, count);
        b.fill (outB, count);
    }
}

void NoiseGenerator::discardPair (NoiseGenerator& a, NoiseGenerator& b, int count) noexcept
{
    if (! runPairInLanes<false> (a, b, nullptr, nullptr, count))
    {
        a.discard (count);
        b.discard (count);
    }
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

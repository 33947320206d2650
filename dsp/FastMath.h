#pragma once

#include <cstdint>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define LANTERN_FAST_MATH_SSE2 1
#else
 #define LANTERN_FAST_MATH_SSE2 0
#endif

namespace lantern::dsp
{
// Four floats that take the same arithmetic: one SSE2 register where the target has it, a plain
// array elsewhere. Only the operations the approximations below need.
struct Float4
{
#if LANTERN_FAST_MATH_SSE2
    __m128 v;

    Float4 (float x) noexcept : v (_mm_set1_ps (x)) {}
    explicit Float4 (__m128 x) noexcept : v (x) {}

    static Float4 load (const float* p) noexcept { return Float4 (_mm_loadu_ps (p)); }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return Float4 (_mm_add_ps (a.v, b.v)); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return Float4 (_mm_sub_ps (a.v, b.v)); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return Float4 (_mm_mul_ps (a.v, b.v)); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return Float4 (_mm_div_ps (a.v, b.v)); }

    // Like the scalar versions below, a NaN in a gives b.
    friend Float4 laneMax (Float4 a, Float4 b) noexcept { return Float4 (_mm_max_ps (a.v, b.v)); }
    friend Float4 laneMin (Float4 a, Float4 b) noexcept { return Float4 (_mm_min_ps (a.v, b.v)); }

    // 2^n for whole numbers n in -126 .. 127 held as floats, built in the exponent field.
    friend Float4 exp2Whole (Float4 n) noexcept
    {
        const auto biased = _mm_add_epi32 (_mm_cvttps_epi32 (n.v), _mm_set1_epi32 (127));
        return Float4 (_mm_castsi128_ps (_mm_slli_epi32 (biased, 23)));
    }
#else
    float v[4];

    Float4 (float x) noexcept : v { x, x, x, x } {}

    static Float4 load (const float* p) noexcept { Float4 r (0.0f); std::memcpy (r.v, p, sizeof (r.v)); return r; }
    void store (float* p) const noexcept { std::memcpy (p, v, sizeof (v)); }

    template <typename Op>
    static Float4 apply (Float4 a, Float4 b, Op op) noexcept
    {
        Float4 r (0.0f);
        for (int i = 0; i < 4; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x + y; }); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x - y; }); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x * y; }); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x / y; }); }
    friend Float4 laneMax (Float4 a, Float4 b) noexcept;
    friend Float4 laneMin (Float4 a, Float4 b) noexcept;
    friend Float4 exp2Whole (Float4 n) noexcept;
#endif
};

// A NaN in a gives b, as SSE's maxps and minps do, so that clamping a NaN lands on a bound.
inline float laneMax (float a, float b) noexcept { return a > b ? a : b; }
inline float laneMin (float a, float b) noexcept { return a < b ? a : b; }

inline float exp2Whole (float n) noexcept
{
    const auto bits = (std::uint32_t) ((std::int32_t) n + 127) << 23;
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

#if ! LANTERN_FAST_MATH_SSE2
inline Float4 laneMax (Float4 a, Float4 b) noexcept { return Float4::apply (a, b, [] (float x, float y) { return laneMax (x, y); }); }
inline Float4 laneMin (Float4 a, Float4 b) noexcept { return Float4::apply (a, b, [] (float x, float y) { return laneMin (x, y); }); }
inline Float4 exp2Whole (Float4 n) noexcept { return Float4::apply (n, n, [] (float x, float) { return exp2Whole (x); }); }
#endif

// e^x for x in [-87, 88], where the result and 2^n stay normal floats. Cody-Waite reduction to
// r = x - n ln2 with |r| <= ln2/2, then e^r = 1 + r + r^2 P(r) with Cephes's degree-5 minimax P.
// Within 8.1e-8 relative error of the exact value over the whole range (glibc's expf: 6e-8), at a
// fraction of its cost and free of branches, so the same code serves one float and four.
template <typename T>
T fastExpInRange (T x) noexcept
{
    // Adding and taking away 1.5 * 2^23 rounds to the nearest whole number in either type.
    const T magic (12582912.0f);
    const auto n = (x * T (1.44269504088896341f) + magic) - magic;
    auto r = x - n * T (0.693359375f);
    r = r - n * T (-2.12194440e-4f);

    auto p = T (1.9875691500e-4f);
    p = p * r + T (1.3981999507e-3f);
    p = p * r + T (8.3334519073e-3f);
    p = p * r + T (4.1665795894e-2f);
    p = p * r + T (1.6666665459e-1f);
    p = p * r + T (5.0000001201e-1f);
    p = p * (r * r) + r + T (1.0f);
    return p * exp2Whole (n);
}

// fastExpInRange for any input: beyond [-87, 88] it clamps to the range's ends (a NaN to the lower
// one), so it never returns inf, NaN or a denormal.
template <typename T>
T fastExp (T x) noexcept
{
    return fastExpInRange (laneMin (laneMax (x, T (-87.0f)), T (88.0f)));
}
// tan x for |x| <= pi/4: x + x^3 P(x^2) with Cephes's degree-5 minimax P. Within 9.2e-8 of the
// exact value there, absolute and relative. Inputs beyond the range clamp to its ends (a NaN to
// the lower one).
template <typename T>
T fastTanQuarter (T x) noexcept
{
    x = laneMin (laneMax (x, T (-0.785398163f)), T (0.785398163f));
    const auto z = x * x;
    auto p = T (9.38540185543e-3f);
    p = p * z + T (3.11992232697e-3f);
    p = p * z + T (2.44301354525e-2f);
    p = p * z + T (5.34112807005e-2f);
    p = p * z + T (1.33387994085e-1f);
    p = p * z + T (3.33331568548e-1f);
    return p * z * x + x;
}
} // namespace lantern::dsp

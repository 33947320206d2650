#pragma once

// The engine's SIMD layer: lane types with an SSE2 backend and a plain one, and the few
// compiler-specific spellings the per-sample loops need. Intrinsics, instruction-set #ifs and asm
// belong here; code written over these types builds the same arithmetic on any target.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Defined as 0 on the command line, it builds the plain versions on any target.
#ifndef LANTERN_FAST_MATH_SSE2
 #if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
  #define LANTERN_FAST_MATH_SSE2 1
 #else
  #define LANTERN_FAST_MATH_SSE2 0
 #endif
#endif

#if LANTERN_FAST_MATH_SSE2
 #include <emmintrin.h>
#endif

// AVX code beside the SSE2 build, chosen at run time: GCC on x86 only (see Float8).
#ifndef LANTERN_LANES_AVX
 #if LANTERN_FAST_MATH_SSE2 && defined (__GNUC__) && ! defined (__clang__) && (defined (__x86_64__) || defined (__i386__))
  #define LANTERN_LANES_AVX 1
 #else
  #define LANTERN_LANES_AVX 0
 #endif
#endif

#if LANTERN_LANES_AVX
 #include <immintrin.h>
#endif

// LANTERN_FORCE_INLINE for the few small functions that sit in per-sample loops, where the
// compiler's size heuristics would otherwise leave a call; LANTERN_NO_INLINE keeps a rarely taken
// or bulky piece out of a loop that would otherwise grow past what the compiler inlines into it;
// LANTERN_FLATTEN inlines everything a function calls.
#if defined (__GNUC__) || defined (__clang__)
 #define LANTERN_FORCE_INLINE inline __attribute__ ((always_inline))
 #define LANTERN_NO_INLINE __attribute__ ((noinline))
 #define LANTERN_FLATTEN __attribute__ ((flatten))
#elif defined (_MSC_VER)
 #define LANTERN_FORCE_INLINE __forceinline
 #define LANTERN_NO_INLINE __declspec (noinline)
 #define LANTERN_FLATTEN
#else
 #define LANTERN_FORCE_INLINE inline
 #define LANTERN_NO_INLINE
 #define LANTERN_FLATTEN
#endif

namespace lantern::dsp
{
// The scalar lanes, float and double: a lane of one. A NaN in a gives b in laneMax and laneMin, as
// SSE's maxps and minps do, so that clamping a NaN lands on a bound.
inline float laneAbs (float a) noexcept { return std::abs (a); }
inline float laneSelect (bool mask, float a, float b) noexcept { return mask ? a : b; }
inline float laneMax (float a, float b) noexcept { return a > b ? a : b; }
inline float laneMin (float a, float b) noexcept { return a < b ? a : b; }
// magnitude, whose sign must be clear, with the sign of sign.
inline float laneWithSignOf (float magnitude, float sign) noexcept { return std::copysign (magnitude, sign); }

// 2^n for whole numbers n in -126 .. 127 held as floats, built in the exponent field.
inline float exp2Whole (float n) noexcept
{
    const auto bits = (std::uint32_t) ((std::int32_t) n + 127) << 23;
    float result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

// Rounded towards zero for |x| < 2^31; a zero comes out as +0.
LANTERN_FORCE_INLINE float laneTruncate (float x) noexcept { return (float) (std::int32_t) x; }

inline double laneAbs (double a) noexcept { return std::abs (a); }
inline double laneSelect (bool mask, double a, double b) noexcept { return mask ? a : b; }
inline double laneMax (double a, double b) noexcept { return a > b ? a : b; }
inline double laneMin (double a, double b) noexcept { return a < b ? a : b; }
inline double laneWithSignOf (double magnitude, double sign) noexcept { return std::copysign (magnitude, sign); }

// 2^n for whole numbers n in -1022 .. 1023.
inline double exp2Whole (double n) noexcept
{
    const auto bits = (std::uint64_t) ((std::int64_t) n + 1023) << 52;
    double result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

// Four floats that take the same arithmetic: one SSE2 register where the target has it, a plain
// array elsewhere. Each backend holds the operations that differ; what is built from them follows
// once for both.
struct Float4
{
#if LANTERN_FAST_MATH_SSE2
    __m128 v;

    Float4 (float x) noexcept : v (_mm_set1_ps (x)) {}
    Float4 (float a, float b, float c, float d) noexcept : v (_mm_setr_ps (a, b, c, d)) {}
    explicit Float4 (__m128 x) noexcept : v (x) {}

    static Float4 load (const float* p) noexcept { return Float4 (_mm_loadu_ps (p)); }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

    // Two floats in lanes 0 and 1, zero above; and lanes 0 and 1 back to two floats. loadl/loadh
    // take any float alignment, where a load through a double pointer would not.
    static Float4 loadLow (const float* p) noexcept { return Float4 (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p))); }
    void storeLow (float* p) const noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }

    // Lanes 0 and 1 to first, 2 and 3 to second.
    void storePairs (float* first, float* second) const noexcept
    {
        storeLow (first);
        _mm_storeh_pi (reinterpret_cast<__m64*> (second), v);
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return Float4 (_mm_add_ps (a.v, b.v)); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return Float4 (_mm_sub_ps (a.v, b.v)); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return Float4 (_mm_mul_ps (a.v, b.v)); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return Float4 (_mm_div_ps (a.v, b.v)); }

    // Like the scalar versions, a NaN in a gives b.
    friend Float4 laneMax (Float4 a, Float4 b) noexcept { return Float4 (_mm_max_ps (a.v, b.v)); }
    friend Float4 laneMin (Float4 a, Float4 b) noexcept { return Float4 (_mm_min_ps (a.v, b.v)); }
    friend Float4 laneAbs (Float4 a) noexcept { return Float4 (_mm_andnot_ps (_mm_set1_ps (-0.0f), a.v)); }

    friend Float4 exp2Whole (Float4 n) noexcept
    {
        const auto biased = _mm_add_epi32 (_mm_cvttps_epi32 (n.v), _mm_set1_epi32 (127));
        return Float4 (_mm_castsi128_ps (_mm_slli_epi32 (biased, 23)));
    }

    friend Float4 laneTruncate (Float4 x) noexcept { return Float4 (_mm_cvtepi32_ps (_mm_cvttps_epi32 (x.v))); }

    // Comparisons give a mask per lane (all bits set where true) for laneSelect.
    friend Float4 operator< (Float4 a, Float4 b) noexcept { return Float4 (_mm_cmplt_ps (a.v, b.v)); }
    friend Float4 operator<= (Float4 a, Float4 b) noexcept { return Float4 (_mm_cmple_ps (a.v, b.v)); }
    friend Float4 operator> (Float4 a, Float4 b) noexcept { return Float4 (_mm_cmpgt_ps (a.v, b.v)); }
    friend Float4 operator>= (Float4 a, Float4 b) noexcept { return Float4 (_mm_cmpge_ps (a.v, b.v)); }
    friend Float4 operator== (Float4 a, Float4 b) noexcept { return Float4 (_mm_cmpeq_ps (a.v, b.v)); }
    friend Float4 operator& (Float4 a, Float4 b) noexcept { return Float4 (_mm_and_ps (a.v, b.v)); }
    friend Float4 operator| (Float4 a, Float4 b) noexcept { return Float4 (_mm_or_ps (a.v, b.v)); }
    friend Float4 laneSelect (Float4 mask, Float4 a, Float4 b) noexcept
    {
        return Float4 (_mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)));
    }
    // x where the mask is true, +0 elsewhere: laneSelect (mask, x, 0) in one operation.
    friend Float4 laneKeep (Float4 mask, Float4 x) noexcept { return Float4 (_mm_and_ps (mask.v, x.v)); }
    // Bit i set where lane i of a mask is true.
    int maskBits() const noexcept { return _mm_movemask_ps (v); }

    // copysign in one operation, for a magnitude whose sign is clear.
    friend Float4 laneWithSignOf (Float4 magnitude, Float4 sign) noexcept
    {
        return Float4 (_mm_or_ps (magnitude.v, _mm_and_ps (_mm_set1_ps (-0.0f), sign.v)));
    }

    // Lanes i0 and i1 of a, then lanes i2 and i3 of b.
    template <int i0, int i1, int i2, int i3>
    static Float4 pick (Float4 a, Float4 b) noexcept { return Float4 (_mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (i3, i2, i1, i0))); }

    // a0 b0 a1 b1 and a2 b2 a3 b3.
    friend Float4 interleaveLow (Float4 a, Float4 b) noexcept { return Float4 (_mm_unpacklo_ps (a.v, b.v)); }
    friend Float4 interleaveHigh (Float4 a, Float4 b) noexcept { return Float4 (_mm_unpackhi_ps (a.v, b.v)); }
#else
    float v[4];

    Float4 (float x) noexcept : v { x, x, x, x } {}
    Float4 (float a, float b, float c, float d) noexcept : v { a, b, c, d } {}

    static Float4 load (const float* p) noexcept { return { p[0], p[1], p[2], p[3] }; }
    void store (float* p) const noexcept { std::memcpy (p, v, sizeof (v)); }
    static Float4 loadLow (const float* p) noexcept { return { p[0], p[1], 0.0f, 0.0f }; }
    void storeLow (float* p) const noexcept { std::memcpy (p, v, 2 * sizeof (float)); }
    void storePairs (float* first, float* second) const noexcept
    {
        storeLow (first);
        std::memcpy (second, v + 2, 2 * sizeof (float));
    }

    // Lane by lane op (a[i], b[i]).
    template <typename Op>
    static Float4 apply (Float4 a, Float4 b, Op op) noexcept { return { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) }; }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x + y; }); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x - y; }); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x * y; }); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x / y; }); }
    friend Float4 laneMax (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return laneMax (x, y); }); }
    friend Float4 laneMin (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return laneMin (x, y); }); }
    friend Float4 laneAbs (Float4 a) noexcept { return apply (a, a, [] (float x, float) { return laneAbs (x); }); }
    friend Float4 exp2Whole (Float4 n) noexcept { return apply (n, n, [] (float x, float) { return exp2Whole (x); }); }
    friend Float4 laneTruncate (Float4 x) noexcept { return apply (x, x, [] (float a, float) { return laneTruncate (a); }); }

    // Masks are 1 where true and 0 where false.
    friend Float4 operator< (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x < y ? 1.0f : 0.0f; }); }
    friend Float4 operator<= (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x <= y ? 1.0f : 0.0f; }); }
    friend Float4 operator> (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x > y ? 1.0f : 0.0f; }); }
    friend Float4 operator>= (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x >= y ? 1.0f : 0.0f; }); }
    friend Float4 operator== (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x == y ? 1.0f : 0.0f; }); }
    friend Float4 operator& (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x != 0.0f && y != 0.0f ? 1.0f : 0.0f; }); }
    friend Float4 operator| (Float4 a, Float4 b) noexcept { return apply (a, b, [] (float x, float y) { return x != 0.0f || y != 0.0f ? 1.0f : 0.0f; }); }
    friend Float4 laneSelect (Float4 mask, Float4 a, Float4 b) noexcept
    {
        return { mask.v[0] != 0.0f ? a.v[0] : b.v[0], mask.v[1] != 0.0f ? a.v[1] : b.v[1], mask.v[2] != 0.0f ? a.v[2] : b.v[2],
                 mask.v[3] != 0.0f ? a.v[3] : b.v[3] };
    }
    friend Float4 laneKeep (Float4 mask, Float4 x) noexcept { return laneSelect (mask, x, 0.0f); }
    int maskBits() const noexcept { return (v[0] != 0.0f ? 1 : 0) | (v[1] != 0.0f ? 2 : 0) | (v[2] != 0.0f ? 4 : 0) | (v[3] != 0.0f ? 8 : 0); }
    friend Float4 laneWithSignOf (Float4 magnitude, Float4 sign) noexcept { return apply (magnitude, sign, [] (float x, float y) { return laneWithSignOf (x, y); }); }

    template <int i0, int i1, int i2, int i3>
    static Float4 pick (Float4 a, Float4 b) noexcept { return { a.v[i0], a.v[i1], b.v[i2], b.v[i3] }; }

    friend Float4 interleaveLow (Float4 a, Float4 b) noexcept { return { a.v[0], b.v[0], a.v[1], b.v[1] }; }
    friend Float4 interleaveHigh (Float4 a, Float4 b) noexcept { return { a.v[2], b.v[2], a.v[3], b.v[3] }; }
#endif

    // a and b in lanes 0 and 1, zero above.
    static Float4 pair (float a, float b) noexcept { return { a, b, 0.0f, 0.0f }; }

    // Lane i, the one way to read a lane: for a constant i the compiler turns the store and the
    // read into one shuffle at most. lane0 and lane1 name it for the lanes read most.
    float lane (int i) const noexcept
    {
        alignas (16) float lanes[4];
        store (lanes);
        return lanes[i];
    }
    float lane0() const noexcept { return lane (0); }
    float lane1() const noexcept { return lane (1); }

    // Four floats from each of two places, as four registers whose lanes 0 and 1 hold a[i] and
    // b[i] (lanes 2 and 3 carry whatever comes along), and back.
    static void transposeFromTwo (const float* a, const float* b, Float4 (&out)[4]) noexcept
    {
        const auto first = load (a), second = load (b);
        out[0] = interleaveLow (first, second);
        out[1] = pick<2, 3, 2, 3> (out[0], out[0]);
        out[2] = interleaveHigh (first, second);
        out[3] = pick<2, 3, 2, 3> (out[2], out[2]);
    }
    static void transposeToTwo (const Float4 (&in)[4], float* a, float* b) noexcept
    {
        const auto low = interleaveLow (in[0], in[1]), high = interleaveLow (in[2], in[3]);
        pick<0, 1, 0, 1> (low, high).store (a);
        pick<2, 3, 2, 3> (low, high).store (b);
    }
};


// std::clamp (v, lo, hi) as max (lo, v), then min (hi, ·): the same value for every input, NaN
// (handed through) and signed zeros included, in two operations where the library form branches.
LANTERN_FORCE_INLINE float clampOrdered (float v, float lo, float hi) noexcept
{
#if LANTERN_FAST_MATH_SSE2 && defined(__GNUC__)
    // In asm: with constant bounds GCC turns the selections into branches and the intrinsics add
    // moves; without it the oscillators' busy scenario ran 3 to 5 % slower.
    asm ("maxss %1, %0" : "+x"(lo) : "x"(v));
    asm ("minss %1, %0" : "+x"(hi) : "x"(lo));
    return hi;
#else
    return laneMin (hi, laneMax (lo, v));
#endif
}

// Four 32-bit integers: the noise's shift registers.
struct Int4
{
#if LANTERN_FAST_MATH_SSE2
    __m128i v;

    explicit Int4 (std::int32_t x) noexcept : v (_mm_set1_epi32 (x)) {}
    explicit Int4 (__m128i x) noexcept : v (x) {}
    Int4 (std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) noexcept : v (_mm_setr_epi32 (a, b, c, d)) {}

    friend Int4 operator^ (Int4 a, Int4 b) noexcept { return Int4 (_mm_xor_si128 (a.v, b.v)); }
    friend Int4 operator| (Int4 a, Int4 b) noexcept { return Int4 (_mm_or_si128 (a.v, b.v)); }

    // Zeros shifted in, at either end: the lanes as unsigned.
    friend Int4 operator<< (Int4 a, int n) noexcept { return Int4 (_mm_slli_epi32 (a.v, n)); }
    friend Int4 operator>> (Int4 a, int n) noexcept { return Int4 (_mm_srli_epi32 (a.v, n)); }

    // Each lane's bits read as a signed whole number.
    friend Float4 signedToFloat (Int4 a) noexcept { return Float4 (_mm_cvtepi32_ps (a.v)); }
    std::uint32_t lane (int i) const noexcept
    {
        alignas (16) std::uint32_t lanes[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (lanes), v);
        return lanes[i];
    }
#else
    std::uint32_t v[4];

    explicit Int4 (std::int32_t x) noexcept : v { (std::uint32_t) x, (std::uint32_t) x, (std::uint32_t) x, (std::uint32_t) x } {}
    Int4 (std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) noexcept
        : v { (std::uint32_t) a, (std::uint32_t) b, (std::uint32_t) c, (std::uint32_t) d } {}

    template <typename Op>
    static Int4 apply (Int4 a, Int4 b, Op op) noexcept
    {
        Int4 r (0);
        for (int i = 0; i < 4; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }

    friend Int4 operator^ (Int4 a, Int4 b) noexcept { return apply (a, b, [] (std::uint32_t x, std::uint32_t y) { return x ^ y; }); }
    friend Int4 operator| (Int4 a, Int4 b) noexcept { return apply (a, b, [] (std::uint32_t x, std::uint32_t y) { return x | y; }); }

    friend Int4 operator<< (Int4 a, int n) noexcept { return apply (a, a, [n] (std::uint32_t x, std::uint32_t) { return x << n; }); }
    friend Int4 operator>> (Int4 a, int n) noexcept { return apply (a, a, [n] (std::uint32_t x, std::uint32_t) { return x >> n; }); }
    friend Float4 signedToFloat (Int4 a) noexcept
    {
        return { (float) (std::int32_t) a.v[0], (float) (std::int32_t) a.v[1], (float) (std::int32_t) a.v[2], (float) (std::int32_t) a.v[3] };
    }
    std::uint32_t lane (int i) const noexcept { return v[i]; }
#endif
};

// The bits of one lane read as a signed whole number, as signedToFloat reads each of Int4's lanes.
inline float signedToFloat (std::uint32_t bits) noexcept { return (float) (std::int32_t) bits; }

// Two doubles that take the same arithmetic: the coefficient maths of two settings at once.
struct Double2
{
#if LANTERN_FAST_MATH_SSE2
    __m128d v;

    Double2 (double x) noexcept : v (_mm_set1_pd (x)) {}
    explicit Double2 (__m128d x) noexcept : v (x) {}
    Double2 (double a, double b) noexcept : v (_mm_setr_pd (a, b)) {}

    // Lanes 0 and 1 of four floats, or lanes 2 and 3, widened.
    static Double2 lowerOf (Float4 x) noexcept { return Double2 (_mm_cvtps_pd (x.v)); }
    static Double2 upperOf (Float4 x) noexcept { return Double2 (_mm_cvtps_pd (_mm_movehl_ps (x.v, x.v))); }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return Double2 (_mm_add_pd (a.v, b.v)); }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return Double2 (_mm_sub_pd (a.v, b.v)); }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return Double2 (_mm_mul_pd (a.v, b.v)); }
    friend Double2 operator/ (Double2 a, Double2 b) noexcept { return Double2 (_mm_div_pd (a.v, b.v)); }
    friend Double2 laneMax (Double2 a, Double2 b) noexcept { return Double2 (_mm_max_pd (a.v, b.v)); }
    friend Double2 laneMin (Double2 a, Double2 b) noexcept { return Double2 (_mm_min_pd (a.v, b.v)); }
    friend Double2 laneAbs (Double2 a) noexcept { return Double2 (_mm_andnot_pd (_mm_set1_pd (-0.0), a.v)); }
    friend Double2 laneWithSignOf (Double2 magnitude, Double2 sign) noexcept
    {
        return Double2 (_mm_or_pd (magnitude.v, _mm_and_pd (_mm_set1_pd (-0.0), sign.v)));
    }
    friend Double2 operator> (Double2 a, Double2 b) noexcept { return Double2 (_mm_cmpgt_pd (a.v, b.v)); }
    friend Double2 laneSelect (Double2 mask, Double2 a, Double2 b) noexcept
    {
        return Double2 (_mm_or_pd (_mm_and_pd (mask.v, a.v), _mm_andnot_pd (mask.v, b.v)));
    }
    double lane (int i) const noexcept
    {
        alignas (16) double lanes[2];
        _mm_store_pd (lanes, v);
        return lanes[i];
    }

    // 2^n for whole numbers n in -1022 .. 1023: n + 1023 lands in the low mantissa bits of
    // n + 1023 + 2^52, and from there is shifted into the exponent field.
    friend Double2 exp2Whole (Double2 n) noexcept
    {
        const auto biased = _mm_castpd_si128 (_mm_add_pd (n.v, _mm_set1_pd (4503599627370496.0 + 1023.0)));
        return Double2 (_mm_castsi128_pd (_mm_slli_epi64 (biased, 52)));
    }
#else
    double v[2];

    Double2 (double x) noexcept : v { x, x } {}
    Double2 (double a, double b) noexcept : v { a, b } {}

    static Double2 lowerOf (Float4 x) noexcept { return { (double) x.v[0], (double) x.v[1] }; }
    static Double2 upperOf (Float4 x) noexcept { return { (double) x.v[2], (double) x.v[3] }; }

    template <typename Op>
    static Double2 apply (Double2 a, Double2 b, Op op) noexcept { return { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]) }; }

    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return apply (a, b, [] (double x, double y) { return x + y; }); }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return apply (a, b, [] (double x, double y) { return x - y; }); }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return apply (a, b, [] (double x, double y) { return x * y; }); }
    friend Double2 operator/ (Double2 a, Double2 b) noexcept { return apply (a, b, [] (double x, double y) { return x / y; }); }
    friend Double2 laneMax (Double2 a, Double2 b) noexcept { return apply (a, b, [] (double x, double y) { return laneMax (x, y); }); }
    friend Double2 laneMin (Double2 a, Double2 b) noexcept { return apply (a, b, [] (double x, double y) { return laneMin (x, y); }); }
    friend Double2 laneAbs (Double2 a) noexcept { return apply (a, a, [] (double x, double) { return laneAbs (x); }); }
    friend Double2 laneWithSignOf (Double2 magnitude, Double2 sign) noexcept { return apply (magnitude, sign, [] (double x, double y) { return laneWithSignOf (x, y); }); }
    friend Double2 operator> (Double2 a, Double2 b) noexcept { return apply (a, b, [] (double x, double y) { return x > y ? 1.0 : 0.0; }); }
    friend Double2 laneSelect (Double2 mask, Double2 a, Double2 b) noexcept
    {
        return { mask.v[0] != 0.0 ? a.v[0] : b.v[0], mask.v[1] != 0.0 ? a.v[1] : b.v[1] };
    }
    double lane (int i) const noexcept { return v[i]; }
    friend Double2 exp2Whole (Double2 n) noexcept { return apply (n, n, [] (double x, double) { return exp2Whole (x); }); }
#endif
};


// Eight floats as two Float4: the eight-lane operations four lanes a register, for a compiler or
// a processor without AVX. Each lane takes the same operation as in Float4.
struct Float4x2
{
    Float4 low, high;

    Float4x2 (float x) noexcept : low (x), high (x) {}
    Float4x2 (Float4 lowHalf, Float4 highHalf) noexcept : low (lowHalf), high (highHalf) {}

    static Float4x2 load (const float* p) noexcept { return { Float4::load (p), Float4::load (p + 4) }; }
    void store (float* p) const noexcept
    {
        low.store (p);
        high.store (p + 4);
    }

    static Float4x2 join (Float4 lowHalf, Float4 highHalf) noexcept { return { lowHalf, highHalf }; }
    static Float4x2 twice (Float4 x) noexcept { return { x, x }; }
    Float4 lowHalf() const noexcept { return low; }
    Float4 highHalf() const noexcept { return high; }

    // a, a, b, b in four lanes.
    static Float4 pairsOf (const float* a, const float* b) noexcept { return Float4 (*a, *a, *b, *b); }

    friend Float4x2 operator+ (Float4x2 a, Float4x2 b) noexcept { return { a.low + b.low, a.high + b.high }; }
    friend Float4x2 operator- (Float4x2 a, Float4x2 b) noexcept { return { a.low - b.low, a.high - b.high }; }
    friend Float4x2 operator* (Float4x2 a, Float4x2 b) noexcept { return { a.low * b.low, a.high * b.high }; }
    friend Float4x2 operator/ (Float4x2 a, Float4x2 b) noexcept { return { a.low / b.low, a.high / b.high }; }
    friend Float4x2 laneMax (Float4x2 a, Float4x2 b) noexcept { return { laneMax (a.low, b.low), laneMax (a.high, b.high) }; }
    friend Float4x2 laneMin (Float4x2 a, Float4x2 b) noexcept { return { laneMin (a.low, b.low), laneMin (a.high, b.high) }; }
    friend Float4x2 exp2Whole (Float4x2 n) noexcept { return { exp2Whole (n.low), exp2Whole (n.high) }; }
};

// Float8: eight floats in one AVX register where the compiler can build AVX code beside the SSE2
// build and the processor runs it, Float4x2 elsewhere; the same code over either. GCC only: its
// target attribute lets a function built for AVX inline the lane templates written for SSE2.
// LANTERN_WIDE_FUNCTION marks a function that runs Float8 code: built for AVX where Float8 is AVX,
// with everything it calls inlined, as the lane templates only take AVX operations there. Call it
// only where hasFloat8() holds.
#if LANTERN_LANES_AVX
 #define LANTERN_AVX __attribute__ ((target ("avx")))
 #define LANTERN_WIDE_FUNCTION __attribute__ ((target ("avx"), flatten))

// Internal to each unit: GCC then inlines its AVX operations through the lane templates into a
// wide function, where as shared inline functions it leaves some as calls, and a call breaks, as
// SSE2 code and AVX code pass an eight-lane value in different ways.
namespace
{
struct Float8
{
    __m256 v;

    LANTERN_AVX Float8 (float x) noexcept : v (_mm256_set1_ps (x)) {}
    LANTERN_AVX explicit Float8 (__m256 x) noexcept : v (x) {}

    LANTERN_AVX static Float8 load (const float* p) noexcept { return Float8 (_mm256_loadu_ps (p)); }
    LANTERN_AVX void store (float* p) const noexcept { _mm256_storeu_ps (p, v); }

    LANTERN_AVX static Float8 join (Float4 lowHalf, Float4 highHalf) noexcept
    {
        return Float8 (_mm256_insertf128_ps (_mm256_castps128_ps256 (lowHalf.v), highHalf.v, 1));
    }
    LANTERN_AVX static Float8 twice (Float4 x) noexcept { return join (x, x); }
    LANTERN_AVX Float4 lowHalf() const noexcept { return Float4 (_mm256_castps256_ps128 (v)); }
    LANTERN_AVX Float4 highHalf() const noexcept { return Float4 (_mm256_extractf128_ps (v, 1)); }

    LANTERN_AVX static Float4 pairsOf (const float* a, const float* b) noexcept
    {
        return Float4 (_mm_blend_ps (_mm_broadcast_ss (a), _mm_broadcast_ss (b), 0xc));
    }

    LANTERN_AVX friend Float8 operator+ (Float8 a, Float8 b) noexcept { return Float8 (_mm256_add_ps (a.v, b.v)); }
    LANTERN_AVX friend Float8 operator- (Float8 a, Float8 b) noexcept { return Float8 (_mm256_sub_ps (a.v, b.v)); }
    LANTERN_AVX friend Float8 operator* (Float8 a, Float8 b) noexcept { return Float8 (_mm256_mul_ps (a.v, b.v)); }
    LANTERN_AVX friend Float8 operator/ (Float8 a, Float8 b) noexcept { return Float8 (_mm256_div_ps (a.v, b.v)); }
    LANTERN_AVX friend Float8 laneMax (Float8 a, Float8 b) noexcept { return Float8 (_mm256_max_ps (a.v, b.v)); }
    LANTERN_AVX friend Float8 laneMin (Float8 a, Float8 b) noexcept { return Float8 (_mm256_min_ps (a.v, b.v)); }

    // (n + 127) * 2^23 is exact for every whole n in -126 .. 127 and below 2^31, so converting it
    // gives the exponent field directly: the bits Float4's integer shift builds, in the float
    // operations AVX has eight lanes for.
    LANTERN_AVX friend Float8 exp2Whole (Float8 n) noexcept
    {
        const auto field = _mm256_mul_ps (_mm256_add_ps (n.v, _mm256_set1_ps (127.0f)), _mm256_set1_ps (8388608.0f));
        return Float8 (_mm256_castsi256_ps (_mm256_cvttps_epi32 (field)));
    }
};
} // namespace

// Also checks that the system saves the wide registers.
inline bool hasFloat8() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}

 #undef LANTERN_AVX
#else
 #define LANTERN_WIDE_FUNCTION LANTERN_FLATTEN

using Float8 = Float4x2;

inline bool hasFloat8() noexcept { return true; }
#endif

// ---- Runs over lanes: the effects' lane operations -----------------------------------------
// A run is stepped through at width 4 and its rest at width 1 by one step written once over the
// lane type; float is a lane of one.

template <typename T>
inline constexpr int laneWidth = 1;
template <>
inline constexpr int laneWidth<Float4> = 4;

template <typename T>
LANTERN_FORCE_INLINE T loadLanes (const float* p) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return *p;
    else
        return T::load (p);
}

LANTERN_FORCE_INLINE void storeLanes (float x, float* p) noexcept { *p = x; }
LANTERN_FORCE_INLINE void storeLanes (Float4 x, float* p) noexcept { x.store (p); }

// Calls step (T(), i) for i = begin, begin + width, ... while a whole T fits before end; returns
// the first i left over, for the next narrower type to carry on from.
template <typename T, typename Step>
LANTERN_FORCE_INLINE int stepLanes (int begin, int end, Step&& step) noexcept
{
    for (; begin + laneWidth<T> <= end; begin += laneWidth<T>)
        step (T (0.0f), begin);
    return begin;
}

// x + 0, 1, 2 ... in the lanes: the positions of a run's samples from the first one's.
LANTERN_FORCE_INLINE float lanePositions (float first) noexcept { return first; }
LANTERN_FORCE_INLINE Float4 lanePositions (Float4 first) noexcept { return first + Float4 (0.0f, 1.0f, 2.0f, 3.0f); }


// std::floor for |x| < 2^31, without the library call; a zero comes out as +0.
template <typename T>
LANTERN_FORCE_INLINE T laneFloor (T x) noexcept
{
    const auto truncated = laneTruncate (x);
    return truncated - laneSelect (truncated > x, T (1.0f), T (0.0f));
}

// The largest lane.
LANTERN_FORCE_INLINE float laneLargest (float x) noexcept { return x; }
LANTERN_FORCE_INLINE float laneLargest (Float4 x) noexcept
{
    const auto pairs = laneMax (x, Float4::pick<2, 3, 2, 3> (x, x));
    return laneMax (pairs.lane0(), pairs.lane1());
}
// a + (b - a)·t: a crossfade, a one-pole low-pass step, a linear interpolation.
template <typename T>
LANTERN_FORCE_INLINE T mixTowards (T a, T b, T t) noexcept
{
    return a + (b - a) * t;
}
// Pairs of floats from p on, split: the first of each pair into even, the second into odd.
LANTERN_FORCE_INLINE void laneUnzip (const float* p, float& even, float& odd) noexcept
{
    even = p[0];
    odd = p[1];
}
LANTERN_FORCE_INLINE void laneUnzip (const float* p, Float4& even, Float4& odd) noexcept
{
    const auto first = Float4::load (p), second = Float4::load (p + 4);
    even = Float4::pick<0, 2, 0, 2> (first, second);
    odd = Float4::pick<1, 3, 1, 3> (first, second);
}

// ---- End of the effects' lane operations ----------------------------------------------------
} // namespace lantern::dsp

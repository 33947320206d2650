#pragma once

#include "dsp/Lanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace lantern::dsp
{
// e^x for x in [-87, 88], where the result and 2^n stay normal floats, as mantissa * scale with
// scale = 2^n exactly: a caller that goes on to multiply e^x by a constant can fold the constant
// into the scale, which leaves every result bit for bit the same and one multiplication less on
// the path from x. Cody-Waite reduction to r = x - n ln2 with |r| <= ln2/2, then
// e^r = 1 + r + r^2 P(r) with Cephes's degree-5 minimax P. Within 8.1e-8 relative error of the
// exact value over the whole range (glibc's expf: 6e-8), at a fraction of its cost and free of
// branches, so the same code serves one float and four.
template <typename T>
struct ExpFactors
{
    T mantissa, scale;
};

template <typename T>
ExpFactors<T> fastExpFactors (T x) noexcept
{
    // Adding and taking away 1.5 * 2^23 rounds to the nearest whole number in either type.
    const T magic (12582912.0f);
    const auto n = (x * T (1.44269504088896341f) + magic) - magic;
    auto r = x - n * T (0.693359375f);
    r = r - n * T (-2.12194440e-4f);

    // P in Estrin's form, pairs of terms side by side: a chain of five operations instead of
    // Horner's ten, for the loops that wait on it.
    const auto r2 = r * r;
    const auto low = T (1.6666665459e-1f) * r + T (5.0000001201e-1f);
    const auto mid = T (8.3334519073e-3f) * r + T (4.1665795894e-2f);
    const auto high = T (1.9875691500e-4f) * r + T (1.3981999507e-3f);
    const auto p = (mid * r2 + low) + high * (r2 * r2);
    return { p * r2 + r + T (1.0f), exp2Whole (n) };
}

template <typename T>
T fastExpInRange (T x) noexcept
{
    const auto e = fastExpFactors (x);
    return e.mantissa * e.scale;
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


// tanh as a (13, 6) rational minimax fit, the form Eigen uses for single precision, for one float
// or four with the same operations in every lane: within 4.2e-7 of the exact value, relative and
// absolute, over the whole line (a few float steps), at a fraction of std::tanh's cost. Saturation
// to +-1 beyond |x| = 7.9, x itself below 4e-4; a NaN stays a NaN. Inline, so that the filters
// keep it in registers instead of calling it.
template <typename T>
LANTERN_FORCE_INLINE T rationalTanh (T x) noexcept
{
    const auto c = laneMin (laneMax (x, T (-7.90531110763549805f)), T (7.90531110763549805f));
    const auto x2 = c * c;
    auto p = T (-2.76076847742355e-16f);
    p = p * x2 + T (2.00018790482477e-13f);
    p = p * x2 + T (-8.60467152213735e-11f);
    p = p * x2 + T (5.12229709037114e-08f);
    p = p * x2 + T (1.48572235717979e-05f);
    p = p * x2 + T (6.37261928875436e-04f);
    p = p * x2 + T (4.89352455891786e-03f);
    auto q = T (1.19825839466702e-06f);
    q = q * x2 + T (1.18534705686654e-04f);
    q = q * x2 + T (2.26843463243900e-03f);
    q = q * x2 + T (4.89352518554385e-03f);
    // The lane clamp turns a NaN into a bound, so a NaN is handed through as the scalar clamp does.
    return laneSelect (laneAbs (x) < T (4.0e-4f), x, laneSelect (x == x, c * p / q, x));
}

// Double-precision stand-ins for the library's tan, cos and log cosh where a coefficient or an
// antiderivative needs every bit of a double: inline and free of table look-ups, at a fraction of
// the calls' cost. Their errors stay within a few units in the last place of a double, so results
// rounded to float match the library's nearly always.
namespace fastmath
{
constexpr double halfPiHigh = 1.57079632679489655800;   // pi/2 = halfPiHigh + halfPiLow
constexpr double halfPiLow = 6.12323399573676603587e-17;

// Cephes's tan rational for |y| <= pi/4, returned as numerator over denominator; T is double or
// Double2.
template <typename T>
void tanQuotient (T y, T& numerator, T& denominator) noexcept
{
    const auto z = y * y;
    const auto p = (T (-1.30936939181383777646e4) * z + T (1.15351664838587416140e6)) * z - T (1.79565251976484877988e7);
    const auto q = (((z + T (1.36812963470692954678e4)) * z - T (1.32089234440210967447e6)) * z + T (2.50083801823357915839e7)) * z
                 - T (5.38695755929454629881e7);
    numerator = y * (q + z * p);
    denominator = q;
}

// Cephes's sin and cos polynomials for |r| <= pi/4.
template <typename T>
T sinQuarter (T r) noexcept
{
    const auto z = r * r;
    auto p = T (1.58962301576546568060e-10);
    p = p * z - T (2.50507477628578072866e-8);
    p = p * z + T (2.75573136213857245213e-6);
    p = p * z - T (1.98412698295895385996e-4);
    p = p * z + T (8.33333333332211858878e-3);
    p = p * z - T (1.66666666666666307295e-1);
    return r + r * z * p;
}

template <typename T>
T cosQuarter (T r) noexcept
{
    const auto z = r * r;
    auto p = T (-1.13585365213876817300e-11);
    p = p * z + T (2.08757008419747316778e-9);
    p = p * z - T (2.75573141792967388112e-7);
    p = p * z + T (2.48015872888517045348e-5);
    p = p * z - T (1.38888888888730564116e-3);
    p = p * z + T (4.16666666666665929218e-2);
    return T (1.0) - T (0.5) * z + z * z * p;
}

// Adding and taking away 1.5 * 2^52 rounds a double to the nearest whole number.
template <typename T>
T nearestWhole (T x) noexcept
{
    const T magic (6755399441055744.0);
    return (x + magic) - magic;
}

// e^x for x <= 0 (below -708 it gives e^-708), Cephes's Pade form after a Cody-Waite reduction.
template <typename T>
T expNonPositive (T x) noexcept
{
    x = laneMax (x, T (-708.0));
    const auto n = nearestWhole (x * T (1.44269504088896340736));
    auto r = x - n * T (6.93145751953125e-1);
    r = r - n * T (1.42860682030941723212e-6);
    const auto rr = r * r;
    const auto px = ((T (1.26177193074810590878e-4) * rr + T (3.02994407707441961300e-2)) * rr + T (9.99999999999999999910e-1)) * r;
    const auto qx = ((T (3.00198505138664455042e-6) * rr + T (2.52448340349684104192e-3)) * rr + T (2.27265548208155028766e-1)) * rr
                  + T (2.00000000000000000009e0);
    return (T (1.0) + T (2.0) * (px / (qx - px))) * exp2Whole (n);
}

// log(1 + x) for 1 + x in [sqrt(1/2), sqrt(2)]: 2 atanh(s) with s = x / (2 + x), the series after its
// first term replaced by a degree-6 Chebyshev fit in s^2.
template <typename T>
T log1pNearOne (T x) noexcept
{
    const auto s = x / (T (2.0) + x);
    const auto w = s * s;
    auto r = T (0.1461644968504340586);
    r = r * w + T (0.15331721600556041269);
    r = r * w + T (0.1818288912526172208);
    r = r * w + T (0.22222211134795079855);
    r = r * w + T (0.28571428625975484921);
    r = r * w + T (0.3999999999989950449);
    r = r * w + T (0.66666666666666696862);
    return T (2.0) * s + s * w * r;
}
} // namespace fastmath

// tan x for |x| <= pi/2 (beyond, the nearer end; a NaN gives pi/2's), within 4.5e-16 relative: the
// rational on |x| <= pi/4 and the reciprocal of its value at pi/2 - |x| above. Finite everywhere.
// T is double or Double2, with the same operations in every lane.
template <typename T>
T fastTan (T x) noexcept
{
    const T halfPiHigh (fastmath::halfPiHigh);
    const auto a = laneMin (laneAbs (x), halfPiHigh);
    const auto far = a > T (0.78539816339744830962);
    T numerator (0.0), denominator (0.0);
    fastmath::tanQuotient (laneSelect (far, (halfPiHigh - a) + T (fastmath::halfPiLow), a), numerator, denominator);
    return laneWithSignOf (laneSelect (far, denominator, numerator) / laneSelect (far, numerator, denominator), x);
}

// cos x, within 3.4e-16 absolute for |x| <= 1e8: reduction by pi/2 in three parts (exact there),
// then the quadrant's polynomial, the same on every platform. Larger inputs and NaN take std::cos,
// as accurate as the C library's (MinGW's errs by 1e-13 beyond 1e6). One double only: a lane form
// must evaluate both quadrant polynomials and select, which cost the drive's fold shape more than
// the lanes give back while nothing runs it in lanes.
inline double fastCos (double x) noexcept
{
    if (! (std::abs (x) <= 1.0e8))
        return std::cos (x);

    const auto n = fastmath::nearestWhole (x * 0.63661977236758134308);
    const auto r = ((x - n * 1.57079625129699707031) - n * 7.54978941586159635336e-8) - n * 5.39030285815811905290e-15;
    switch ((std::int64_t) n & 3)
    {
        case 0:  return fastmath::cosQuarter (r);
        case 1:  return -fastmath::sinQuarter (r);
        case 2:  return -fastmath::cosQuarter (r);
        default: return fastmath::sinQuarter (r);
    }
}

// log cosh x = |x| + log((1 + e^(-2|x|)) / 2), within 4.5e-16 (1 + |x|) absolute for finite x; the
// logarithm's argument lies in (1/2, 1], taken as log1p of e^(-2|x|) less log 2 below sqrt(2) - 1 and
// as log1p((e^(-2|x|) - 1) / 2) above. T is double or Double2. Inline: the soft drive shape calls
// it for every sample, where the call showed in the factory programs' timings.
template <typename T>
LANTERN_FORCE_INLINE T fastLogCosh (T x) noexcept
{
    const auto a = laneAbs (x);
    const auto e = fastmath::expNonPositive (T (-2.0) * a);
    const auto high = e > T (0.41421356237309504880);
    const auto log = fastmath::log1pNearOne (laneSelect (high, (e - T (1.0)) * T (0.5), e))
                   - laneSelect (high, T (0.0), T (0.69314718055994530942));
    return log + a;
}
} // namespace lantern::dsp

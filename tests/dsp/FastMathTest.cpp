#include "dsp/DspUtilities.h"
#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
struct ErrorRange
{
    double from, to;
    double maxAbsolute, maxRelative;
};

// Walks the range in small steps and returns the largest absolute and relative error against the
// double-precision reference.
template <typename Fast, typename Exact>
std::pair<double, double> worstErrors (const ErrorRange& range, Fast fast, Exact exact)
{
    double worstAbsolute = 0.0, worstRelative = 0.0;
    const auto step = (range.to - range.from) / 400000.0;
    for (auto v = range.from; v <= range.to; v += step)
    {
        const auto x = (float) v;
        const auto expected = exact ((double) x);
        const auto error = std::abs ((double) fast (x) - expected);
        worstAbsolute = std::max (worstAbsolute, error);
        if (expected != 0.0)
            worstRelative = std::max (worstRelative, error / std::abs (expected));
    }
    return { worstAbsolute, worstRelative };
}

// Inputs where approximations built on range reduction or clamping go wrong first.
const float awkwardInputs[] = {
    0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(), 1.0e-20f,
    1.0e3f, -1.0e3f, 1.0e20f, -1.0e20f, std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
};
} // namespace

TEST (FastMath, TanhStaysWithinItsStatedErrorOverTheLine)
{
    const ErrorRange ranges[] = {
        { -1.0e-3, 1.0e-3, 4.2e-7, 4.2e-7 },  // the pass-through below 4e-4
        { -1.0, 1.0, 4.2e-7, 4.2e-7 },
        { -9.0, 9.0, 4.2e-7, 4.2e-7 },        // into the saturation past 7.9
        { -100.0, 100.0, 4.2e-7, 4.2e-7 },
    };

    for (const auto& range : ranges)
    {
        const auto [absolute, relative] = worstErrors (range, lantern::dsp::fastTanh, [] (double x) { return std::tanh (x); });
        EXPECT_LE (absolute, range.maxAbsolute) << "over " << range.from << " .. " << range.to;
        EXPECT_LE (relative, range.maxRelative) << "over " << range.from << " .. " << range.to;
    }

    for (const auto x : awkwardInputs)
    {
        const auto y = lantern::dsp::fastTanh (x);
        EXPECT_TRUE (std::isfinite (y)) << x;
        EXPECT_LE (std::abs (y), 1.0f) << x;
        EXPECT_EQ (std::signbit (y), std::signbit (x)) << x;
    }
}

TEST (FastMath, ExpAndTanStayWithinTheirStatedErrorAndAgreeLaneForLane)
{
    using lantern::dsp::Float4;
    const auto expScalar = [] (float x) { return lantern::dsp::fastExp (x); };
    const auto tanScalar = [] (float x) { return lantern::dsp::fastTanQuarter (x); };

    struct Case
    {
        const char* name;
        float (*fast) (float);
        Float4 (*fastLanes) (Float4);
        double (*exact) (double);
        ErrorRange range;
    };
    const Case cases[] = {
        { "exp", expScalar, lantern::dsp::fastExp<Float4>, [] (double x) { return std::exp (x); }, { -87.0, 88.0, 1.0e38, 8.1e-8 } },
        { "exp", expScalar, lantern::dsp::fastExp<Float4>, [] (double x) { return std::exp (x); }, { -1.0, 1.0, 2.2e-7, 8.1e-8 } },
        { "tan", tanScalar, lantern::dsp::fastTanQuarter<Float4>, [] (double x) { return std::tan (x); }, { -0.785398, 0.785398, 9.2e-8, 9.2e-8 } },
    };

    for (const auto& c : cases)
    {
        const auto [absolute, relative] = worstErrors (c.range, c.fast, c.exact);
        EXPECT_LE (absolute, c.range.maxAbsolute) << c.name << " over " << c.range.from << " .. " << c.range.to;
        EXPECT_LE (relative, c.range.maxRelative) << c.name << " over " << c.range.from << " .. " << c.range.to;

        // The four-lane version runs the same operations: each lane equals the scalar result.
        for (auto v = c.range.from; v < c.range.to; v += (c.range.to - c.range.from) / 997.0)
        {
            const float in[4] = { (float) v, (float) (0.5 * v), (float) (-0.25 * v), (float) (0.9 * v) };
            float out[4];
            c.fastLanes (Float4::load (in)).store (out);
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_EQ (out[lane], c.fast (in[lane])) << c.name << " lane " << lane << " at " << in[lane];
        }

        for (const auto x : awkwardInputs)
            EXPECT_TRUE (std::isfinite (c.fast (x)) && std::isfinite (c.fast (-x))) << c.name << " at " << x;
        EXPECT_TRUE (std::isfinite (c.fast (std::numeric_limits<float>::quiet_NaN()))) << c.name;
    }
}

TEST (FastMath, TanhLanesMatchTheScalarTanh)
{
    using lantern::dsp::Float4;
    for (auto v = -12.0; v <= 12.0; v += 24.0 / 200003.0)
    {
        const auto x = (float) v;
        const float in[4] = { x, -0.5f * x, 1.0e-4f * x, 3.0f * x };
        float out[4];
        lantern::dsp::rationalTanh (Float4::load (in)).store (out);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_EQ (out[lane], lantern::dsp::fastTanh (in[lane])) << "lane " << lane << " at " << in[lane];
    }

    for (const auto x : awkwardInputs)
    {
        float out[4];
        lantern::dsp::rationalTanh (Float4 (x, -x, x, -x)).store (out);
        EXPECT_EQ (out[0], lantern::dsp::fastTanh (x)) << x;
        EXPECT_EQ (out[1], lantern::dsp::fastTanh (-x)) << x;
    }

    // A NaN stays a NaN in a lane too, as the scalar clamp lets it through.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    float out[4];
    lantern::dsp::rationalTanh (Float4 (nan, 0.5f, nan, -0.5f)).store (out);
    EXPECT_TRUE (std::isnan (lantern::dsp::fastTanh (nan)) && std::isnan (lantern::dsp::rationalTanh (nan)));
    EXPECT_TRUE (std::isnan (out[0]) && std::isnan (out[2]));
    EXPECT_EQ (out[1], lantern::dsp::fastTanh (0.5f));
}

namespace
{
// Long double tangent and cosine of a double, exact to far below the bounds tested here on every
// platform. MinGW's tanl and cosl use the x87's own instructions, which reduce by a 66-bit pi: near
// the tangent's poles and for large arguments they miss by up to 1e-5. So the argument is reduced by
// pi/2 here, in three parts (k * c1 and k * c2 are exact for |k| < 2^31), and the library is only
// asked within a quarter turn of zero, where no reduction happens.
struct QuarterTurns
{
    long double rest;
    int quadrant; // 0..3
};

QuarterTurns reduceByHalfPi (double x)
{
    constexpr long double c1 = 0x1.921fb544p0L, c2 = 0x1.0b4611a6p-34L, c3 = 0x1.3198a2e03707344ap-69L;
    constexpr long double twoOverPi = 0x1.45f306dc9c882a54p-1L;
    const auto k = std::nearbyint ((long double) x * twoOverPi);
    const auto rest = (((long double) x - k * c1) - k * c2) - k * c3;
    return { rest, (int) (((long long) k % 4 + 4) % 4) };
}

long double referenceTan (double x)
{
    const auto [rest, quadrant] = reduceByHalfPi (x);
    return quadrant % 2 == 0 ? tanl (rest) : -1.0L / tanl (rest);
}

long double referenceCos (double x)
{
    const auto [rest, quadrant] = reduceByHalfPi (x);
    switch (quadrant)
    {
        case 0: return cosl (rest);
        case 1: return -sinl (rest);
        case 2: return -cosl (rest);
        default: return sinl (rest);
    }
}
} // namespace

TEST (FastMath, DoublePrecisionTanCosAndLogCoshStayWithinTheirStatedError)
{
    // Against long double references; the log cosh bound scales with 1 + |x|, the size of its
    // two terms.
    struct Case
    {
        const char* name;
        double (*fast) (double);
        long double (*exact) (double);
        double from, to, bound;
        bool relative, scaledByMagnitude;
    };
    const Case cases[] = {
        { "tan", lantern::dsp::fastTan<double>, referenceTan, -1.5707963267948966, 1.5707963267948966, 4.5e-16, true, false },
        { "tan", lantern::dsp::fastTan<double>, referenceTan, 1.55, 1.5707963267948966, 4.5e-16, true, false },
        { "cos", lantern::dsp::fastCos, referenceCos, -10.0, 10.0, 3.4e-16, false, false },
        { "cos", lantern::dsp::fastCos, referenceCos, -1.0e6, 1.0e6, 3.4e-16, false, false },
        { "cos", lantern::dsp::fastCos, referenceCos, 1.0e6, 1.0e8, 3.4e-16, false, false },
        { "log cosh", lantern::dsp::fastLogCosh, [] (double x) { return logl (coshl ((long double) x)); }, -1.0, 1.0, 4.5e-16, false, true },
        { "log cosh", lantern::dsp::fastLogCosh, [] (double x) { return logl (coshl ((long double) x)); }, -800.0, 800.0, 4.5e-16, false, true },
    };

    for (const auto& c : cases)
    {
        auto worst = 0.0;
        const auto step = (c.to - c.from) / 400000.0;
        for (auto x = c.from; x <= c.to; x += step)
        {
            const auto expected = c.exact (x);
            auto error = (double) std::abs ((long double) c.fast (x) - expected);
            if (c.relative)
                error /= (double) std::abs (expected);
            if (c.scaledByMagnitude)
                error /= 1.0 + std::abs (x);
            worst = std::max (worst, error);
        }
        EXPECT_LE (worst, c.bound) << c.name << " over " << c.from << " .. " << c.to;
    }

    const double extremes[] = { 0.0, -0.0, 1.0e-300, 1.0e20, -1.0e20, 1.0e300, -1.0e300, std::numeric_limits<double>::max() };
    for (const auto x : extremes)
        for (const auto& c : cases)
            EXPECT_TRUE (std::isfinite (c.fast (x))) << c.name << " at " << x;
}

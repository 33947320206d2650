#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace lantern::dsp;

namespace
{
// How the test reads and writes the lanes of each type; a scalar is a lane type of width one.
template <typename T>
struct LaneAccess;

template <>
struct LaneAccess<float>
{
    using Scalar = float;
    static constexpr int width = 1;
    static float make (const float* v) { return v[0]; }
    static float lane (float x, int) { return x; }
};

template <>
struct LaneAccess<Float4>
{
    using Scalar = float;
    static constexpr int width = 4;
    static Float4 make (const float* v) { return Float4::load (v); }
    static float lane (Float4 x, int i)
    {
        float v[4];
        x.store (v);
        return v[i];
    }
};

template <>
struct LaneAccess<double>
{
    using Scalar = double;
    static constexpr int width = 1;
    static double make (const double* v) { return v[0]; }
    static double lane (double x, int) { return x; }
};

template <>
struct LaneAccess<Double2>
{
    using Scalar = double;
    static constexpr int width = 2;
    static Double2 make (const double* v) { return { v[0], v[1] }; }
    static double lane (Double2 x, int i) { return x.lane (i); }
};

// The same bits, or NaN both: C++ leaves a NaN's sign and payload to the compiler, which may swap
// the operands of an addition in plain code. Which operand a selection or a clamp hands through is
// still checked, on the non-NaN one.
template <typename S>
bool sameBits (S a, S b)
{
    return std::memcmp (&a, &b, sizeof (S)) == 0 || (std::isnan (a) && std::isnan (b));
}

// Signed zeros, infinities, NaNs of both signs, denormals, and ordinary values that would show a
// swapped operand or a lane taken from its neighbour.
template <typename S>
std::vector<S> probeValues()
{
    const auto nan = std::numeric_limits<S>::quiet_NaN(), inf = std::numeric_limits<S>::infinity();
    return { S (0), -S (0), S (1), S (-1), S (0.5), S (-2.75), S (3.25), S (1.0e-3), S (-7.5e4),
             std::numeric_limits<S>::denorm_min(), -std::numeric_limits<S>::min(), inf, -inf, nan, -nan };
}

template <typename T>
struct BinaryCase
{
    using S = typename LaneAccess<T>::Scalar;
    const char* name;
    std::function<T (T, T)> lanes;
    std::function<S (S, S)> scalar;
};

// Every pair of probe values passes through the lanes, spread so that each lane sees each pair.
template <typename T>
void expectLanesMatch (const BinaryCase<T>& c, const std::vector<typename LaneAccess<T>::Scalar>& values)
{
    using A = LaneAccess<T>;
    using S = typename A::Scalar;
    std::vector<S> a, b;
    for (auto x : values)
        for (auto y : values)
        {
            a.push_back (x);
            b.push_back (y);
        }
    while (a.size() % (size_t) (A::width * A::width) != 0)
    {
        a.push_back (S (0.25));
        b.push_back (S (-0.125));
    }

    for (int shift = 0; shift < A::width; ++shift)
        for (size_t i = 0; i + (size_t) A::width <= a.size(); i += (size_t) A::width)
        {
            S x[4], y[4];
            for (int k = 0; k < A::width; ++k)
            {
                const auto from = i + (size_t) ((k + shift) % A::width);
                x[k] = a[from];
                y[k] = b[from];
            }
            const auto result = c.lanes (A::make (x), A::make (y));
            for (int k = 0; k < A::width; ++k)
                ASSERT_TRUE (sameBits (A::lane (result, k), c.scalar (x[k], y[k])))
                    << c.name << " of " << x[k] << " and " << y[k] << " in lane " << k << " gives " << A::lane (result, k);
        }
}

template <typename T>
class LaneTypes : public ::testing::Test
{
};

using AllLaneTypes = ::testing::Types<float, Float4, double, Double2>;
TYPED_TEST_SUITE (LaneTypes, AllLaneTypes);
} // namespace

// Each lane of every width takes exactly the scalar operation, to the bit and for every input:
// code written once over the lane type then gives the same sound at every width and on both
// backends.
TYPED_TEST (LaneTypes, EveryLaneTakesTheScalarOperation)
{
    using T = TypeParam;
    using S = typename LaneAccess<T>::Scalar;
    const auto mask = [] (T m) { return laneSelect (m, T (S (1)), T (S (0))); };

    std::vector<BinaryCase<T>> cases {
        { "+", [] (T a, T b) { return a + b; }, [] (S a, S b) { return a + b; } },
        { "-", [] (T a, T b) { return a - b; }, [] (S a, S b) { return a - b; } },
        { "*", [] (T a, T b) { return a * b; }, [] (S a, S b) { return a * b; } },
        { "/", [] (T a, T b) { return a / b; }, [] (S a, S b) { return a / b; } },
        // A NaN in a gives b: clamping a NaN lands on a bound.
        { "laneMin", [] (T a, T b) { return laneMin (a, b); }, [] (S a, S b) { return a < b ? a : b; } },
        { "laneMax", [] (T a, T b) { return laneMax (a, b); }, [] (S a, S b) { return a > b ? a : b; } },
        { "laneAbs", [] (T a, T) { return laneAbs (a); }, [] (S a, S) { return std::abs (a); } },
        { "select by >", [] (T a, T b) { return laneSelect (a > b, a, b); }, [] (S a, S b) { return a > b ? a : b; } },
        { "> as a mask", [mask] (T a, T b) { return mask (a > b); }, [] (S a, S b) { return a > b ? S (1) : S (0); } },
        { "laneWithSignOf", [] (T a, T b) { return laneWithSignOf (laneAbs (a), b); },
          [] (S a, S b) { return std::copysign (std::abs (a), b); } },
    };

    if constexpr (std::is_same_v<S, float>)
    {
        const std::vector<BinaryCase<T>> floatCases {
            { "< as a mask", [mask] (T a, T b) { return mask (a < b); }, [] (S a, S b) { return a < b ? 1.0f : 0.0f; } },
            { ">= as a mask", [mask] (T a, T b) { return mask (a >= b); }, [] (S a, S b) { return a >= b ? 1.0f : 0.0f; } },
            { "<= as a mask", [mask] (T a, T b) { return mask (a <= b); }, [] (S a, S b) { return a <= b ? 1.0f : 0.0f; } },
            { "== as a mask", [mask] (T a, T b) { return mask (a == b); }, [] (S a, S b) { return a == b ? 1.0f : 0.0f; } },
            { "fastExp", [] (T a, T) { return fastExp (a); }, [] (S a, S) { return fastExp (a); } },
            { "rationalTanh", [] (T a, T) { return rationalTanh (a); }, [] (S a, S) { return rationalTanh (a); } },
            { "fastTanQuarter", [] (T a, T) { return fastTanQuarter (a); }, [] (S a, S) { return fastTanQuarter (a); } },
        };
        cases.insert (cases.end(), floatCases.begin(), floatCases.end());
    }
    else
    {
        const std::vector<BinaryCase<T>> doubleCases {
            { "fastTan", [] (T a, T) { return fastTan (a); }, [] (S a, S) { return fastTan (a); } },
            { "fastLogCosh", [] (T a, T) { return fastLogCosh (a); }, [] (S a, S) { return fastLogCosh (a); } },
        };
        cases.insert (cases.end(), doubleCases.begin(), doubleCases.end());
    }

    const auto values = probeValues<S>();
    for (const auto& c : cases)
        expectLanesMatch (c, values);

    // 2^n is built in the exponent field, for whole n in -126 .. 127 (-1022 .. 1023 for doubles).
    const auto highest = std::numeric_limits<S>::max_exponent - 1;
    std::vector<S> whole;
    for (int n = 1 - highest; n <= highest; n += 7)
        whole.push_back ((S) n);
    whole.push_back ((S) highest);
    expectLanesMatch<T> ({ "exp2Whole", [] (T a, T) { return exp2Whole (a); }, [] (S a, S) { return std::ldexp (S (1), (int) a); } }, whole);
}

namespace
{
// The eight-lane types over whole runs of a and b. Float8 runs only inside a wide function, where
// its AVX operations are inlined; Float4x2 runs anywhere.
template <typename Op>
LANTERN_WIDE_FUNCTION void runFloat8 (const float* a, const float* b, float* out, size_t count, Op op)
{
    for (size_t i = 0; i + 8 <= count; i += 8)
        op (Float8::load (a + i), Float8::load (b + i)).store (out + i);
}

template <typename Op>
LANTERN_FLATTEN void runFloat4x2 (const float* a, const float* b, float* out, size_t count, Op op)
{
    for (size_t i = 0; i + 8 <= count; i += 8)
        op (Float4x2::load (a + i), Float4x2::load (b + i)).store (out + i);
}
} // namespace

// Both eight-lane widths take the scalar operation in every lane, as Float4 does: the multiband's
// diodes give the same bits at either width.
TEST (EightLanes, EveryLaneTakesTheScalarOperation)
{
    const auto check = [] (const char* name, const std::vector<float>& values, auto op, auto scalar)
    {
        std::vector<float> a, b;
        for (auto x : values)
            for (auto y : values)
            {
                a.push_back (x);
                b.push_back (y);
            }
        // Padded from the values, which may be all an operation is defined for.
        for (size_t i = 0; a.size() % 8 != 0; ++i)
        {
            a.push_back (values[i]);
            b.push_back (values[values.size() - 1 - i]);
        }

        std::vector<float> narrow (a.size()), wide (a.size(), 0.0f);
        runFloat4x2 (a.data(), b.data(), narrow.data(), a.size(), op);
        if (hasFloat8())
            runFloat8 (a.data(), b.data(), wide.data(), a.size(), op);

        for (size_t i = 0; i < a.size(); ++i)
        {
            const auto expected = scalar (a[i], b[i]);
            ASSERT_TRUE (sameBits (narrow[i], expected)) << "Float4x2 " << name << " of " << a[i] << " and " << b[i] << " gives " << narrow[i];
            if (hasFloat8())
            {
                ASSERT_TRUE (sameBits (wide[i], expected)) << "Float8 " << name << " of " << a[i] << " and " << b[i] << " gives " << wide[i];
            }
        }
    };

    const auto values = probeValues<float>();
    check ("+", values, [] (auto a, auto b) { return a + b; }, [] (float a, float b) { return a + b; });
    check ("-", values, [] (auto a, auto b) { return a - b; }, [] (float a, float b) { return a - b; });
    check ("*", values, [] (auto a, auto b) { return a * b; }, [] (float a, float b) { return a * b; });
    check ("/", values, [] (auto a, auto b) { return a / b; }, [] (float a, float b) { return a / b; });
    check ("laneMin", values, [] (auto a, auto b) { return laneMin (a, b); }, [] (float a, float b) { return a < b ? a : b; });
    check ("laneMax", values, [] (auto a, auto b) { return laneMax (a, b); }, [] (float a, float b) { return a > b ? a : b; });
    check ("fastExp", values, [] (auto a, auto) { return fastExp (a); }, [] (float a, float) { return fastExp (a); });

    std::vector<float> whole;
    for (int n = -126; n <= 127; n += 3)
        whole.push_back ((float) n);
    check ("exp2Whole", whole, [] (auto a, auto) { return exp2Whole (a); }, [] (float a, float) { return std::ldexp (1.0f, (int) a); });
}

// The integer lanes: the noise's xorshift steps and the conversion of its state to a float, lane by
// lane as the scalar code does them.
TEST (IntegerLanes, EveryLaneTakesTheScalarOperation)
{
    const std::uint32_t values[] { 0u, 1u, 0x80000000u, 0xffffffffu, 0x12345678u, 0x9e3779b9u, 0x7fffffffu, 0xdeadbeefu };
    const auto asInt = [] (std::uint32_t x) { return (std::int32_t) x; };

    for (size_t i = 0; i < std::size (values); ++i)
    {
        std::uint32_t lanes[4];
        for (size_t k = 0; k < 4; ++k)
            lanes[k] = values[(i + k * 3) % std::size (values)];

        auto state = Int4 (asInt (lanes[0]), asInt (lanes[1]), asInt (lanes[2]), asInt (lanes[3]));
        state = state ^ (state << 13);
        state = state ^ (state >> 17);
        state = (state | Int4 (1)) ^ (state << 5);
        float out[4];
        signedToFloat (state).store (out);

        for (size_t k = 0; k < 4; ++k)
        {
            auto x = lanes[k];
            x ^= x << 13;
            x ^= x >> 17;
            x = (x | 1u) ^ (x << 5);
            EXPECT_EQ (out[k], (float) asInt (x)) << "lane " << k << " from " << lanes[k];
        }
    }
}

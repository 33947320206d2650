#pragma once

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
// Setters store a clamped value only when it moved by at least epsilon, so coefficients are
// recomputed only then.
inline bool setIfChanged (float& target, float value, float min, float max, float epsilon) noexcept
{
    value = std::clamp (value, min, max);

    if (std::abs (value - target) < epsilon)
        return false;

    target = value;
    return true;
}

// The same for settings that reach delay lines and feedback paths: a non-finite value is ignored
// rather than let into the coefficients.
inline bool storeIfMoved (float& target, float value, float min, float max) noexcept
{
    return std::isfinite (value) && setIfChanged (target, value, min, max, 1.0e-6f);
}

// tanh as a (13, 6) rational minimax fit, the form Eigen uses for single precision; within
// 4.2e-7 of the exact value, relative and absolute, over the whole line (a few float steps), at
// a fraction of std::tanh's cost. Saturation to +-1 beyond |x| = 7.9, x itself below 4e-4.
inline float fastTanh (float x) noexcept
{
    if (std::abs (x) < 4.0e-4f)
        return x;

    const auto c = std::clamp (x, -7.90531110763549805f, 7.90531110763549805f);
    const auto x2 = c * c;
    auto p = -2.76076847742355e-16f;
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 + -8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    auto q = 1.19825839466702e-06f;
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return c * p / q;
}

// Delay lines are power-of-two rings, so a read index wraps with a mask.
inline int nextPowerOfTwo (int minimum) noexcept
{
    int size = 1;
    while (size < minimum)
        size <<= 1;
    return size;
}
} // namespace lantern::dsp

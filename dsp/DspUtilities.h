#pragma once

#include "dsp/FastMath.h"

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
    return rationalTanh (x);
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

#pragma once

#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

// tanh for one float (rationalTanh).
inline float fastTanh (float x) noexcept { return rationalTanh (x); }

// A choice among models or shapes that crossfades over 5 ms whenever it changes. A request during
// a fade waits for its end (only the latest one is kept); a request for the current choice drops
// a waiting one.
struct ChoiceFade
{
    std::int32_t current = 0, previous = 0, pending = 0;
    std::int32_t length = 1, remaining = 0;
    bool hasPending = false;

    // A rate that is not positive counts as 44100 Hz. Ends any fade.
    void prepare (double rate) noexcept
    {
        length = std::max (1, (int) ((rate > 0.0 ? rate : 44100.0) * 0.005 + 0.5));
        finish();
    }

    // Ends a running fade at once on the current choice and drops a waiting request.
    void finish() noexcept
    {
        previous = current;
        remaining = 0;
        hasPending = false;
    }

    void request (std::int32_t choice) noexcept
    {
        if (choice == current)
            hasPending = false;
        else if (running())
        {
            pending = choice;
            hasPending = true;
        }
        else
            start (choice);
    }

    bool running() const noexcept { return remaining > 0; }

    // How far the fade has come before the sample being faded: 0 at its first.
    float progress() const noexcept { return 1.0f - (float) remaining / (float) length; }

    // After each faded sample; at the fade's end a waiting request starts the next fade.
    void step() noexcept
    {
        if (--remaining == 0 && hasPending)
        {
            hasPending = false;
            start (pending);
        }
    }

private:
    void start (std::int32_t choice) noexcept
    {
        previous = current;
        current = choice;
        remaining = length;
    }
};

// Delay lines are power-of-two rings, so a read index wraps with a mask.
inline int nextPowerOfTwo (int minimum) noexcept
{
    int size = 1;
    while (size < minimum)
        size <<= 1;
    return size;
}
} // namespace lantern::dsp

#pragma once

#include <cstdint>

namespace lantern::dsp
{
// A switch between two routings heard as a crossfade of length samples at twice the rate.
struct RoutingFade
{
    std::int32_t remaining = 0;
    std::int32_t length = 1;
    bool running() const noexcept { return remaining > 0; }

    // The equal-power fade's angle, 0 at its start and a quarter cycle at its end.
    float angle() const noexcept
    {
        constexpr float halfPi = 1.57079632679489661923f;
        return (1.0f - (float) remaining / (float) length) * halfPi;
    }
};
} // namespace lantern::dsp

#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// Small conversions the control unit's parts share.
namespace lantern::dsp::controlMath
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float ln10Over20 = 0.11512925464970228420f;

// 10^(dB/20), with everything at or below the floor silent.
inline float gainFromDb (float dB, float floorDb = -90.0f) noexcept
{
    if (dB == 0.0f)
        return 1.0f;
    return dB > floorDb ? std::exp (dB * ln10Over20) : 0.0f;
}

// The index of the lowest set bit of a non-zero mask.
inline std::size_t lowestBit (std::uint32_t bits) noexcept
{
#if defined (__GNUC__) || defined (__clang__)
    return (std::size_t) __builtin_ctz (bits);
#else
    std::size_t index = 0;
    while ((bits & 1u) == 0)
    {
        bits >>= 1;
        ++index;
    }
    return index;
#endif
}

inline float semitoneRatio (float semitones) noexcept { return semitones != 0.0f ? std::exp2 (semitones * (1.0f / 12.0f)) : 1.0f; }
} // namespace lantern::dsp::controlMath

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace lantern::dsp
{
// The settings the audio stages read per sample, one ramp per control across a segment.
namespace controls
{
enum Control
{
    cOsc1Hz, cOsc2aHz, cOsc2bHz, cSubIncrement, cDcw1, cDcw2, cMorph, cSubDcw, cPw1, cPw2,
    cLevel1, cLevel2, cLevelSub, cPreNoise, cPostNoise, cDriveDb, cMakeup, cDriveMix, cFilterShare,
    cCutoff, cPhaseStereo, cResonance, cPhaseMix, cPhaseNotch, cSubSend, cFeedbackGain, cTone, cOutput,
    numControls
};

constexpr std::uint32_t bits (std::initializer_list<Control> list) noexcept
{
    std::uint32_t result = 0;
    for (auto c : list)
        result |= 1u << c;
    return result;
}
} // namespace controls

// What the control unit hands the audio units for one segment of controlInterval base samples,
// and their only contract with it: every control's value at each of the segment's samples, the
// amp envelope's level, which ramps move, and how the segment came about.
struct ControlSegment
{
    static constexpr int length = 4;
    // The cutoff ramp's reader clamps it to this range per sample: a ramp across the clamp's
    // corner would cut it.
    static constexpr float lowestCutoffHz = 20.0f, highestCutoffHz = 20000.0f;
    static_assert (controls::numControls <= 32, "one bit per control");

    std::array<std::array<float, length>, controls::numControls> controls {};
    std::array<float, length> amp {};
    // One bit per control whose ramp moves in this segment.
    std::uint32_t moving = ~std::uint32_t { 0 };
    // The samples of the segment already rendered.
    int position = length;
    // Every ramp holds one value, the same as the last segment's: what the audio units took from
    // that one stands.
    bool repeatsLast = false;
    // Every ramp holds one value through the segment.
    bool flat = false;
    // The segment starts afresh (a note event, the voice waking, a new chunk's settings): the audio
    // units take every setting, not only those that moved.
    bool fresh = true;

    float at (controls::Control c, std::size_t i) const noexcept { return controls[(std::size_t) c][i]; }
    bool moves (controls::Control c) const noexcept { return (moving >> c & 1u) != 0; }
    // Whether any of control c's values over count samples from the position is not zero (a NaN
    // counts), without branching per value.
    bool anyNonZero (controls::Control c, int count) const noexcept
    {
        auto any = false;
        for (int i = 0; i < count; ++i)
            any |= controls[(std::size_t) c][(std::size_t) (position + i)] != 0.0f;
        return any;
    }
};
// The multiband drive's settings, which move slowly and are not ramped: the control unit hands
// them to the core beside the segments.
struct MultibandSettings
{
    bool enabled = false;
    float mix = std::numeric_limits<float>::quiet_NaN(), lowCross = 0.0f, highCross = 0.0f;
    std::array<float, 3> drives {};
    std::array<std::int32_t, 3> modes {};

    bool sameBands (const MultibandSettings& o) const noexcept
    {
        return mix == o.mix && lowCross == o.lowCross && highCross == o.highCross && drives == o.drives && modes == o.modes;
    }
};
} // namespace lantern::dsp

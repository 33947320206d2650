#include "dsp/PlateReverb.h"

#include "dsp/DspUtilities.h"

#include <algorithm>
#include <cstring>

namespace lantern::dsp
{
namespace
{
// Dattorro's lengths in samples at his 29761 Hz.
constexpr double referenceRate = 29761.0;
constexpr std::array<int, 4> inputDiffuserLengths { 142, 107, 379, 277 };
constexpr std::array<float, 4> inputDiffuserCoefficients { 0.75f, 0.75f, 0.625f, 0.625f };
constexpr std::array<std::array<int, 4>, 2> tankLengths { { { 672, 4453, 1800, 3720 },
                                                            { 908, 4217, 2656, 3163 } } };
constexpr std::array<int, 7> leftTapLengths { 266, 2974, 1913, 1996, 1990, 187, 1066 };
constexpr std::array<int, 7> rightTapLengths { 353, 3627, 1228, 2673, 2111, 335, 121 };
constexpr float tankAllpassCoefficient = -0.7f;
// Headroom of the modulated lines for the excursion of 8 samples at the reference rate.
constexpr int modulatedHeadroom = 32;
constexpr int plainHeadroom = 4;

std::int32_t scaledLength (float scale, int n) noexcept
{
    return std::max<std::int32_t> (1, (std::int32_t) std::round ((double) scale * n));
}

void allocate (PlateReverb::DelayLine& line, std::int32_t length, int headroom)
{
    const auto size = nextPowerOfTwo (length + headroom);
    line.ring.assign ((size_t) size, 0.0f);
    line.mask = size - 1;
    line.length = length;
    line.writeIndex = 0;
}

} // namespace

void PlateReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    scale = (float) (sampleRate / referenceRate);

    const auto predelaySize = nextPowerOfTwo ((int) (0.2 * sampleRate) + 4);
    predelayRing.assign ((size_t) predelaySize, 0.0f);
    predelayMask = predelaySize - 1;
    predelaySamples = std::min (predelaySamples, predelaySize - 2);

    for (size_t i = 0; i < inputDiffusers.size(); ++i)
    {
        allocate (inputDiffusers[i], scaledLength (scale, inputDiffuserLengths[i]), plainHeadroom);
        inputDiffusers[i].coefficient = inputDiffuserCoefficients[i];
    }

    for (size_t b = 0; b < tank.size(); ++b)
        for (size_t l = 0; l < 4; ++l)
            allocate (tank[b].lines[l], scaledLength (scale, tankLengths[b][l]),
                      l == 2 ? modulatedHeadroom : plainHeadroom);

    for (size_t i = 0; i < leftTaps.size(); ++i)
    {
        leftTaps[i] = scaledLength (scale, leftTapLengths[i]);
        rightTaps[i] = scaledLength (scale, rightTapLengths[i]);
    }

    updateTankCoefficients();
    bandwidthCoefficient = bandwidth * 0.995f + 0.005f;
    dampingCoefficient = 1.0f - damping * 0.95f;
    reset();
}

void PlateReverb::reset() noexcept
{
    std::fill (predelayRing.begin(), predelayRing.end(), 0.0f);
    predelayWriteIndex = 0;

    auto clear = [] (DelayLine& line)
    {
        std::fill (line.ring.begin(), line.ring.end(), 0.0f);
        line.writeIndex = 0;
    };

    for (auto& diffuser : inputDiffusers)
        clear (diffuser);

    for (auto& branch : tank)
    {
        for (auto& line : branch.lines)
            clear (line);
        branch.dampingState = 0.0f;
    }

    bandwidthState = 0.0f;
    lfoPhase = 0.0f;
    feedIntoFirst = 0.0f;
    feedIntoSecond = 0.0f;
    idle = true;
}

void PlateReverb::noteBlockEnd() noexcept
{
    if (! enabled && ! idle)
        idle = holdsOnlyZeros();
}

bool PlateReverb::holdsOnlyZeros() const noexcept
{
    // Compared as bits, since a -0 could still reach the output's sign.
    const auto isPositiveZero = [] (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits == 0u;
    };
    const auto allPositiveZero = [&] (const std::vector<float>& ring) noexcept
    {
        return std::all_of (ring.begin(), ring.end(), isPositiveZero);
    };

    if (! (isPositiveZero (bandwidthState) && isPositiveZero (feedIntoFirst) && isPositiveZero (feedIntoSecond)))
        return false;

    for (const auto& branch : tank)
    {
        if (! isPositiveZero (branch.dampingState))
            return false;
        for (const auto& line : branch.lines)
            if (! allPositiveZero (line.ring))
                return false;
    }

    for (const auto& diffuser : inputDiffusers)
        if (! allPositiveZero (diffuser.ring))
            return false;

    return allPositiveZero (predelayRing);
}

void PlateReverb::setPredelayMs (float ms) noexcept
{
    if (! std::isfinite (ms))
        ms = 0.0f;

    const auto limit = std::min ((double) (predelayMask - 1) / sampleRate, 0.2);
    const auto seconds = std::clamp ((double) ms * 0.001, 0.0, std::max (0.0, limit));
    predelaySamples = (std::int32_t) (sampleRate * seconds);
}

void PlateReverb::setBandwidth (float newBandwidth) noexcept
{
    if (storeIfMoved (bandwidth, newBandwidth, 0.0f, 1.0f))
        bandwidthCoefficient = bandwidth * 0.995f + 0.005f;
}

void PlateReverb::setDecay (float newDecay) noexcept
{
    if (storeIfMoved (decay, newDecay, 0.0f, 0.95f))
        updateTankCoefficients();
}

void PlateReverb::setDamping (float newDamping) noexcept
{
    if (storeIfMoved (damping, newDamping, 0.0f, 1.0f))
        dampingCoefficient = 1.0f - damping * 0.95f;
}

void PlateReverb::setMix (float newMix) noexcept
{
    storeIfMoved (mix, newMix, 0.0f, 1.0f);
}

void PlateReverb::updateTankCoefficients() noexcept
{
    const auto decayDiffusion = std::clamp (decay * 0.5f + 0.25f, 0.25f, 0.5f);

    for (auto& branch : tank)
    {
        branch.lines[0].coefficient = tankAllpassCoefficient;
        branch.lines[2].coefficient = decayDiffusion;
    }
}
} // namespace lantern::dsp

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
    lfoIncrement = twoPi / (float) sampleRate;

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

void PlateReverb::process (float* left, float* right, int numSamples) noexcept
{
    if (predelayRing.empty())
        return;

    if (idle && ! enabled)
    {
        for (int i = 0; i < numSamples; ++i)
            advanceLfo();
        return;
    }

    idle = false;

    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk (left + start, right + start, std::min (chunkSize, numSamples - start));
}

void PlateReverb::processChunk (float* left, float* right, int numSamples) noexcept
{
    auto* e = diffused.data();

    // A non-finite sample would circulate in the tank for good; it is taken as silence.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto u = enabled ? (left[i] + right[i]) * 0.5f : 0.0f;
        e[i] = std::isfinite (u) ? u : 0.0f;
    }

    // Predelay and bandwidth low-pass, then the four input diffusers, each over the whole chunk:
    // none of them sees the tank, so the order of operations per sample stays the same.
    {
        auto* ring = predelayRing.data();
        const auto ringMask = predelayMask;
        const auto delay = predelaySamples;
        auto w = predelayWriteIndex;
        auto state = bandwidthState;
        const auto coefficient = bandwidthCoefficient;

        for (int i = 0; i < numSamples; ++i)
        {
            ring[w] = e[i];
            const auto x = ring[(w - delay) & ringMask];
            w = (w + 1) & ringMask;
            state += (x - state) * coefficient;
            e[i] = state;
        }

        predelayWriteIndex = w;
        bandwidthState = state;
    }

    for (auto& diffuser : inputDiffusers)
    {
        auto* ring = diffuser.ring.data();
        const auto ringMask = diffuser.mask;
        const auto length = diffuser.length;
        const auto g = diffuser.coefficient;
        auto w = diffuser.writeIndex;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto d = ring[(w - length) & ringMask];
            const auto v = e[i] - g * d;
            ring[w] = v;
            w = (w + 1) & ringMask;
            e[i] = v * g + d;
        }

        diffuser.writeIndex = w;
    }

    // The tank is recursive and runs sample by sample. Its lines, states and settings are held in
    // locals: a store into a ring could otherwise alias any float member and force it back to
    // memory each sample.
    struct Line
    {
        float* ring;
        std::int32_t mask, length, w;
        float g;
    };
    const auto view = [] (DelayLine& line) noexcept
    { return Line { line.ring.data(), line.mask, line.length, line.writeIndex, line.coefficient }; };
    std::array<std::array<Line, 4>, 2> lines { { { view (tank[0].lines[0]), view (tank[0].lines[1]),
                                                   view (tank[0].lines[2]), view (tank[0].lines[3]) },
                                                 { view (tank[1].lines[0]), view (tank[1].lines[1]),
                                                   view (tank[1].lines[2]), view (tank[1].lines[3]) } } };
    std::array<float, 2> damped { tank[0].dampingState, tank[1].dampingState };
    std::array<float, 2> feed { feedIntoFirst, feedIntoSecond };
    const auto k = decay;
    const auto damp = dampingCoefficient;
    const auto wet = mix;
    const auto heard = enabled;
    const auto excursion = 8.0f * scale;
    auto phase = lfoPhase;
    const auto increment = lfoIncrement;

    const auto branch = [&] (size_t b, float input, float offset) noexcept
    {
        auto& [ap, dl, mod, out] = lines[b];

        // Allpass: the value read was written length samples earlier.
        auto d = ap.ring[(ap.w - ap.length) & ap.mask];
        auto v = input - ap.g * d;
        ap.ring[ap.w] = v;
        ap.w = (ap.w + 1) & ap.mask;
        const auto a = v * ap.g + d;

        // Delay: the value written length - 1 samples before this one.
        dl.ring[dl.w] = a;
        dl.w = (dl.w + 1) & dl.mask;
        const auto t = dl.ring[(dl.w - dl.length) & dl.mask];

        damped[b] += (t - damped[b]) * damp;

        // Allpass read at a fractional, modulated delay.
        const auto p = (float) mod.w - ((float) mod.length + offset);
        const auto fi = std::floor (p);
        const auto i = (std::int32_t) fi;
        const auto r0 = mod.ring[i & mod.mask];
        d = r0 + (mod.ring[(i + 1) & mod.mask] - r0) * (p - fi);
        v = damped[b] * k - mod.g * d;
        mod.ring[mod.w] = v;
        mod.w = (mod.w + 1) & mod.mask;
        const auto m = v * mod.g + d;

        out.ring[out.w] = m;
        out.w = (out.w + 1) & out.mask;
        return out.ring[(out.w - out.length) & out.mask];
    };

    const auto tap = [] (const Line& line, std::int32_t length) noexcept { return line.ring[(line.w - length) & line.mask]; };

    for (int n = 0; n < numSamples; ++n)
    {
        phase += increment;
        if (phase >= twoPi)
            phase -= twoPi;
        const auto sA = std::sin (phase);
        const auto sB = std::sin (phase + 2.094f);

        const auto A = branch (0, e[n] + k * feed[0], sA * excursion);
        const auto B = branch (1, e[n] + k * feed[1], sB * excursion);
        feed[1] = A * k;
        feed[0] = B * k;

        if (! heard)
            continue;

        const auto& b1 = lines[0];
        const auto& b2 = lines[1];
        const auto yL = tap (b2[1], leftTaps[0]) + tap (b2[1], leftTaps[1]) - tap (b2[2], leftTaps[2])
                      + tap (b2[3], leftTaps[3]) - tap (b1[1], leftTaps[4]) - tap (b1[2], leftTaps[5])
                      - tap (b1[3], leftTaps[6]);
        const auto yR = tap (b1[1], rightTaps[0]) + tap (b1[1], rightTaps[1]) - tap (b1[2], rightTaps[2])
                      + tap (b1[3], rightTaps[3]) - tap (b2[1], rightTaps[4]) - tap (b2[2], rightTaps[5])
                      - tap (b2[3], rightTaps[6]);

        const auto l0 = left[n], r0 = right[n];
        left[n] = l0 + (0.6f * yL - l0) * wet;
        right[n] = r0 + (0.6f * yR - r0) * wet;
    }

    for (size_t b = 0; b < 2; ++b)
    {
        for (size_t l = 0; l < 4; ++l)
            tank[b].lines[l].writeIndex = lines[b][l].w;
        tank[b].dampingState = damped[b];
    }
    feedIntoFirst = feed[0];
    feedIntoSecond = feed[1];
    lfoPhase = phase;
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

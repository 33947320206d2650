#include "dsp/PlateReverb.h"

#include "dsp/DspUtilities.h"
#include "dsp/FastMath.h"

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
// The tank line each output tap reads; the left output's first four taps read the second branch
// and its last three the first, the right output's the other way round.
constexpr std::array<size_t, 7> leftTapLines { 1, 1, 2, 3, 1, 2, 3 };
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

// The allpass over a run in place. The ring is walked in stretches where neither the read nor the
// write position wraps; within one, four samples go at once: with a length of at least 4 (and 4
// spare in the ring) none of the four reads a value the same four write, so every value is the
// one the sample-by-sample loop makes.
void runAllpass (PlateReverb::DelayLine& line, float* x, int n) noexcept
{
    auto* ring = line.ring.data();
    const auto size = line.mask + 1;
    const auto g = line.coefficient;
    auto w = line.writeIndex;
    auto r = (w - line.length) & line.mask;

    for (int i = 0; i < n;)
    {
        const auto count = std::min ({ n - i, size - w, size - r });
        auto* in = x + i;
        auto* from = ring + r;
        auto* to = ring + w;
        int j = 0;
#if LANTERN_FAST_MATH_SSE2
        if (line.length >= 4)
        {
            const auto g4 = _mm_set1_ps (g);
            for (; j + 4 <= count; j += 4)
            {
                const auto d = _mm_loadu_ps (from + j);
                const auto v = _mm_sub_ps (_mm_loadu_ps (in + j), _mm_mul_ps (g4, d));
                _mm_storeu_ps (to + j, v);
                _mm_storeu_ps (in + j, _mm_add_ps (_mm_mul_ps (v, g4), d));
            }
        }
#endif
        for (; j < count; ++j)
        {
            const auto d = from[j];
            const auto v = in[j] - g * d;
            to[j] = v;
            in[j] = v * g + d;
        }

        i += count;
        w = (w + count) & line.mask;
        r = (r + count) & line.mask;
    }

    line.writeIndex = w;
}

// The plain delay over a run in place: writes x[n], then reads what was written length - 1
// samples before it. A run no longer than length - 1 finds all it reads already in the ring, so
// the reads can all come first.
void runDelay (PlateReverb::DelayLine& line, float* x, int n) noexcept
{
    auto* ring = line.ring.data();
    const auto size = line.mask + 1;

    if (n > line.length - 1)
    {
        auto w = line.writeIndex;
        for (int i = 0; i < n; ++i)
        {
            ring[w] = x[i];
            w = (w + 1) & line.mask;
            x[i] = ring[(w - line.length) & line.mask];
        }
        line.writeIndex = w;
        return;
    }

    alignas (16) float written[64];
    const auto copyOut = [&] (std::int32_t position, float* destination, int count)
    {
        for (int done = 0; done < count;)
        {
            const auto stretch = std::min (count - done, size - position);
            std::copy (ring + position, ring + position + stretch, destination + done);
            done += stretch;
            position = 0;
        }
    };

    for (int start = 0; start < n; start += 64)
    {
        const auto count = std::min (64, n - start);
        std::copy (x + start, x + start + count, written);
        copyOut ((line.writeIndex + 1 - line.length) & line.mask, x + start, count);

        auto w = line.writeIndex;
        for (int done = 0; done < count;)
        {
            const auto stretch = std::min (count - done, size - w);
            std::copy (written + done, written + done + stretch, ring + w);
            done += stretch;
            w = (w + stretch) & line.mask;
        }
        line.writeIndex = w;
    }
}

// PlateReverb::lfoSine (phase) * size in place over a run of phases, four at a time with the
// same operations per lane as the scalar sinCycles, so that every value is the same to the bit.
void lfoExcursions (float* values, int n, float size) noexcept
{
    int i = 0;
#if LANTERN_FAST_MATH_SSE2
    const auto scaled = _mm_set1_ps (size);
    for (; i + 4 <= n; i += 4)
    {
        const auto sine = sinCyclesLanes (_mm_mul_ps (_mm_loadu_ps (values + i), _mm_set1_ps (0.159154943f)));
        _mm_storeu_ps (values + i, _mm_mul_ps (sine, scaled));
    }
#endif
    for (; i < n; ++i)
        values[i] = sinCycles (values[i] * 0.159154943f) * size;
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

    // A chunk of the tank may not be longer than a branch's last delay, whose output the other
    // branch takes in during the chunk, nor so long that a tap's value is overwritten before the
    // taps are read at its end.
    chunkLength = std::min ({ chunkSize, tank[0].lines[3].length, tank[1].lines[3].length });
    const auto tapRoom = [this] (const DelayLine& line, std::int32_t length)
    { chunkLength = std::min (chunkLength, (std::int32_t) line.ring.size() - length + 1); };
    for (size_t i = 0; i < leftTaps.size(); ++i)
    {
        tapRoom (tank[i < 4 ? 1 : 0].lines[leftTapLines[i]], leftTaps[i]);
        tapRoom (tank[i < 4 ? 0 : 1].lines[leftTapLines[i]], rightTaps[i]);
    }
    chunkLength = std::max (chunkLength, 1);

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
        // The phase only grows between wraps, so four steps that end below 2π wrapped nowhere.
        int i = 0;
        for (; i + 4 <= numSamples; i += 4)
        {
            const auto last = lfoPhase + lfoIncrement + lfoIncrement + lfoIncrement + lfoIncrement;
            if (last < twoPi)
                lfoPhase = last;
            else
                for (int k = 0; k < 4; ++k)
                    advanceLfo();
        }
        for (; i < numSamples; ++i)
            advanceLfo();
        return;
    }

    idle = false;

    for (int start = 0; start < numSamples; start += chunkLength)
        processChunk (left + start, right + start, std::min (chunkLength, numSamples - start));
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
        runAllpass (diffuser, e, numSamples);

    // The tank. Each branch ends in a delay at least as long as the chunk, so what one branch
    // hands the other during the chunk was written before it: both cross-feeds are known up
    // front, and each line then runs over the whole chunk in turn. The taps read what the chunk
    // wrote after it is done, which the ring sizes allow (see prepare).
    alignas (16) float into[2][chunkSize];
    alignas (16) float excursions[2][chunkSize];
    const auto k = decay;

    {
        const auto& last0 = tank[0].lines[3];
        const auto& last1 = tank[1].lines[3];
        into[0][0] = feedIntoFirst;
        into[1][0] = feedIntoSecond;
        for (int n = 1; n < numSamples; ++n)
        {
            // The branch outputs of sample n - 1, read as the delay would have read them then.
            into[0][n] = last1.ring[(size_t) ((last1.writeIndex + n - last1.length) & last1.mask)] * k;
            into[1][n] = last0.ring[(size_t) ((last0.writeIndex + n - last0.length) & last0.mask)] * k;
        }
        for (int b = 0; b < 2; ++b)
            for (int n = 0; n < numSamples; ++n)
                into[b][n] = e[n] + k * into[b][n];
    }

    {
        auto phase = lfoPhase;
        for (int n = 0; n < numSamples; ++n)
        {
            phase += lfoIncrement;
            if (phase >= twoPi)
                phase -= twoPi;
            excursions[0][n] = phase;
            excursions[1][n] = phase + 2.094f;
        }
        lfoPhase = phase;
        lfoExcursions (excursions[0], numSamples, 8.0f * scale);
        lfoExcursions (excursions[1], numSamples, 8.0f * scale);
    }

    for (size_t b = 0; b < 2; ++b)
    {
        auto* x = into[b];
        auto& lines = tank[b].lines;

        runAllpass (lines[0], x, numSamples);
        runDelay (lines[1], x, numSamples);

        {
            auto state = tank[b].dampingState;
            const auto damp = dampingCoefficient;
            for (int n = 0; n < numSamples; ++n)
            {
                state += (x[n] - state) * damp;
                x[n] = state * k;
            }
            tank[b].dampingState = state;
        }

        {
            auto& line = lines[2];
            auto* ring = line.ring.data();
            const auto ringMask = line.mask;
            const auto length = (float) line.length;
            const auto g = line.coefficient;
            const auto* offsets = excursions[b];
            auto w = line.writeIndex;
            int n = 0;
#if LANTERN_FAST_MATH_SSE2
            // Four samples at once where their reads all lie behind their writes, however far
            // the excursion swings, and the four writes do not wrap.
            const auto size = ringMask + 1;
            const auto reach = 8.0f * scale + 6.0f;
            if (length - reach > 0.0f && length + reach < (float) size)
            {
                const auto g4 = _mm_set1_ps (g);
                const auto lengths = _mm_set1_ps (length);
                const auto masks = _mm_set1_epi32 (ringMask);
                alignas (16) std::int32_t first[4], second[4];

                while (n + 4 <= numSamples)
                {
                    if (w + 4 > size)
                        break;

                    const auto positions = _mm_add_ps (_mm_set1_ps ((float) w), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f));
                    const auto p = _mm_sub_ps (positions, _mm_add_ps (lengths, _mm_loadu_ps (offsets + n)));
                    const auto truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (p));
                    const auto fi = _mm_sub_ps (truncated, _mm_and_ps (_mm_cmpgt_ps (truncated, p), _mm_set1_ps (1.0f)));
                    const auto i = _mm_cvttps_epi32 (fi);
                    _mm_store_si128 (reinterpret_cast<__m128i*> (first), _mm_and_si128 (i, masks));
                    _mm_store_si128 (reinterpret_cast<__m128i*> (second), _mm_and_si128 (_mm_add_epi32 (i, _mm_set1_epi32 (1)), masks));
                    const auto a = _mm_setr_ps (ring[first[0]], ring[first[1]], ring[first[2]], ring[first[3]]);
                    const auto c = _mm_setr_ps (ring[second[0]], ring[second[1]], ring[second[2]], ring[second[3]]);
                    const auto d = _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (c, a), _mm_sub_ps (p, fi)));
                    const auto v = _mm_sub_ps (_mm_loadu_ps (x + n), _mm_mul_ps (g4, d));
                    _mm_storeu_ps (ring + w, v);
                    _mm_storeu_ps (x + n, _mm_add_ps (_mm_mul_ps (v, g4), d));
                    w = (w + 4) & ringMask;
                    n += 4;
                }
            }
#endif
            for (; n < numSamples; ++n)
            {
                const auto p = (float) w - (length + offsets[n]);
                const auto fi = std::floor (p);
                const auto i = (std::int32_t) fi;
                const auto a = ring[i & ringMask];
                const auto d = a + (ring[(i + 1) & ringMask] - a) * (p - fi);
                const auto v = x[n] - g * d;
                ring[w] = v;
                w = (w + 1) & ringMask;
                x[n] = v * g + d;
            }
            line.writeIndex = w;
        }

        {
            // Only written: its outputs were taken before the chunk and are read again after it.
            auto& line = lines[3];
            auto w = line.writeIndex;
            for (int done = 0; done < numSamples;)
            {
                const auto stretch = std::min (numSamples - done, line.mask + 1 - w);
                std::copy (x + done, x + done + stretch, line.ring.data() + w);
                done += stretch;
                w = (w + stretch) & line.mask;
            }
            line.writeIndex = w;
        }
    }

    feedIntoSecond = tank[0].lines[3].tap (tank[0].lines[3].length) * k;
    feedIntoFirst = tank[1].lines[3].tap (tank[1].lines[3].length) * k;

    if (! enabled)
        return;

    // Sample n's taps, with every line's write index as it stood after that sample.
    float* sums[2] = { into[0], into[1] };
    // A tap's run of values lies in at most two contiguous stretches of its ring.
    enum class Sum { first, add, subtract };
    const auto gather = [numSamples] (float* sum, const DelayLine& line, std::int32_t length, Sum how) noexcept
    {
        const auto* ring = line.ring.data();
        const auto size = line.mask + 1;
        auto position = (line.writeIndex - numSamples + 1 - length) & line.mask;

        for (int done = 0; done < numSamples;)
        {
            const auto count = std::min (numSamples - done, size - position);
            const auto* from = ring + position;
            auto* to = sum + done;
            if (how == Sum::first)
                std::copy (from, from + count, to);
            else if (how == Sum::add)
                for (int n = 0; n < count; ++n)
                    to[n] += from[n];
            else
                for (int n = 0; n < count; ++n)
                    to[n] -= from[n];
            done += count;
            position = 0;
        }
    };

    const auto& b1 = tank[0].lines;
    const auto& b2 = tank[1].lines;
    gather (sums[0], b2[1], leftTaps[0], Sum::first);
    gather (sums[0], b2[1], leftTaps[1], Sum::add);
    gather (sums[0], b2[2], leftTaps[2], Sum::subtract);
    gather (sums[0], b2[3], leftTaps[3], Sum::add);
    gather (sums[0], b1[1], leftTaps[4], Sum::subtract);
    gather (sums[0], b1[2], leftTaps[5], Sum::subtract);
    gather (sums[0], b1[3], leftTaps[6], Sum::subtract);
    gather (sums[1], b1[1], rightTaps[0], Sum::first);
    gather (sums[1], b1[1], rightTaps[1], Sum::add);
    gather (sums[1], b1[2], rightTaps[2], Sum::subtract);
    gather (sums[1], b1[3], rightTaps[3], Sum::add);
    gather (sums[1], b2[1], rightTaps[4], Sum::subtract);
    gather (sums[1], b2[2], rightTaps[5], Sum::subtract);
    gather (sums[1], b2[3], rightTaps[6], Sum::subtract);

    const auto wet = mix;
    for (int n = 0; n < numSamples; ++n)
    {
        const auto l0 = left[n], r0 = right[n];
        left[n] = l0 + (0.6f * sums[0][n] - l0) * wet;
        right[n] = r0 + (0.6f * sums[1][n] - r0) * wet;
    }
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

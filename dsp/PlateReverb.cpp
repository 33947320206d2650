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

// The four input diffusers one after the other over a run in place, four samples at a time
// through all four while none of their rings wraps: each allpass keeps its operations per sample
// (see runAllpass) and its input is still the one before's output of the same sample.
void runAllpassChain (std::array<PlateReverb::DelayLine, 4>& lines, float* x, int n) noexcept
{
#if LANTERN_FAST_MATH_SSE2
    if (std::all_of (lines.begin(), lines.end(), [] (const PlateReverb::DelayLine& line) { return line.length >= 4; }))
    {
        std::int32_t w[4], r[4];
        for (size_t d = 0; d < 4; ++d)
        {
            w[d] = lines[d].writeIndex;
            r[d] = (w[d] - lines[d].length) & lines[d].mask;
        }

        for (int i = 0; i < n;)
        {
            auto count = n - i;
            const float* from[4];
            float* to[4];
            __m128 g[4];
            for (size_t d = 0; d < 4; ++d)
            {
                const auto size = lines[d].mask + 1;
                count = std::min ({ count, size - w[d], size - r[d] });
                from[d] = lines[d].ring.data() + r[d];
                to[d] = lines[d].ring.data() + w[d];
                g[d] = _mm_set1_ps (lines[d].coefficient);
            }

            auto* in = x + i;
            int j = 0;
            for (; j + 4 <= count; j += 4)
            {
                auto v = _mm_loadu_ps (in + j);
                for (size_t d = 0; d < 4; ++d)
                {
                    const auto delayed = _mm_loadu_ps (from[d] + j);
                    const auto t = _mm_sub_ps (v, _mm_mul_ps (g[d], delayed));
                    _mm_storeu_ps (to[d] + j, t);
                    v = _mm_add_ps (_mm_mul_ps (t, g[d]), delayed);
                }
                _mm_storeu_ps (in + j, v);
            }
            for (; j < count; ++j)
            {
                auto v = in[j];
                for (size_t d = 0; d < 4; ++d)
                {
                    const auto delayed = from[d][j];
                    const auto t = v - lines[d].coefficient * delayed;
                    to[d][j] = t;
                    v = t * lines[d].coefficient + delayed;
                }
                in[j] = v;
            }

            i += count;
            for (size_t d = 0; d < 4; ++d)
            {
                w[d] = (w[d] + count) & lines[d].mask;
                r[d] = (r[d] + count) & lines[d].mask;
            }
        }

        for (size_t d = 0; d < 4; ++d)
            lines[d].writeIndex = w[d];
        return;
    }
#endif
    for (auto& line : lines)
        runAllpass (line, x, n);
}

// n values of a ring from position on, across its end where they wrap, and the other way.
void readRing (const float* ring, std::int32_t mask, std::int32_t position, float* to, int n) noexcept
{
    for (int done = 0; done < n;)
    {
        const auto stretch = std::min (n - done, mask + 1 - position);
        std::copy (ring + position, ring + position + stretch, to + done);
        done += stretch;
        position = 0;
    }
}

void writeRing (float* ring, std::int32_t mask, std::int32_t position, const float* from, int n) noexcept
{
    for (int done = 0; done < n;)
    {
        const auto stretch = std::min (n - done, mask + 1 - position);
        std::copy (from + done, from + done + stretch, ring + position);
        done += stretch;
        position = 0;
    }
}

// The plain delay over a run in place: writes x[n], then reads what was written length - 1
// samples before it. A run no longer than length - 1 finds all it reads already in the ring, so
// the reads can all come first.
void runDelay (PlateReverb::DelayLine& line, float* x, int n) noexcept
{
    auto* ring = line.ring.data();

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
    for (int start = 0; start < n; start += 64)
    {
        const auto count = std::min (64, n - start);
        std::copy (x + start, x + start + count, written);
        readRing (ring, line.mask, (line.writeIndex + 1 - line.length) & line.mask, x + start, count);
        writeRing (ring, line.mask, line.writeIndex, written, count);
        line.writeIndex = (line.writeIndex + count) & line.mask;
    }
}

// PlateReverb::lfoSine (phase) * size in place over a run of phases, four at a time with the
// same operations per lane as the scalar sinCycles, so that every value is the same to the bit.
void lfoExcursions (float* values, int n, float size) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        (cyclesOfFour<true> (Float4::load (values + i) * Float4 (0.159154943f)) * Float4 (size)).store (values + i);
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
        const auto w = predelayWriteIndex;
        alignas (16) float delayed[chunkSize];

        // A delay as long as the chunk reads only what was written before it; a shorter one reads
        // what the chunk writes, and may write first where the chunk's writes leave what it reads
        // from before the chunk alone.
        if (delay >= numSamples)
        {
            readRing (ring, ringMask, (w - delay) & ringMask, delayed, numSamples);
            writeRing (ring, ringMask, w, e, numSamples);
        }
        else if (delay + numSamples <= ringMask + 1)
        {
            writeRing (ring, ringMask, w, e, numSamples);
            readRing (ring, ringMask, (w - delay) & ringMask, delayed, numSamples);
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                ring[(w + i) & ringMask] = e[i];
                delayed[i] = ring[(w + i - delay) & ringMask];
            }
        }
        predelayWriteIndex = (w + numSamples) & ringMask;

        auto state = bandwidthState;
        const auto coefficient = bandwidthCoefficient;
        const auto lowPass = [&state, coefficient] (float x) noexcept
        {
            state += (x - state) * coefficient;
            return state;
        };
        int i = 0;
        for (; i + 4 <= numSamples; i += 4)
            for (int j = 0; j < 4; ++j)
                e[i + j] = lowPass (delayed[i + j]);
        for (; i < numSamples; ++i)
            e[i] = lowPass (delayed[i]);
        bandwidthState = state;
    }

    runAllpassChain (inputDiffusers, e, numSamples);

    // The tank. Each branch ends in a delay at least as long as the chunk, so what one branch
    // hands the other during the chunk was written before it: both cross-feeds are known up
    // front, and each line then runs over the whole chunk in turn. The taps read what the chunk
    // wrote after it is done, which the ring sizes allow (see prepare).
    alignas (16) float into[2][chunkSize];
    alignas (16) float excursions[2][chunkSize];
    const auto k = decay;

    {
        // The branch outputs of samples 0 .. n - 2, read as the delay would have read them then.
        const auto& last0 = tank[0].lines[3];
        const auto& last1 = tank[1].lines[3];
        into[0][0] = feedIntoFirst;
        into[1][0] = feedIntoSecond;
        readRing (last1.ring.data(), last1.mask, (last1.writeIndex + 1 - last1.length) & last1.mask, into[0] + 1, numSamples - 1);
        readRing (last0.ring.data(), last0.mask, (last0.writeIndex + 1 - last0.length) & last0.mask, into[1] + 1, numSamples - 1);
        for (int b = 0; b < 2; ++b)
        {
            into[b][0] = e[0] + k * into[b][0];
            for (int n = 1; n < numSamples; ++n)
                into[b][n] = e[n] + k * (into[b][n] * k);
        }
    }

    {
        auto phase = lfoPhase;
        const auto excursion = 8.0f * scale;
        int n = 0;
#if LANTERN_FAST_MATH_SSE2
        // The phase only grows between wraps, so four steps that end below 2π wrapped nowhere.
        for (; n + 4 <= numSamples; n += 4)
        {
            const auto p1 = phase + lfoIncrement;
            const auto p2 = p1 + lfoIncrement;
            const auto p3 = p2 + lfoIncrement;
            const auto p4 = p3 + lfoIncrement;
            if (! (p4 < twoPi))
                break;
            phase = p4;
            const auto phases = _mm_setr_ps (p1, p2, p3, p4);
            _mm_store_ps (excursions[0] + n, phases);
            _mm_store_ps (excursions[1] + n, _mm_add_ps (phases, _mm_set1_ps (2.094f)));
        }
#endif
        for (; n < numSamples; ++n)
        {
            phase += lfoIncrement;
            if (phase >= twoPi)
                phase -= twoPi;
            excursions[0][n] = phase;
            excursions[1][n] = phase + 2.094f;
        }
        lfoPhase = phase;
        // Each branch's sines in a pass of their own, where the sine's constants stay in registers.
        lfoExcursions (excursions[0], numSamples, excursion);
        lfoExcursions (excursions[1], numSamples, excursion);
    }

    // The branches do not meet within a chunk, so each stage runs for both before the next.
    for (size_t b = 0; b < 2; ++b)
    {
        runAllpass (tank[b].lines[0], into[b], numSamples);
        runDelay (tank[b].lines[1], into[b], numSamples);
    }

    {
        // The damping low-pass of both branches side by side, in lanes 0 and 1.
        const auto damp = dampingCoefficient;
        int n = 0;
#if LANTERN_FAST_MATH_SSE2
        auto* x0 = into[0];
        auto* x1 = into[1];
        auto state = _mm_unpacklo_ps (_mm_set_ss (tank[0].dampingState), _mm_set_ss (tank[1].dampingState));
        const auto damps = _mm_set1_ps (damp), decays = _mm_set1_ps (k);
        const auto step = [&] (__m128 x) noexcept
        {
            state = _mm_add_ps (state, _mm_mul_ps (_mm_sub_ps (x, state), damps));
            return _mm_mul_ps (state, decays);
        };
        for (; n + 4 <= numSamples; n += 4)
        {
            // Four samples of each branch as pairs [x0[i], x1[i], x0[i + 1], x1[i + 1]].
            const auto a = _mm_loadu_ps (x0 + n), b = _mm_loadu_ps (x1 + n);
            const auto low = _mm_unpacklo_ps (a, b), high = _mm_unpackhi_ps (a, b);
            const auto y0 = step (low);
            const auto y1 = step (_mm_movehl_ps (low, low));
            const auto y2 = step (high);
            const auto y3 = step (_mm_movehl_ps (high, high));
            const auto first = _mm_movelh_ps (y0, y1), second = _mm_movelh_ps (y2, y3);
            _mm_storeu_ps (x0 + n, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (x1 + n, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
        }
        for (; n < numSamples; ++n)
        {
            const auto y = step (_mm_unpacklo_ps (_mm_load_ss (x0 + n), _mm_load_ss (x1 + n)));
            _mm_store_ss (x0 + n, y);
            _mm_store_ss (x1 + n, _mm_shuffle_ps (y, y, 0x55));
        }
        tank[0].dampingState = _mm_cvtss_f32 (state);
        tank[1].dampingState = _mm_cvtss_f32 (_mm_shuffle_ps (state, state, 0x55));
#else
        for (size_t b = 0; b < 2; ++b)
        {
            auto state = tank[b].dampingState;
            for (n = 0; n < numSamples; ++n)
            {
                state += (into[b][n] - state) * damp;
                into[b][n] = state * k;
            }
            tank[b].dampingState = state;
        }
#endif
    }

    for (size_t b = 0; b < 2; ++b)
    {
        auto* x = into[b];
        auto& lines = tank[b].lines;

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
                const auto steps = _mm_setr_epi32 (0, 1, 2, 3);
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
                    // The excursion moves by far less than a sample per sample, so the four reads
                    // mostly lie side by side: then two loads serve them.
                    const auto i0 = _mm_cvtsi128_si32 (i);
                    const auto j0 = i0 & ringMask;
                    __m128 a, c;
                    if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (i, _mm_add_epi32 (_mm_set1_epi32 (i0), steps))) == 0xffff
                        && j0 + 4 < size)
                    {
                        a = _mm_loadu_ps (ring + j0);
                        c = _mm_loadu_ps (ring + j0 + 1);
                    }
                    else
                    {
                        _mm_store_si128 (reinterpret_cast<__m128i*> (first), _mm_and_si128 (i, masks));
                        _mm_store_si128 (reinterpret_cast<__m128i*> (second), _mm_and_si128 (_mm_add_epi32 (i, _mm_set1_epi32 (1)), masks));
                        a = _mm_setr_ps (ring[first[0]], ring[first[1]], ring[first[2]], ring[first[3]]);
                        c = _mm_setr_ps (ring[second[0]], ring[second[1]], ring[second[2]], ring[second[3]]);
                    }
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
            writeRing (line.ring.data(), line.mask, line.writeIndex, x, numSamples);
            line.writeIndex = (line.writeIndex + numSamples) & line.mask;
        }
    }

    feedIntoSecond = tank[0].lines[3].tap (tank[0].lines[3].length) * k;
    feedIntoFirst = tank[1].lines[3].tap (tank[1].lines[3].length) * k;

    if (! enabled)
        return;

    // Sample n's taps, with every line's write index as it stood after that sample: seven per
    // side, summed in the order of the per-sample call, over stretches where no tap's run wraps.
    const auto& b1 = tank[0].lines;
    const auto& b2 = tank[1].lines;
    const DelayLine* const tapLines[2][7] { { &b2[1], &b2[1], &b2[2], &b2[3], &b1[1], &b1[2], &b1[3] },
                                            { &b1[1], &b1[1], &b1[2], &b1[3], &b2[1], &b2[2], &b2[3] } };
    const std::array<std::int32_t, 7>* const tapLengths[2] { &leftTaps, &rightTaps };
    float* const outputs[2] { left, right };
    const auto wet = mix;

    for (size_t side = 0; side < 2; ++side)
    {
        std::int32_t positions[7];
        for (size_t t = 0; t < 7; ++t)
        {
            const auto& line = *tapLines[side][t];
            positions[t] = (line.writeIndex - numSamples + 1 - (*tapLengths[side])[t]) & line.mask;
        }

        auto* out = outputs[side];
        for (int done = 0; done < numSamples;)
        {
            auto count = numSamples - done;
            const float* r[7];
            for (size_t t = 0; t < 7; ++t)
            {
                count = std::min (count, tapLines[side][t]->mask + 1 - positions[t]);
                r[t] = tapLines[side][t]->ring.data() + positions[t];
            }

            auto* o = out + done;
            int n = 0;
#if LANTERN_FAST_MATH_SSE2
            const auto wets = _mm_set1_ps (wet);
            for (; n + 4 <= count; n += 4)
            {
                auto sum = _mm_add_ps (_mm_loadu_ps (r[0] + n), _mm_loadu_ps (r[1] + n));
                sum = _mm_sub_ps (sum, _mm_loadu_ps (r[2] + n));
                sum = _mm_add_ps (sum, _mm_loadu_ps (r[3] + n));
                sum = _mm_sub_ps (sum, _mm_loadu_ps (r[4] + n));
                sum = _mm_sub_ps (sum, _mm_loadu_ps (r[5] + n));
                sum = _mm_sub_ps (sum, _mm_loadu_ps (r[6] + n));
                const auto dry = _mm_loadu_ps (o + n);
                _mm_storeu_ps (o + n, _mm_add_ps (dry, _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (_mm_set1_ps (0.6f), sum), dry), wets)));
            }
#endif
            for (; n < count; ++n)
            {
                const auto y = r[0][n] + r[1][n] - r[2][n] + r[3][n] - r[4][n] - r[5][n] - r[6][n];
                o[n] = o[n] + (0.6f * y - o[n]) * wet;
            }

            done += count;
            for (size_t t = 0; t < 7; ++t)
                positions[t] = (positions[t] + count) & tapLines[side][t]->mask;
        }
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

#include "dsp/PlateReverb.h"

#include "dsp/DspUtilities.h"
#include "dsp/FastMath.h"
#include "dsp/FastTrig.h"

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
// The tank line each output tap reads, in either branch (see tapLine).
constexpr std::array<size_t, 7> tapLineIndices { 1, 1, 2, 3, 1, 2, 3 };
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
    auto w = line.writeIndex;
    auto r = (w - line.length) & line.mask;

    for (int i = 0; i < n;)
    {
        const auto count = std::min ({ n - i, size - w, size - r });
        auto* in = x + i;
        const auto* from = ring + r;
        auto* to = ring + w;
        const auto step = [&, g = line.coefficient] (auto lanes, int j) noexcept
        {
            using T = decltype (lanes);
            T written (0.0f);
            storeLanes (allpassStep (loadLanes<T> (in + j), loadLanes<T> (from + j), T (g), written), in + j);
            storeLanes (written, to + j);
        };
        stepLanes<float> (line.length >= 4 ? stepLanes<Float4> (0, count, step) : 0, count, step);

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
    if (! std::all_of (lines.begin(), lines.end(), [] (const PlateReverb::DelayLine& line) { return line.length >= 4; }))
    {
        for (auto& line : lines)
            runAllpass (line, x, n);
        return;
    }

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
        float g[4];
        for (size_t d = 0; d < 4; ++d)
        {
            g[d] = lines[d].coefficient;
            const auto size = lines[d].mask + 1;
            count = std::min ({ count, size - w[d], size - r[d] });
            from[d] = lines[d].ring.data() + r[d];
            to[d] = lines[d].ring.data() + w[d];
        }

        auto* in = x + i;
        const auto step = [&] (auto lanes, int j) noexcept
        {
            using T = decltype (lanes);
            auto v = loadLanes<T> (in + j);
            for (size_t d = 0; d < 4; ++d)
            {
                T written (0.0f);
                v = allpassStep (v, loadLanes<T> (from[d] + j), T (g[d]), written);
                storeLanes (written, to[d] + j);
            }
            storeLanes (v, in + j);
        };
        stepLanes<float> (stepLanes<Float4> (0, count, step), count, step);

        i += count;
        for (size_t d = 0; d < 4; ++d)
        {
            w[d] = (w[d] + count) & lines[d].mask;
            r[d] = (r[d] + count) & lines[d].mask;
        }
    }

    for (size_t d = 0; d < 4; ++d)
        lines[d].writeIndex = w[d];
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

// The LFO's sine of a phase in radians, for one or four. The polynomial sine is within 1.6e-7 of
// the exact one and the phase's conversion to cycles adds at most 6e-8 of a cycle, so a modulated
// read moves by at most 5.4e-7 of the excursion: 7e-6 of a sample at 48 kHz.
LANTERN_FORCE_INLINE float sineOfCycles (float x) noexcept { return sinCycles (x); }
LANTERN_FORCE_INLINE Float4 sineOfCycles (Float4 x) noexcept { return cyclesOfFour<true> (x); }

template <typename T>
LANTERN_FORCE_INLINE T lfoSine (T radians) noexcept
{
    return sineOfCycles (radians * T (0.159154943f));
}

// The ring read of one sample, next to the one of four below.
using dsp::readBetween;

// A ring read between slots at four positions. The excursion moves by far less than a sample per
// sample, so the four reads mostly lie side by side: then two loads serve them.
LANTERN_FORCE_INLINE Float4 readBetween (const float* ring, std::int32_t mask, Float4 positions) noexcept
{
    const auto fi = laneFloor (positions);
    const auto first = laneAt<0> (fi);
    const auto i = (std::int32_t) first & mask;
    if ((fi == lanePositions (Float4 (first))).maskBits() == 0xf && i + 4 <= mask)
        return mixTowards (Float4::load (ring + i), Float4::load (ring + i + 1), positions - fi);

    alignas (16) float at[4], below[4], above[4];
    fi.store (at);
    for (int k = 0; k < 4; ++k)
    {
        const auto j = (std::int32_t) at[k];
        below[k] = ring[j & mask];
        above[k] = ring[(j + 1) & mask];
    }
    return mixTowards (Float4::load (below), Float4::load (above), positions - fi);
}

// The modulated allpass over a run in place, excursions[n] sample n's. Four samples at once while
// their reads all lie behind their writes, however far the excursion swings (reach), and their
// writes do not wrap.
void runModulatedAllpass (PlateReverb::DelayLine& line, float* x, const float* excursions, int n, float reach) noexcept
{
    auto* ring = line.ring.data();
    const auto ringMask = line.mask;
    const auto size = ringMask + 1;
    const auto length = (float) line.length;
    const auto g = line.coefficient;
    auto w = line.writeIndex;

    const auto step = [&] (auto lanes, int i) noexcept
    {
        using T = decltype (lanes);
        const auto positions = lanePositions (T ((float) w)) - (T (length) + loadLanes<T> (excursions + i));
        T written (0.0f);
        storeLanes (allpassStep (loadLanes<T> (x + i), readBetween (ring, ringMask, positions), T (g), written), x + i);
        storeLanes (written, ring + w);
        w = (w + laneWidth<T>) & ringMask;
    };
    const auto fitsFour = length - reach > 0.0f && length + reach < (float) size;
    stepLanes<float> (fitsFour ? stepLanes<Float4> (0, std::min (n, size - w), step) : 0, n, step);
    line.writeIndex = w;
}

// The LFO's phase moved on four samples at a time, handing the four phases from sample n on to
// four (n, phases), until the phase would wrap; returns the first sample left to the caller.
template <typename Four>
int stepLfoByFours (float& phase, float increment, float wrap, int numSamples, Four&& four) noexcept
{
    auto p = phase;
    int n = 0;
    // The phase only grows between wraps, so four steps that end below the wrap wrapped nowhere.
    for (; n + 4 <= numSamples; n += 4)
    {
        const auto p1 = p + increment, p2 = p1 + increment, p3 = p2 + increment, p4 = p3 + increment;
        if (! (p4 < wrap))
            break;
        p = p4;
        four (n, Float4 (p1, p2, p3, p4));
    }
    phase = p;
    return n;
}

// Sample i's seven output taps of one side, summed in the one order.
template <typename T>
LANTERN_FORCE_INLINE T tapSum (const float* const (&taps)[7], int i) noexcept
{
    return loadLanes<T> (taps[0] + i) + loadLanes<T> (taps[1] + i) - loadLanes<T> (taps[2] + i) + loadLanes<T> (taps[3] + i)
         - loadLanes<T> (taps[4] + i) - loadLanes<T> (taps[5] + i) - loadLanes<T> (taps[6] + i);
}
} // namespace

const PlateReverb::DelayLine& PlateReverb::tapLine (int side, size_t t) const noexcept
{
    // The left output's first four taps read the second branch and its last three the first, the
    // right output's the other way round.
    return tank[(t < 4) == (side == 0) ? 1 : 0].lines[tapLineIndices[t]];
}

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
    for (int side = 0; side < 2; ++side)
        for (size_t t = 0; t < leftTaps.size(); ++t)
            tapRoom (tapLine (side, t), tapLength (side, t));
    chunkLength = std::max (chunkLength, 1);

    updateTankCoefficients();
    updateFilterCoefficients();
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

float PlateReverb::runBranch (TankBranch& branch, float input, float excursion) noexcept
{
    auto& lines = branch.lines;
    const auto t = lines[1].delay (lines[0].allpass (input));
    branch.dampingState = mixTowards (branch.dampingState, t, dampingCoefficient);
    return lines[3].delay (lines[2].processModulatedAllpass (branch.dampingState * decay, excursion));
}

void PlateReverb::process (float& left, float& right) noexcept
{
    if (predelayRing.empty())
        return;

    if (idle && ! enabled)
    {
        advanceLfo();
        return;
    }

    idle = false;
    const auto u = inputOf (left, right);
    predelayRing[(size_t) predelayWriteIndex] = u;
    const auto x = predelayRing[(size_t) ((predelayWriteIndex - predelaySamples) & predelayMask)];
    predelayWriteIndex = (predelayWriteIndex + 1) & predelayMask;

    bandwidthState = mixTowards (bandwidthState, x, bandwidthCoefficient);
    auto e = bandwidthState;
    for (auto& diffuser : inputDiffusers)
        e = diffuser.allpass (e);

    advanceLfo();
    const auto excursion = excursionAtReference * scale;
    const auto A = runBranch (tank[0], e + decay * feedIntoFirst, lfoSine (lfoPhase) * excursion);
    const auto B = runBranch (tank[1], e + decay * feedIntoSecond, lfoSine (lfoPhase + lfoLead) * excursion);
    feedIntoSecond = A * decay;
    feedIntoFirst = B * decay;

    if (! enabled)
        return;

    for (int side = 0; side < 2; ++side)
    {
        const float* taps[7];
        for (size_t t = 0; t < 7; ++t)
        {
            const auto& line = tapLine (side, t);
            taps[t] = line.ring.data() + ((line.writeIndex - tapLength (side, t)) & line.mask);
        }
        auto& out = side == 0 ? left : right;
        out = wetMix (out, tapSum<float> (taps, 0), mix);
    }
}

void PlateReverb::process (float* left, float* right, int numSamples) noexcept
{
    if (predelayRing.empty())
        return;

    if (idle && ! enabled)
    {
        for (auto n = stepLfoByFours (lfoPhase, lfoIncrement, twoPi, numSamples, [] (int, Float4) noexcept {}); n < numSamples; ++n)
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
    alignas (16) float delayed[chunkSize];

    for (int i = 0; i < numSamples; ++i)
        e[i] = inputOf (left[i], right[i]);
    runPredelay (e, delayed, numSamples);
    runBandwidth (delayed, e, numSamples);
    runAllpassChain (inputDiffusers, e, numSamples);

    // The tank. Each branch ends in a delay at least as long as the chunk, so what one branch
    // hands the other during the chunk was written before it: both cross-feeds are known up
    // front, and each line then runs over the whole chunk in turn, both branches side by side.
    // The taps read what the chunk wrote after it is done, which the ring sizes allow (see prepare).
    alignas (16) BranchRuns into;
    alignas (16) BranchRuns excursions;
    feedTank (e, into, numSamples);
    runLfo (excursions, numSamples);

    for (size_t b = 0; b < 2; ++b)
    {
        runAllpass (tank[b].lines[0], into[b], numSamples);
        runDelay (tank[b].lines[1], into[b], numSamples);
    }

    runDamping (into, numSamples);

    const auto reach = excursionAtReference * scale + 6.0f;
    for (size_t b = 0; b < 2; ++b)
    {
        runModulatedAllpass (tank[b].lines[2], into[b], excursions[b], numSamples, reach);
        // Only written: its outputs were taken before the chunk and are read again after it.
        auto& last = tank[b].lines[3];
        writeRing (last.ring.data(), last.mask, last.writeIndex, into[b], numSamples);
        last.writeIndex = (last.writeIndex + numSamples) & last.mask;
    }

    feedIntoSecond = tank[0].lines[3].tap (tank[0].lines[3].length) * decay;
    feedIntoFirst = tank[1].lines[3].tap (tank[1].lines[3].length) * decay;

    if (enabled)
    {
        mixTaps (left, 0, numSamples);
        mixTaps (right, 1, numSamples);
    }
}

void PlateReverb::runPredelay (const float* in, float* out, int numSamples) noexcept
{
    auto* ring = predelayRing.data();
    const auto ringMask = predelayMask;
    const auto delay = predelaySamples;
    const auto w = predelayWriteIndex;

    // A delay as long as the chunk reads only what was written before it; a shorter one reads
    // what the chunk writes, and may write first where the chunk's writes leave what it reads
    // from before the chunk alone.
    if (delay >= numSamples)
    {
        readRing (ring, ringMask, (w - delay) & ringMask, out, numSamples);
        writeRing (ring, ringMask, w, in, numSamples);
    }
    else if (delay + numSamples <= ringMask + 1)
    {
        writeRing (ring, ringMask, w, in, numSamples);
        readRing (ring, ringMask, (w - delay) & ringMask, out, numSamples);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            ring[(w + i) & ringMask] = in[i];
            out[i] = ring[(w + i - delay) & ringMask];
        }
    }
    predelayWriteIndex = (w + numSamples) & ringMask;
}

void PlateReverb::runBandwidth (const float* in, float* out, int numSamples) noexcept
{
    auto state = bandwidthState;
    const auto coefficient = bandwidthCoefficient;
    for (int i = 0; i < numSamples; ++i)
        out[i] = state = mixTowards (state, in[i], coefficient);
    bandwidthState = state;
}

void PlateReverb::feedTank (const float* diffusedInput, BranchRuns& into, int numSamples) const noexcept
{
    // Sample 0 takes the cross-feed left by the chunk before; samples 1 .. n - 1 the other branch's
    // output of the sample before, read as its last delay would have read it then.
    const auto k = decay;
    const auto& last0 = tank[0].lines[3];
    const auto& last1 = tank[1].lines[3];
    readRing (last1.ring.data(), last1.mask, (last1.writeIndex + 1 - last1.length) & last1.mask, into[0] + 1, numSamples - 1);
    readRing (last0.ring.data(), last0.mask, (last0.writeIndex + 1 - last0.length) & last0.mask, into[1] + 1, numSamples - 1);
    into[0][0] = diffusedInput[0] + k * feedIntoFirst;
    into[1][0] = diffusedInput[0] + k * feedIntoSecond;
    for (int b = 0; b < 2; ++b)
        for (int n = 1; n < numSamples; ++n)
            into[b][n] = diffusedInput[n] + k * (into[b][n] * k);
}

void PlateReverb::runLfo (BranchRuns& excursions, int numSamples) noexcept
{
    const auto keep = [&excursions] (int n, auto phases) noexcept
    {
        storeLanes (phases, excursions[0] + n);
        storeLanes (phases + decltype (phases) (lfoLead), excursions[1] + n);
    };
    for (auto n = stepLfoByFours (lfoPhase, lfoIncrement, twoPi, numSamples, keep); n < numSamples; ++n)
    {
        advanceLfo();
        keep (n, lfoPhase);
    }

    // Each branch's sines in a pass of their own, where the sine's constants stay in registers.
    const auto size = excursionAtReference * scale;
    for (auto* values : excursions)
    {
        const auto step = [values, size] (auto lanes, int i) noexcept
        {
            using T = decltype (lanes);
            storeLanes (lfoSine (loadLanes<T> (values + i)) * T (size), values + i);
        };
        stepLanes<float> (stepLanes<Float4> (0, numSamples, step), numSamples, step);
    }
}

void PlateReverb::runDamping (BranchRuns& into, int numSamples) noexcept
{
    // Both branches' low-passes in one loop, whose two recursions the processor overlaps.
    const auto damp = dampingCoefficient, k = decay;
    auto first = tank[0].dampingState, second = tank[1].dampingState;
    for (int n = 0; n < numSamples; ++n)
    {
        first = mixTowards (first, into[0][n], damp);
        second = mixTowards (second, into[1][n], damp);
        into[0][n] = first * k;
        into[1][n] = second * k;
    }
    tank[0].dampingState = first;
    tank[1].dampingState = second;
}

void PlateReverb::mixTaps (float* out, int side, int numSamples) const noexcept
{
    // Sample n's taps, with every line's write index as it stood after that sample, over
    // stretches where no tap's run wraps.
    std::int32_t positions[7];
    for (size_t t = 0; t < 7; ++t)
    {
        const auto& line = tapLine (side, t);
        positions[t] = (line.writeIndex - numSamples + 1 - tapLength (side, t)) & line.mask;
    }

    for (int done = 0; done < numSamples;)
    {
        auto count = numSamples - done;
        const float* taps[7];
        for (size_t t = 0; t < 7; ++t)
        {
            const auto& line = tapLine (side, t);
            count = std::min (count, line.mask + 1 - positions[t]);
            taps[t] = line.ring.data() + positions[t];
        }

        auto* o = out + done;
        const auto step = [&, wet = mix] (auto lanes, int n) noexcept
        {
            using T = decltype (lanes);
            storeLanes (wetMix (loadLanes<T> (o + n), tapSum<T> (taps, n), T (wet)), o + n);
        };
        stepLanes<float> (stepLanes<Float4> (0, count, step), count, step);

        done += count;
        for (size_t t = 0; t < 7; ++t)
            positions[t] = (positions[t] + count) & tapLine (side, t).mask;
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
        updateFilterCoefficients();
}

void PlateReverb::setDecay (float newDecay) noexcept
{
    if (storeIfMoved (decay, newDecay, 0.0f, 0.95f))
        updateTankCoefficients();
}

void PlateReverb::setDamping (float newDamping) noexcept
{
    if (storeIfMoved (damping, newDamping, 0.0f, 1.0f))
        updateFilterCoefficients();
}

void PlateReverb::setMix (float newMix) noexcept
{
    storeIfMoved (mix, newMix, 0.0f, 1.0f);
}

void PlateReverb::updateFilterCoefficients() noexcept
{
    bandwidthCoefficient = bandwidth * 0.995f + 0.005f;
    dampingCoefficient = 1.0f - damping * 0.95f;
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

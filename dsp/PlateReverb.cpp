#include "dsp/PlateReverb.h"

#include "dsp/DspUtilities.h"
#include "dsp/FastTrig.h"

#include <algorithm>

namespace lantern::dsp
{
namespace
{
using DelayLine = PlateReverb::DelayLine;

// Dattorro's lengths in samples at his 29761 Hz.
constexpr double referenceRate = 29761.0;
constexpr std::array<int, 4> inputDiffuserLengths { 142, 107, 379, 277 };
constexpr std::array<float, 4> inputDiffuserCoefficients { 0.75f, 0.75f, 0.625f, 0.625f };
constexpr std::array<std::array<int, 4>, 2> tankLengths { { { 672, 4453, 1800, 3720 },
                                                            { 908, 4217, 2656, 3163 } } };
// The output taps, left then right, in the order of their sum.
constexpr std::array<std::array<int, 7>, 2> tapLengths { { { 266, 2974, 1913, 1996, 1990, 187, 1066 },
                                                           { 353, 3627, 1228, 2673, 2111, 335, 121 } } };
// The tank line each output tap reads, in either branch (see tapLine).
constexpr std::array<size_t, 7> tapLineIndices { 1, 1, 2, 3, 1, 2, 3 };
constexpr float tankAllpassCoefficient = -0.7f;
// The level of the summed output taps.
constexpr float tapLevel = 0.6f;
// Headroom of the modulated lines for the excursion of 8 samples at the reference rate.
constexpr int modulatedHeadroom = 32;
constexpr int plainHeadroom = 4;
constexpr int longestRun = 256;

std::int32_t scaledLength (float scale, int n) noexcept
{
    return std::max<std::int32_t> (1, (std::int32_t) std::round ((double) scale * n));
}

void allocate (DelayLine& line, std::int32_t length, int headroom)
{
    const auto size = nextPowerOfTwo (length + headroom);
    line.ring.assign ((size_t) size, 0.0f);
    line.mask = size - 1;
    line.length = length;
    line.writeIndex = 0;
}

// n values of a ring from position on, across its end where they wrap, and the other way.
void readRing (const DelayLine& line, std::int32_t position, float* to, int n) noexcept
{
    for (int done = 0; done < n;)
    {
        const auto stretch = std::min (n - done, line.mask + 1 - position);
        std::copy (line.ring.data() + position, line.ring.data() + position + stretch, to + done);
        done += stretch;
        position = 0;
    }
}

void writeRing (DelayLine& line, const float* from, int n) noexcept
{
    for (int done = 0, position = line.writeIndex; done < n; position = 0)
    {
        const auto stretch = std::min (n - done, line.mask + 1 - position);
        std::copy (from + done, from + done + stretch, line.ring.data() + position);
        done += stretch;
    }
    line.writeIndex = (line.writeIndex + n) & line.mask;
}

// A delay of delay samples over a run in place: the run goes in first, then each sample's value
// from delay samples before comes out. The ring holds a run beyond its longest delay (see
// prepare), so the run never overwrites what it reads from before it.
void runDelay (DelayLine& line, std::int32_t delay, float* x, int n) noexcept
{
    const auto from = (line.writeIndex - delay) & line.mask;
    writeRing (line, x, n);
    readRing (line, from, x, n);
}

// The allpass: delayed is what the line took in its length ago and g its coefficient; written is
// what it takes in now.
template <typename T>
LANTERN_FORCE_INLINE T allpassStep (T x, T delayed, T g, T& written) noexcept
{
    written = x - g * delayed;
    return written * g + delayed;
}

// The allpass over a run in place. The ring is walked in stretches where neither the read nor the
// write position wraps; within one, four samples go at once: with a length of at least 4 (and 4
// spare in the ring) none of the four reads a value the same four write.
void runAllpass (DelayLine& line, float* x, int n) noexcept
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

// A ring of a power-of-two size read between two slots at fractional positions, one per lane.
template <typename T>
LANTERN_FORCE_INLINE T readBetween (const float* ring, std::int32_t mask, T positions) noexcept
{
    constexpr auto width = laneWidth<T>;
    const auto fi = laneFloor (positions);
    alignas (16) float at[width], below[width], above[width];
    storeLanes (fi, at);
    for (int k = 0; k < width; ++k)
    {
        // Masking a two's-complement index equals (size + i mod size) mod size for a power-of-two size.
        const auto j = (std::int32_t) at[k];
        below[k] = ring[j & mask];
        above[k] = ring[(j + 1) & mask];
    }
    return mixTowards (loadLanes<T> (below), loadLanes<T> (above), positions - fi);
}

// The modulated allpass over a run in place, read excursions[n] samples further back than its
// length at sample n. Four samples at once while their reads all lie behind their writes, however
// far the excursion swings (reach), and their writes do not wrap.
void runModulatedAllpass (DelayLine& line, float* x, const float* excursions, int n, float reach) noexcept
{
    auto* ring = line.ring.data();
    const auto size = line.mask + 1;
    const auto length = (float) line.length;
    auto w = line.writeIndex;

    const auto step = [&, g = line.coefficient, mask = line.mask] (auto lanes, int i) noexcept
    {
        using T = decltype (lanes);
        const auto positions = lanePositions (T ((float) w)) - (T (length) + loadLanes<T> (excursions + i));
        T written (0.0f);
        storeLanes (allpassStep (loadLanes<T> (x + i), readBetween (ring, mask, positions), T (g), written), x + i);
        storeLanes (written, ring + w);
        w = (w + laneWidth<T>) & mask;
    };
    const auto fitsFour = length - reach > 0.0f && length + reach < (float) size;
    stepLanes<float> (fitsFour ? stepLanes<Float4> (0, std::min (n, size - w), step) : 0, n, step);
    line.writeIndex = w;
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

    // Long enough for 0.2 s; the lines that runDelay runs hold a longest run beyond their delay.
    allocate (predelay, (std::int32_t) (0.2 * sampleRate), longestRun);
    predelaySamples = std::min (predelaySamples, predelay.mask - 1);

    for (size_t i = 0; i < inputDiffusers.size(); ++i)
    {
        allocate (inputDiffusers[i], scaledLength (scale, inputDiffuserLengths[i]), plainHeadroom);
        inputDiffusers[i].coefficient = inputDiffuserCoefficients[i];
    }

    for (size_t b = 0; b < tank.size(); ++b)
        for (size_t l = 0; l < 4; ++l)
            allocate (tank[b].lines[l], scaledLength (scale, tankLengths[b][l]),
                      l == 1 ? longestRun : l == 2 ? modulatedHeadroom : plainHeadroom);

    for (size_t side = 0; side < 2; ++side)
        for (size_t t = 0; t < 7; ++t)
            scaledTaps[side][t] = scaledLength (scale, tapLengths[side][t]);

    // A chunk of the tank may not be longer than a branch's last delay, whose output the other
    // branch takes in during the chunk, nor so long that a tap's value is overwritten before the
    // taps are read at its end.
    chunkLength = std::min ({ longestRun, tank[0].lines[3].length, tank[1].lines[3].length });
    for (int side = 0; side < 2; ++side)
        for (size_t t = 0; t < 7; ++t)
            chunkLength = std::min (chunkLength, tapLine (side, t).mask + 2 - scaledTaps[(size_t) side][t]);
    chunkLength = std::max (chunkLength, 1);

    updateCoefficients();
    reset();
}

void PlateReverb::reset() noexcept
{
    auto clear = [] (DelayLine& line)
    {
        std::fill (line.ring.begin(), line.ring.end(), 0.0f);
        line.writeIndex = 0;
    };

    clear (predelay);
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
    idle = true;
}

void PlateReverb::process (float* left, float* right, int numSamples) noexcept
{
    if (idle && ! enabled)
    {
        for (int n = 0; n < numSamples; ++n)
            lfoPhase = nextLfoPhase (lfoPhase, lfoIncrement);
        return;
    }

    idle = false;

    for (int start = 0; start < numSamples; start += chunkLength)
        processChunk (left + start, right + start, std::min (chunkLength, numSamples - start));
}

void PlateReverb::processChunk (float* left, float* right, int numSamples) noexcept
{
    alignas (16) float diffused[longestRun];
    runInput (left, right, diffused, numSamples);
    runTank (diffused, numSamples);

    if (enabled)
    {
        mixTaps (left, 0, numSamples);
        mixTaps (right, 1, numSamples);
    }
}

void PlateReverb::runInput (const float* left, const float* right, float* into, int numSamples) noexcept
{
    // The tank takes in the sides' mean while on; a non-finite value, which would circulate in the
    // tank for good, as silence.
    for (int i = 0; i < numSamples; ++i)
    {
        const auto u = enabled ? (left[i] + right[i]) * 0.5f : 0.0f;
        into[i] = std::isfinite (u) ? u : 0.0f;
    }

    runDelay (predelay, predelaySamples, into, numSamples);

    auto state = bandwidthState;
    const auto coefficient = bandwidthCoefficient;
    for (int i = 0; i < numSamples; ++i)
        into[i] = state = mixTowards (state, into[i], coefficient);
    bandwidthState = state;

    for (auto& diffuser : inputDiffusers)
        runAllpass (diffuser, into, numSamples);
}

void PlateReverb::runTank (const float* diffusedInput, int numSamples) noexcept
{
    // Each branch ends in a delay at least as long as the chunk, so what one branch hands the other
    // during the chunk was written before it: both cross-feeds are known up front, and each line
    // then runs over the whole chunk in turn, both branches side by side. Sample n takes the other
    // branch's output of the sample before, read as its last delay would have read it then, scaled
    // by the decay as it is stored and as it enters.
    alignas (16) BranchRuns into;
    const auto k = decay;
    for (int b = 0; b < 2; ++b)
    {
        const auto& other = tank[(size_t) (1 - b)].lines[3];
        readRing (other, (other.writeIndex - other.length) & other.mask, into[b], numSamples);
        for (int n = 0; n < numSamples; ++n)
            into[b][n] = diffusedInput[n] + k * (into[b][n] * k);
    }

    alignas (16) BranchRuns excursions;
    runLfo (excursions, numSamples);

    for (size_t b = 0; b < 2; ++b)
    {
        runAllpass (tank[b].lines[0], into[b], numSamples);
        runDelay (tank[b].lines[1], tank[b].lines[1].length - 1, into[b], numSamples);
    }

    runDamping (into, numSamples);

    const auto reach = excursionAtReference * scale + 6.0f;
    for (size_t b = 0; b < 2; ++b)
    {
        runModulatedAllpass (tank[b].lines[2], into[b], excursions[b], numSamples, reach);
        // Only written: its outputs were taken before the chunk.
        writeRing (tank[b].lines[3], into[b], numSamples);
    }
}

void PlateReverb::runLfo (BranchRuns& excursions, int numSamples) noexcept
{
    auto phase = lfoPhase;
    for (int n = 0; n < numSamples; ++n)
    {
        phase = nextLfoPhase (phase, lfoIncrement);
        excursions[0][n] = phase;
        excursions[1][n] = phase + lfoLead;
    }
    lfoPhase = phase;

    // Each branch's sines in a pass of their own, where the sine's constants stay in registers.
    const auto size = excursionAtReference * scale;
    for (auto* values : excursions)
    {
        const auto step = [values, size] (auto lanes, int i) noexcept
        {
            using T = decltype (lanes);
            const auto cycles = loadLanes<T> (values + i) * T (0.159154943f);
            storeLanes (fasttrig::cyclesLanes<true> (cycles) * T (size), values + i);
        };
        stepLanes<float> (stepLanes<Float4> (0, numSamples, step), numSamples, step);
    }
}

void PlateReverb::runDamping (BranchRuns& into, int numSamples) noexcept
{
    // Both branches' low-passes in one loop, whose two recursions the processor overlaps.
    const auto damp = dampingCoefficient, k = decay;
    float states[2] { tank[0].dampingState, tank[1].dampingState };
    for (int n = 0; n < numSamples; ++n)
        for (int b = 0; b < 2; ++b)
        {
            states[b] = mixTowards (states[b], into[b][n], damp);
            into[b][n] = states[b] * k;
        }
    tank[0].dampingState = states[0];
    tank[1].dampingState = states[1];
}

void PlateReverb::mixTaps (float* out, int side, int numSamples) const noexcept
{
    // Sample n's taps, with every line's write index as it stood after that sample, over
    // stretches where no tap's run wraps.
    std::int32_t positions[7];
    for (size_t t = 0; t < 7; ++t)
    {
        const auto& line = tapLine (side, t);
        positions[t] = (line.writeIndex - numSamples + 1 - scaledTaps[(size_t) side][t]) & line.mask;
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
            storeLanes (mixTowards (loadLanes<T> (o + n), T (tapLevel) * tapSum<T> (taps, n), T (wet)), o + n);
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
    // Only +0: a -0 could still reach the output's sign.
    const auto isPositiveZero = [] (float x) noexcept { return x == 0.0f && ! std::signbit (x); };
    const auto silent = [&] (const DelayLine& line) noexcept { return std::all_of (line.ring.begin(), line.ring.end(), isPositiveZero); };
    const auto allSilent = [&] (const std::array<DelayLine, 4>& lines) noexcept { return std::all_of (lines.begin(), lines.end(), silent); };

    return isPositiveZero (bandwidthState) && isPositiveZero (tank[0].dampingState) && isPositiveZero (tank[1].dampingState)
        && allSilent (tank[0].lines) && allSilent (tank[1].lines) && allSilent (inputDiffusers) && silent (predelay);
}

void PlateReverb::setPredelayMs (float ms) noexcept
{
    if (! std::isfinite (ms))
        ms = 0.0f;

    predelaySamples = (std::int32_t) (sampleRate * std::clamp ((double) ms * 0.001, 0.0, 0.2));
}

void PlateReverb::setBandwidth (float newBandwidth) noexcept
{
    if (storeIfMoved (bandwidth, newBandwidth, 0.0f, 1.0f))
        updateCoefficients();
}

void PlateReverb::setDecay (float newDecay) noexcept
{
    if (storeIfMoved (decay, newDecay, 0.0f, 0.95f))
        updateCoefficients();
}

void PlateReverb::setDamping (float newDamping) noexcept
{
    if (storeIfMoved (damping, newDamping, 0.0f, 1.0f))
        updateCoefficients();
}

void PlateReverb::setMix (float newMix) noexcept
{
    storeIfMoved (mix, newMix, 0.0f, 1.0f);
}

void PlateReverb::updateCoefficients() noexcept
{
    bandwidthCoefficient = bandwidth * 0.995f + 0.005f;
    dampingCoefficient = 1.0f - damping * 0.95f;
    const auto decayDiffusion = std::clamp (decay * 0.5f + 0.25f, 0.25f, 0.5f);

    for (auto& branch : tank)
    {
        branch.lines[0].coefficient = tankAllpassCoefficient;
        branch.lines[2].coefficient = decayDiffusion;
    }
}
} // namespace lantern::dsp

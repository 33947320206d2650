#pragma once

#include "dsp/FastTrig.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lantern::dsp
{
// Plate reverberator in the figure-eight topology of Dattorro, "Effect Design, Part 1" (JAES 1997):
// predelay, bandwidth low-pass and four input diffusers feeding two cross-coupled tank branches.
// Line lengths are the published ones at 29761 Hz, scaled to the running rate. Unlike the paper,
// the second tank allpass of each branch is the modulated one, its coefficient follows
// decay * 0.5 + 0.25, and the cross-feed is scaled by the decay both when stored and when it enters.
class PlateReverb
{
public:
    struct DelayLine
    {
        std::vector<float> ring;
        std::int32_t mask = 0;
        std::int32_t length = 0;
        std::int32_t writeIndex = 0;
        float coefficient = 0.5f;

        float allpass (float x) noexcept
        {
            const auto d = ring[(size_t) ((writeIndex - length) & mask)];
            const auto v = x - coefficient * d;
            ring[(size_t) writeIndex] = v;
            writeIndex = (writeIndex + 1) & mask;
            return v * coefficient + d;
        }

        float delay (float x) noexcept
        {
            ring[(size_t) writeIndex] = x;
            writeIndex = (writeIndex + 1) & mask;
            return ring[(size_t) ((writeIndex - length) & mask)];
        }

        // An allpass read at a fractional, modulated delay of length + excursion samples.
        float processModulatedAllpass (float x, float excursion) noexcept
        {
            const auto p = (float) writeIndex - ((float) length + excursion);
            const auto fi = std::floor (p);
            const auto i = (std::int32_t) fi;
            const auto a = ring[(size_t) (i & mask)];
            const auto d = a + (ring[(size_t) ((i + 1) & mask)] - a) * (p - fi);
            const auto v = x - coefficient * d;
            ring[(size_t) writeIndex] = v;
            writeIndex = (writeIndex + 1) & mask;
            return v * coefficient + d;
        }

        // The value written tapLength - 1 samples before the newest one.
        float tap (std::int32_t tapLength) const noexcept
        {
            return ring.empty() ? 0.0f : ring[(size_t) ((writeIndex - tapLength) & mask)];
        }
    };

    struct TankBranch
    {
        std::array<DelayLine, 4> lines; // allpass, delay, modulated allpass, delay
        float dampingState = 0.0f;
    };

    void prepare (double newSampleRate);
    void reset() noexcept;

    // Settings are taken over once per block; each is stored only when it moved by at least 1e-6.
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    // Held at 0.2 s and at what the predelay ring can hold.
    void setPredelayMs (float ms) noexcept;
    void setBandwidth (float newBandwidth) noexcept;
    void setDecay (float newDecay) noexcept;
    void setDamping (float newDamping) noexcept;
    void setMix (float newMix) noexcept;

    bool isEnabled() const noexcept { return enabled; }
    float getScale() const noexcept { return scale; }
    std::int32_t getPredelaySamples() const noexcept { return predelaySamples; }
    float getBandwidthCoefficient() const noexcept { return bandwidthCoefficient; }
    float getDampingCoefficient() const noexcept { return dampingCoefficient; }
    float getDecay() const noexcept { return decay; }
    float getMix() const noexcept { return mix; }
    const DelayLine& getInputDiffuser (int index) const noexcept { return inputDiffusers[(size_t) index]; }
    const TankBranch& getTankBranch (int index) const noexcept { return tank[(size_t) index]; }

    // One stereo sample in place.
    void process (float& left, float& right) noexcept;

    // A run of stereo samples in place, each exactly as the per-sample call would make it.
    void process (float* left, float* right, int numSamples) noexcept;

    // Once per block: while switched off, finds out whether the tail has died to all zeros, after
    // which process only advances the modulation phase until the reverb is switched on again.
    void noteBlockEnd() noexcept;
    bool isIdle() const noexcept { return idle; }

private:
    static constexpr float twoPi = 6.283185307179586f;

    void updateTankCoefficients() noexcept;
    bool holdsOnlyZeros() const noexcept;

    void advanceLfo() noexcept
    {
        lfoPhase += lfoIncrement;
        if (lfoPhase >= twoPi)
            lfoPhase -= twoPi;
    }
    // The polynomial sine is within 1.6e-7 of the exact one and the phase's conversion to cycles
    // adds at most 6e-8 of a cycle, so a modulated read moves by at most 5.4e-7 of the excursion:
    // 7e-6 of a sample at 48 kHz.
    static float lfoSine (float radians) noexcept { return sinCycles (radians * 0.159154943f); }

    float runBranch (TankBranch& branch, float input, float excursion) noexcept;
    void processChunk (float* left, float* right, int numSamples) noexcept;

    double sampleRate = 44100.0;
    float scale = 0.0f;
    // A 1 Hz sine's step in radians; the division once in prepare instead of every sample.
    float lfoIncrement = twoPi / 44100.0f;
    bool enabled = false;
    float bandwidth = 0.7f;
    float bandwidthCoefficient = 0.7f;
    float damping = 0.4f;
    float dampingCoefficient = 0.6f;
    float decay = 0.6f;
    float mix = 0.25f;
    std::int32_t predelaySamples = 0;

    std::vector<float> predelayRing;
    std::int32_t predelayWriteIndex = 0;
    std::int32_t predelayMask = 0;

    std::array<DelayLine, 4> inputDiffusers;
    std::array<TankBranch, 2> tank;

    float bandwidthState = 0.0f;
    float lfoPhase = 0.0f;
    float feedIntoFirst = 0.0f;
    float feedIntoSecond = 0.0f;

    // Output tap lengths at the running rate, left then right, in the order of their sum.
    std::array<std::int32_t, 7> leftTaps {};
    std::array<std::int32_t, 7> rightTaps {};

    // Every line and state holds +0, as after reset. Fed silence, the tank then writes +0 wherever
    // it writes, so its write positions no longer matter and only the LFO phase moves on.
    bool idle = true;

    // The input path runs stage by stage over chunks of this many samples before the tank.
    static constexpr int chunkSize = 256;
    std::int32_t chunkLength = 1;
    alignas (16) std::array<float, chunkSize> diffused {};
};

inline float PlateReverb::runBranch (TankBranch& branch, float input, float excursion) noexcept
{
    auto& lines = branch.lines;
    const auto a = lines[0].allpass (input);
    const auto t = lines[1].delay (a);
    branch.dampingState += (t - branch.dampingState) * dampingCoefficient;
    const auto m = lines[2].processModulatedAllpass (branch.dampingState * decay, excursion);
    return lines[3].delay (m);
}

inline void PlateReverb::process (float& left, float& right) noexcept
{
    if (predelayRing.empty())
        return;

    if (idle && ! enabled)
    {
        advanceLfo();
        return;
    }

    idle = false;
    const auto l0 = left;
    const auto r0 = right;

    auto u = enabled ? (l0 + r0) * 0.5f : 0.0f;
    // A non-finite sample would circulate in the tank for good; it is taken as silence.
    if (! std::isfinite (u))
        u = 0.0f;

    predelayRing[(size_t) predelayWriteIndex] = u;
    const auto x = predelayRing[(size_t) ((predelayWriteIndex - predelaySamples) & predelayMask)];
    predelayWriteIndex = (predelayWriteIndex + 1) & predelayMask;

    bandwidthState += (x - bandwidthState) * bandwidthCoefficient;
    auto e = bandwidthState;

    for (auto& diffuser : inputDiffusers)
        e = diffuser.allpass (e);

    advanceLfo();

    const auto sA = lfoSine (lfoPhase);
    const auto sB = lfoSine (lfoPhase + 2.094f);
    const auto excursion = 8.0f * scale;

    const auto A = runBranch (tank[0], e + decay * feedIntoFirst, sA * excursion);
    const auto B = runBranch (tank[1], e + decay * feedIntoSecond, sB * excursion);
    feedIntoSecond = A * decay;
    feedIntoFirst = B * decay;

    if (! enabled)
        return;

    const auto& b1 = tank[0].lines;
    const auto& b2 = tank[1].lines;

    const auto yL = b2[1].tap (leftTaps[0]) + b2[1].tap (leftTaps[1]) - b2[2].tap (leftTaps[2])
                  + b2[3].tap (leftTaps[3]) - b1[1].tap (leftTaps[4]) - b1[2].tap (leftTaps[5])
                  - b1[3].tap (leftTaps[6]);
    const auto yR = b1[1].tap (rightTaps[0]) + b1[1].tap (rightTaps[1]) - b1[2].tap (rightTaps[2])
                  + b1[3].tap (rightTaps[3]) - b2[1].tap (rightTaps[4]) - b2[2].tap (rightTaps[5])
                  - b2[3].tap (rightTaps[6]);

    left = l0 + (0.6f * yL - l0) * mix;
    right = r0 + (0.6f * yR - r0) * mix;
}
} // namespace lantern::dsp

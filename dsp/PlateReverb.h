#pragma once

#include "dsp/Lanes.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lantern::dsp
{
// The allpass's one formula: delayed is what the line took in its length ago and g its
// coefficient; written is what it takes in now.
template <typename T>
LANTERN_FORCE_INLINE T allpassStep (T x, T delayed, T g, T& written) noexcept
{
    written = x - g * delayed;
    return written * g + delayed;
}

// A ring of a power-of-two size read between two slots at a fractional position.
LANTERN_FORCE_INLINE float readBetween (const float* ring, std::int32_t mask, float position) noexcept
{
    const auto fi = laneFloor (position);
    const auto i = (std::int32_t) fi;
    // Masking a two's-complement index equals (size + i mod size) mod size for a power-of-two size.
    return mixTowards (ring[i & mask], ring[(i + 1) & mask], position - fi);
}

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
            float written;
            const auto y = allpassStep (x, ring[(size_t) ((writeIndex - length) & mask)], coefficient, written);
            push (written);
            return y;
        }

        float delay (float x) noexcept
        {
            push (x);
            return ring[(size_t) ((writeIndex - length) & mask)];
        }

        // An allpass read at a fractional, modulated delay of length + excursion samples.
        float processModulatedAllpass (float x, float excursion) noexcept
        {
            const auto position = (float) writeIndex - ((float) length + excursion);
            float written;
            const auto y = allpassStep (x, readBetween (ring.data(), mask, position), coefficient, written);
            push (written);
            return y;
        }

        // The value written tapLength - 1 samples before the newest one.
        float tap (std::int32_t tapLength) const noexcept
        {
            return ring.empty() ? 0.0f : ring[(size_t) ((writeIndex - tapLength) & mask)];
        }

        void push (float x) noexcept
        {
            ring[(size_t) writeIndex] = x;
            writeIndex = (writeIndex + 1) & mask;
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
    // How far the second branch's LFO runs ahead of the first's, in radians.
    static constexpr float lfoLead = 2.094f;
    // The modulated lines' excursion at the reference rate, in samples.
    static constexpr float excursionAtReference = 8.0f;
    // The level of the summed output taps.
    static constexpr float tapLevel = 0.6f;

    void updateFilterCoefficients() noexcept;
    void updateTankCoefficients() noexcept;
    bool holdsOnlyZeros() const noexcept;

    void advanceLfo() noexcept
    {
        lfoPhase += lfoIncrement;
        if (lfoPhase >= twoPi)
            lfoPhase -= twoPi;
    }

    // What the tank takes in from a stereo sample: their mean while on, a non-finite value (which
    // would circulate in the tank for good) taken as silence.
    float inputOf (float left, float right) const noexcept
    {
        const auto u = enabled ? (left + right) * 0.5f : 0.0f;
        return std::isfinite (u) ? u : 0.0f;
    }

    // The dry signal crossfaded towards the summed taps.
    template <typename T>
    static T wetMix (T dry, T taps, T amount) noexcept { return mixTowards (dry, T (tapLevel) * taps, amount); }

    float runBranch (TankBranch& branch, float input, float excursion) noexcept;
    // Output tap t of a side (0 left, 1 right): its line and its length.
    const DelayLine& tapLine (int side, size_t t) const noexcept;
    std::int32_t tapLength (int side, size_t t) const noexcept { return side == 0 ? leftTaps[t] : rightTaps[t]; }

    // A chunk of at most chunkLength samples (see prepare) runs stage by stage, each stage over all
    // of it before the next, in this order.
    static constexpr int chunkSize = 256;
    using BranchRuns = float[2][chunkSize];
    void processChunk (float* left, float* right, int numSamples) noexcept;
    void runPredelay (const float* in, float* out, int numSamples) noexcept;
    void runBandwidth (const float* in, float* out, int numSamples) noexcept;
    void feedTank (const float* diffusedInput, BranchRuns& into, int numSamples) const noexcept;
    void runLfo (BranchRuns& excursions, int numSamples) noexcept;
    void runDamping (BranchRuns& into, int numSamples) noexcept;
    void mixTaps (float* out, int side, int numSamples) const noexcept;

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

    std::int32_t chunkLength = 1;
    alignas (16) std::array<float, chunkSize> diffused {};
};

} // namespace lantern::dsp

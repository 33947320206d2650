#pragma once

#include "dsp/Lanes.h"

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
    // A ring of a power-of-two size. An allpass reads what it took in length samples ago, a delay
    // what it took in length - 1 samples before the newest value.
    struct DelayLine
    {
        std::vector<float> ring;
        std::int32_t mask = 0;
        std::int32_t length = 0;
        std::int32_t writeIndex = 0;
        float coefficient = 0.5f;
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
    // Held at 0.2 s.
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
    const TankBranch& getTankBranch (int index) const noexcept { return tank[(size_t) index]; }

    // A run of stereo samples in place.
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

    void updateCoefficients() noexcept;
    bool holdsOnlyZeros() const noexcept;

    // The LFO's phase in radians, moved on by one sample of a 1 Hz sine.
    static float nextLfoPhase (float phase, float increment) noexcept
    {
        phase += increment;
        return phase >= twoPi ? phase - twoPi : phase;
    }

    // The line output tap t of a side (0 left, 1 right) reads.
    const DelayLine& tapLine (int side, size_t t) const noexcept;

    // A chunk of at most chunkLength samples (see prepare) runs stage by stage, each stage over all
    // of it before the next.
    static constexpr int chunkSize = 256;
    using BranchRuns = float[2][chunkSize];
    void processChunk (float* left, float* right, int numSamples) noexcept;
    void runInput (const float* left, const float* right, float* into, int numSamples) noexcept;
    void runTank (const float* diffusedInput, int numSamples) noexcept;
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

    DelayLine predelay;
    std::array<DelayLine, 4> inputDiffusers;
    std::array<TankBranch, 2> tank;

    float bandwidthState = 0.0f;
    float lfoPhase = 0.0f;

    // Output tap lengths at the running rate, left then right, in the order of their sum.
    std::array<std::array<std::int32_t, 7>, 2> scaledTaps {};

    // Every line and state holds +0, as after reset. Fed silence, the tank then writes +0 wherever
    // it writes, so its write positions no longer matter and only the LFO phase moves on.
    bool idle = true;

    std::int32_t chunkLength = 1;
};

} // namespace lantern::dsp

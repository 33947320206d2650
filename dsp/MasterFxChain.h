#pragma once

#include "dsp/FastMath.h"
#include "dsp/PlateReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace juce
{
class AudioProcessorValueTreeState;
}

// The master effects' parameters by their IDs, in binding order.
#define LANTERN_MASTER_FX_PARAMETERS(X) \
    X (delayEnable) X (delayPingPong) X (delayTimeMs) X (delayFeedback) X (delayTone) X (delayMix) \
    X (reverbEnable) X (reverbPredelayMs) X (reverbBandwidth) X (reverbDecay) X (reverbDamping) X (reverbMix) \
    X (crushEnable) X (crushBits) X (crushRateHz) X (crushJitter) X (crushDither) X (crushMix) \
    X (outputGain) X (limiterEnable) X (limiterCeilingDb) X (limiterReleaseMs)

namespace lantern::dsp
{
// Sample-and-hold rate reduction with jitter, and quantisation with optional high-passed
// triangular dither. Its noise comes from one xorshift32 generator so renders are repeatable.
struct BitCrusher
{
    static constexpr std::uint32_t noiseSeed = 0xC0FFEE;

    double crushSampleRate = 44100.0;
    bool crushEnabled = false;
    bool crushDither = false;
    float crushRateHz = 22050.0f;
    float crushJitter = 0.0f;
    float crushMix = 1.0f;
    // What the crusher moves on; left and right where there are two.
    struct State
    {
        float held[2] {}, dither[2] {};
        float phase = 0.0f;
        bool hasHeld = false;
        std::uint32_t noise = noiseSeed;
    } state;

    // The quantiser's step from the bits: 2^(bits - 1) levels per polarity, which may be fractional.
    float step = 1.0f / 2048.0f;

    void setBits (float bits) noexcept;

    void clearState() noexcept { state = {}; }

    // xorshift32 (Marsaglia 2003, shifts 13, 17, 5); the low 24 bits, and those as a value in 0..1.
    std::int32_t nextBits() noexcept
    {
        state.noise ^= state.noise << 13;
        state.noise ^= state.noise >> 17;
        state.noise ^= state.noise << 5;
        return (std::int32_t) (state.noise & 0xFFFFFFu);
    }
    static constexpr float uniformScale = 1.0f / 16777216.0f;
    float nextUniform() noexcept { return (float) nextBits() * uniformScale; }

    // std::round without the library call, in each lane: halves away from zero, exact for every
    // float (from 2^23 on every float is whole already; infinities and NaN pass through).
    template <typename T>
    static T roundHalfAway (T y) noexcept
    {
        const auto inRange = laneAbs (y) < T (8388608.0f);
        const auto whole = laneTruncate (laneSelect (inRange, y, T (0.0f)));
        const auto fraction = y - whole;
        const auto rounded = whole + laneSelect (fraction >= T (0.5f), T (1.0f), T (0.0f))
                           - laneSelect (fraction <= T (-0.5f), T (1.0f), T (0.0f));
        // A step up or down leaves the sign of y; otherwise the whole part takes it, as -0.4 gives -0.
        return laneSelect (inRange, laneWithSignOf (laneAbs (rounded), y), y);
    }

    // A run of stereo samples in place.
    void process (float* left, float* right, int numSamples) noexcept;

private:
    LANTERN_FORCE_INLINE Float4 quantisePair (Float4 x, Float4& dither) noexcept;
    LANTERN_FORCE_INLINE bool holdsNext (float increment, float fs) noexcept;
    LANTERN_FORCE_INLINE void run (float* left, float* right, int numSamples) noexcept;
};

// The master effects over the whole host block after the voice: stereo or ping-pong delay, plate
// reverb, bit crusher, output gain, peak limiter and, for a one-channel buffer, the mono fold.
class MasterFxChain
{
public:
#define LANTERN_MASTER_FX_PARAMETER_INDEX(id) id##Param,
    enum ParameterIndex
    {
        LANTERN_MASTER_FX_PARAMETERS (LANTERN_MASTER_FX_PARAMETER_INDEX)
        numParameters
    };
#undef LANTERN_MASTER_FX_PARAMETER_INDEX

#define LANTERN_MASTER_FX_PARAMETER_ID(id) #id,
    static constexpr std::array<const char*, numParameters> parameterIds { LANTERN_MASTER_FX_PARAMETERS (LANTERN_MASTER_FX_PARAMETER_ID) };
#undef LANTERN_MASTER_FX_PARAMETER_ID

    // Message thread, once, before audio starts. IDs the tree lacks stay null and use fallbacks.
    void bindParameters (juce::AudioProcessorValueTreeState& state);
    const std::atomic<float>* getParameterPointer (int index) const noexcept { return parameters[(size_t) index]; }

    void prepare (double newSampleRate);
    void reset() noexcept;

    // Once per block, before process.
    void updateParameters() noexcept;

    // In place over the first two channels; one channel is processed as L = R and folded back.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getDelayRingSize() const noexcept { return (int) delayLeft.size(); }
    // Both sides share one delay time.
    float getTargetDelay() const noexcept { return targetDelay; }
    float getCurrentDelay() const noexcept { return currentDelay; }
    float getCeilingGain() const noexcept { return ceilingGain; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    // A switched-off delay whose tail has died and whose line has been cleared is not run.
    bool isDelayIdle() const noexcept { return delayIdle; }

private:
    float valueOf (ParameterIndex index, float fallback) const noexcept
    {
        const auto* p = parameters[(size_t) index];
        return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
    }

    bool isOn (ParameterIndex index, float fallback) const noexcept { return valueOf (index, fallback) > 0.5f; }

    void updateDelayParameters() noexcept;
    void updateDelayFilters() noexcept;
    void resetDelay() noexcept;
    void updateLimiterParameters() noexcept;

    // The stages, each over a run of at most chunkSize samples held in the chain's own buffers.
    static constexpr int chunkSize = 256;
    void runStages (float* left, float* right, int numSamples, bool crushing) noexcept;
    void glideDelayTime (int numSamples) noexcept;
    void runDelay (float* left, float* right, int numSamples) noexcept;
    void readDelayLines (float* reads, float* filtered, int numSamples) noexcept;
    bool writeDelayLines (float* left, float* right, const float* reads, const float* filtered, int numSamples) noexcept;
    float applyOutputGain (float* left, float* right, int numSamples) noexcept;
    // peak: the largest magnitude in the chunk.
    void limit (float* left, float* right, int numSamples, float peak) noexcept;

    // Delay
    double sampleRate = 44100.0;
    std::vector<float> delayLeft, delayRight;
    std::int32_t writeIndex = 0;
    std::int32_t mask = 0;
    bool delayEnabled = false;
    bool pingPong = false;
    float delayMix = 0.3f;
    float delayFeedback = 0.4f;
    float currentDelay = 0.0f;
    float targetDelay = 0.0f;
    float delayGlideCoefficient = 0.001f;
    float toneHz = 6000.0f;
    float toneCoefficient = 0.5f;
    float dcCoefficient = 0.99f;
    // The tone low-pass's and the DC blocker's states, left and right.
    float toneStates[2] {}, dcInStates[2] {}, dcOutStates[2] {};
    // A switched-off delay whose tail has died is not run (cleared line, states at rest).
    bool delayIdle = true;
    std::int32_t delayQuietSamples = 0;

    PlateReverb reverb;
    BitCrusher crusher;

    // Limiter
    bool limiterEnabled = true;
    float ceilingGain = 0.96605088f;
    float releaseCoefficient = 2.834065e-4f; // 1 - exp (-1 / (44100 * 0.08))
    float limiterGain = 1.0f;

    std::array<std::atomic<float>*, numParameters> parameters {};

    alignas (16) std::array<float, chunkSize> chunkLeft {};
    alignas (16) std::array<float, chunkSize> chunkRight {};
};
} // namespace lantern::dsp

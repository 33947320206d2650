#pragma once

#include "dsp/DspUtilities.h"
#include "dsp/FastMath.h"
#include "dsp/FastTrig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lantern::dsp
{
// The voice's modulation effect: chorus, flanger or phaser with its own sine LFO. The voice holds
// a left and a right instance, the right one's LFO a quarter cycle ahead.
class ModFx
{
public:
    static constexpr std::int32_t chorus = 0;
    static constexpr std::int32_t flanger = 1;
    static constexpr std::int32_t phaser = 2;

    void prepare (double newSampleRate);
    void reset() noexcept;

    // Switching off clears the line and the LFO at once, so switching on again starts from silence.
    void setEnabled (bool shouldBeEnabled) noexcept;
    void setMode (std::int32_t newMode) noexcept { mode = newMode; }
    void setRate (float hz) noexcept
    {
        if (setIfChanged (rateHz, hz, 0.05f, 8.0f, 1.0e-6f))
            updateLfoIncrement();
    }
    void setDepth (float newDepth) noexcept { setIfChanged (depth, newDepth, 0.0f, 1.0f, 1.0e-6f); }
    void setFeedback (float newFeedback) noexcept { setIfChanged (feedback, newFeedback, 0.0f, 0.95f, 1.0e-6f); }
    void setMix (float newMix) noexcept { setIfChanged (mix, newMix, 0.0f, 1.0f, 1.0e-6f); }
    void setLfoPhaseOffset (float radians) noexcept { lfoPhaseOffset = radians; }

    // Decaying peak of the output; the voice keeps rendering while it is audible.
    float getTailLevel() const noexcept { return running.tailLevel; }

    float process (float x) noexcept
    {
        process (&x, 1);
        return x;
    }

    // Both sides over a run in place, each sample what the per-sample calls make; the settings
    // hold for the run. Where both run the phaser, left and right share the lanes of one register.
    static void processPair (ModFx& left, ModFx& right, float* leftSamples, float* rightSamples, int numSamples) noexcept;

private:
    static constexpr float twoPi = 6.283185307179586f;
    static constexpr int stages = 4;

    // What a sample moves on. A run keeps a copy in locals, where the line's stores cannot alias
    // it and force it back to memory every sample.
    struct Running
    {
        float lfoPhase = 0.0f;
        float chorusSmooth = 0.0f;
        float tailLevel = 0.0f;
        std::int32_t writeIndex = 0;
        // The phaser's allpass states and its fed-back output.
        float x1[stages] {}, y1[stages] {};
        float phaserFeedback = 0.0f;
    };

    // The phaser over both sides in lanes 0 and 1 of a register (ModFx.cpp).
    struct PhaserRun;

    // One side's run in place.
    void process (float* samples, int numSamples) noexcept;

    bool isRunning() const noexcept { return enabled && mix > 0.0f && ! ring.empty(); }

    // The LFO's phase in cycles, for the sine; then the phase moves on a sample.
    float nextLfoCycles (float& phase) const noexcept
    {
        const auto cycles = (phase + lfoPhaseOffset) * (1.0f / twoPi);
        phase += lfoIncrement;
        if (phase >= twoPi)
            phase -= twoPi;
        return cycles;
    }

    // The chorus and the flanger, one sample.
    float tick (Running& state, float x) noexcept;
    // The chorus over a run in place, each sample what tick makes.
    void chorusRun (Running& state, float* samples, int numSamples) noexcept;

    // Linear interpolation at a fractional delay of delaySamples behind the next write position;
    // the modes' delays (0.5 to 26 ms) lie well inside the ring.
    float readDelay (const Running& state, float delaySamples) const noexcept;

    void updateLfoIncrement() noexcept { lfoIncrement = twoPi * rateHz / (float) sampleRate; }

    double sampleRate = 0.0;
    bool enabled = false;
    std::int32_t mode = chorus;
    float rateHz = 0.0f;
    float depth = 0.0f;
    float feedback = 0.0f;
    float mix = 0.0f;
    float lfoPhaseOffset = 0.0f;
    Running running;
    float chorusSmoothCoefficient = 0.0f;

    float phaserMaxHz = 20.0f;
    float phaserRadiansPerHz = 0.0f;

    // Per-sample constants, computed when the rate or the sample rate moves.
    float lfoIncrement = 0.0f;
    float msToSamples = 0.0f;
    std::vector<float> ring;
    std::int32_t mask = 0;
};
} // namespace lantern::dsp

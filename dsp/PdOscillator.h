#pragma once

#include "dsp/DspTypes.h"
#include "dsp/Envelope.h"
#include "dsp/FastMath.h"
#include "dsp/PdWaveforms.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <limits>

namespace lantern::dsp
{
struct WaveSettings
{
    std::int32_t waveform = 0;
    float gain = 1.0f;
    float pulseWidth = 0.5f;
    float morph = 0.0f;
};

// One phase-distortion oscillator with its own DCW envelope, hard sync with a band-limited step
// correction, morph towards the next waveform, pulse-width warp and a phase-reset crossfade.
class PdOscillator
{
public:
    static constexpr float maxResonance = pdMaxResonance;

    PdOscillator() noexcept;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    float tick() noexcept;
    // left.tick() and right.tick(), in that order and with the same bits; where both are plain
    // samples of one waveform their cosines share one register.
    static std::array<float, 2> tickBoth (PdOscillator& left, PdOscillator& right) noexcept;
    // What tick does to the state, for an oscillator nobody hears: phase, sync, envelope and
    // fade move on, no waveform is computed.
    void advance() noexcept;
    // What count calls of tick() give and leave, the outputs in out[0, count), for a run in which
    // frequency and settings hold and no other oscillator ticks. Without a sync step, a fading reset
    // or a moving DCW envelope the DCW amount and the waveform constants hold over the run and the
    // cosines go four at a time; otherwise it ticks sample by sample.
    void tickRun (float* out, int count) noexcept;
    // What count calls of advance() leave, on the same terms; without a sync step or a fading reset
    // only the phase and the envelope move.
    void advanceRun (int count) noexcept;

    // Settings that move from one base sample to the next: the k-th values hold over the samples
    // 2k and 2k + 1 of a run at twice the rate.
    struct MovingSettings
    {
        const float* frequency;
        const float* dcwDepth;
        const float* morph;
        const float* pulseWidth;
    };
    // What count calls of tick() give and leave, the outputs in out[0, count), each pair of samples
    // taking its settings first, for a run in which no other oscillator ticks. Without sync the
    // plain samples (no fading reset or step correction pending) go four at a time, their DCW
    // amounts and waveform constants worked out in lanes.
    void tickMovingRun (float* out, int count, const MovingSettings& settings) noexcept;
    // What count calls of advance() leave, on the same terms.
    void advanceMovingRun (int count, const MovingSettings& settings) noexcept;
    // The effective DCW amount of the last tick or advance.
    float currentDcw() const noexcept;
    float morphSample (float p, float d, const WaveSettings& settings, bool useBlep) const noexcept;
    void restartPhase (float newPhase) noexcept;

    void setWaveform (int newWaveform) noexcept;

    // Takes over another oscillator's complete state (phase, envelope, fades, settings) but keeps
    // its own sync partner, so a pair fed identically can be computed once.
    void copyStateFrom (const PdOscillator& other) noexcept
    {
        auto* partner = syncSource;
        *this = other;
        syncSource = partner;
    }

    float inverseSampleRate = 1.0f / 44100.0f;
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    float frequency = 0.0f;
    float dcwDepth = 1.0f;
    float gain = 1.0f;
    std::int32_t waveform = 0;
    Envelope dcwEnvelope;
    float pulseWidth = 0.5f;
    float morph = 0.0f;
    PdOscillator* syncSource = nullptr;
    bool syncEnabled = false;
    bool wrapped = false;
    float wrapFraction = 0.0f;
    float pendingBlep = 0.0f;
    std::int32_t fadeLength = 1;
    std::int32_t fadeRemaining = 0;
    float oldPhase = 0.0f, oldDcw = 0.0f, oldPhaseIncrement = 0.0f;
    WaveSettings oldSettings;

private:
    // What the next tick must look at besides the plain sample: a sync correction still to apply
    // or a reset still fading, and a DCW amount advance() left to be worked out.
    static constexpr std::uint8_t samplesToFade = 1, dcwUnsettled = 2;

    // The constants of a sample's waveform and of the one it morphs towards (target), one value per
    // lane: held ones...
    template <typename T>
    struct HeldShapes
    {
        T a, b, nextA, nextB;

        template <int waveformIndex, bool target>
        void constants (T& x, T& y) const noexcept
        {
            x = target ? nextA : a;
            y = target ? nextB : b;
        }
    };

    // ...or those of a DCW amount, worked out where the sample reads them: a run whose amount moves
    // holds no registers on the target's constants while the waveform's cosine is taken.
    template <typename T>
    struct ShapesAt
    {
        T dcw;

        template <int waveformIndex, bool target>
        void constants (T& x, T& y) const noexcept
        {
            pdwave::makeShape<waveformIndex> (dcw, x, y, maxResonance);
        }
    };

    // What a sample reads besides its phase, one value per lane: the constants, the pulse width,
    // the morph amount and both gains.
    template <typename T, typename Shapes = HeldShapes<T>>
    struct SampleSettings
    {
        Shapes shapes;
        T pulseWidth, morph, gain, nextGain;
    };

    template <typename T>
    static T dcwFor (T envelopeTimesDepth, T increment) noexcept;
    void settleDcw() noexcept;
    bool syncsNow() const noexcept;
    void restartAtSync (float sourceWrapFraction) noexcept;
    void advancePhase() noexcept;
    void updateDcw() noexcept;
    float quietTick() noexcept;
    float tickWithEvents() noexcept;
    float eventsTick (bool synced, float sourceWrapFraction) noexcept;
    void takeWaveform() noexcept;
    template <int waveformIndex>
    void refreshShapes (bool morphing) noexcept;
    SampleSettings<float> heldSettings() const noexcept
    {
        return { { shape.a, shape.b, nextShape.a, nextShape.b }, pulseWidth, morph, gain, nextGain };
    }
    static SampleSettings<Float4> interleaved (const SampleSettings<float>& x, const SampleSettings<float>& y) noexcept;
    template <int waveformIndex, typename T, typename Shapes>
    static T sampleOf (T p, const SampleSettings<T, Shapes>& settings, T pwmTarget, bool warped, bool morphing) noexcept;
    static float pwmSample (float p, float pw, float g, float dt, bool useBlep) noexcept;
    Float4 pwmTargets (Float4 p, Float4 increment, Float4 pw) const noexcept;
    float currentSample (float p) noexcept;
    template <int waveformIndex>
    float currentSampleOf (float p) noexcept;
    template <int waveformIndex>
    static std::array<float, 2> pairSampleOf (PdOscillator& a, PdOscillator& b) noexcept;
    template <int waveformIndex>
    int steadyRunOf (float* out, int count) noexcept;
    void takeSettings (const MovingSettings& settings, int index) noexcept;
    template <int waveformIndex>
    void movingRunOf (float* out, int start, int end, const MovingSettings& settings) noexcept;

    const float* gains;

    float lastDcw = 0.0f;
    float unsettledDcw = 0.0f;
    std::uint8_t pending = 0;

    // The current waveform and the one it morphs towards, each at the DCW amount it was worked out
    // for (NaN: not yet); refreshed when the waveform or the amount moves.
    WaveShape shape, nextShape;
    float shapeDcw = std::numeric_limits<float>::quiet_NaN();
    float nextShapeDcw = std::numeric_limits<float>::quiet_NaN();
    float nextGain = 0.0f;
};
} // namespace lantern::dsp

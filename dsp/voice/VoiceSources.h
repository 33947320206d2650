#pragma once

#include "dsp/DspTypes.h"
#include "dsp/Envelope.h"
#include "dsp/NoiseGenerator.h"
#include "dsp/OnePole.h"
#include "dsp/PdOscillator.h"
#include "dsp/voice/ControlSegment.h"
#include "dsp/voice/RoutingFade.h"
#include "dsp/voice/SegmentSignals.h"
#include "dsp/voice/VoiceParameters.h"

#include <array>
#include <cstdint>

namespace lantern::dsp
{
// Sub oscillator record; the sources render it (sine, or a phase-distortion waveform).
struct SubOscillator
{
    float phase = 0.0f;
    float phaseIncrement = 0.0f;
    std::int32_t mode = 0;
    std::int32_t waveform = 0;
    float dcw = 0.0f;
    float gain = 1.0f;
    std::int32_t fadeLength = 1, fadeRemaining = 0;
    float oldPhase = 0.0f, oldPhaseIncrement = 0.0f;
    std::int32_t oldMode = 0, oldWaveform = 0;
    float oldDcw = 0.0f, oldGain = 1.0f;

    // The phase-distortion constants of waveform at shapeDcw, kept while neither moves.
    WaveShape shape;
    float shapeDcw = 0.0f;
};

// The voice's sources at twice the rate: the two oscillator pairs (left and right), the sub, the
// noise and their mix. Each segment it takes the control unit's ControlSegment and hands the core
// its SegmentSignals; nothing else passes between them.
class VoiceSources
{
public:
    VoiceSources() noexcept;

    // rate2x: twice the base rate, which the noise runs at; fadeLength2x: the sub's phase-reset
    // fade and the routing fades, in samples at twice the rate.
    void prepare (double rate2x, int fadeLength2x) noexcept;
    void reset() noexcept;

    // The settings that hold for a chunk. fresh (a note): the sync switches too, and the routings
    // jump instead of fading.
    void takeSettings (const VoiceParameters& parameters, bool fresh) noexcept;
    void setDcwEnvelope (int pair, const Envelope::Parameters& adsr) noexcept;
    void noteOn() noexcept;
    void noteOff() noexcept;
    // Every oscillator restarts, the second pair at osc2PhaseCycles (taken modulo 1); the sub fades.
    void restartPhases (float osc2PhaseCycles) noexcept;

    // The sources over count base samples from the segment's position. applyControls: hand the
    // segment's settings over (otherwise the flat ones handed over last still stand).
    void render (const ControlSegment& segment, int count, bool applyControls) noexcept;
    const SegmentSignals& signals() const noexcept { return out; }

    // After a runaway the DC blockers of the mix start afresh with the rest of the loop.
    void clearSignalState() noexcept;

private:
    static constexpr int controlInterval = ControlSegment::length;
    // The controls each hand-over reads.
    static constexpr std::uint32_t oscillatorControlBits = controls::bits ({ controls::cOsc1Hz, controls::cOsc2aHz, controls::cOsc2bHz,
                                                                          controls::cSubIncrement, controls::cDcw1, controls::cDcw2,
                                                                          controls::cMorph, controls::cSubDcw, controls::cPw1, controls::cPw2 });

    using RunSettings = PdOscillator::MovingSettings;
    void applyWaveforms (const VoiceParameters& parameters) noexcept;
    void updateSyncSources() noexcept;
    void partPair (size_t pair, float rightFrequency) noexcept;
    void linkPairsAndStopSub() noexcept;
    // Whether each oscillator pair can be heard at control point i: an oscillator at level 0, or
    // ring-modulated by a silent one, only moves on.
    std::array<bool, 2> heardPairs (size_t i) const noexcept;

    // The stages of render, in order.
    void drawNoise (int count) noexcept;
    bool sourcesRunAlone() const noexcept;
    void renderSteady (int count) noexcept;
    bool oscillatorsRunApart (int count) const noexcept;
    // The oscillators sample by sample or each in a run; both note how many samples each pair
    // stayed linked for.
    void renderTicks (int count, bool applyControls, std::array<int, 2>& partedAt) noexcept;
    std::array<float, 2> tickPair (int pair, bool heard) noexcept;
    void renderRuns (int count, bool applyControls, std::array<int, 2>& partedAt) noexcept;
    int runPair (size_t pair, int count, bool heard, const RunSettings* moving) noexcept;
    void runOscillator (PdOscillator& oscillator, float* into, int from, int to, bool heard, const RunSettings* moving) noexcept;
    void renderSub (int count) noexcept;
    void findWhereSidesPart (int count, std::array<int, 2> partedAt) noexcept;
    void splitSub (int count) noexcept;
    void mixSides (int count) noexcept;
    void blockDc (int count) noexcept;

    // Within a segment flat ramps repeat what its first sample handed over.
    void applyOscillatorControls (size_t index) noexcept
    {
        if (index == 0 || (segment->moving & oscillatorControlBits) != 0)
            handOverOscillatorControls (index);
    }
    void handOverOscillatorControls (size_t index) noexcept;

    const float* gains;
    // The segment being rendered.
    const ControlSegment* segment = nullptr;
    SegmentSignals out;

    std::array<PdOscillator, 4> oscillators;
    // A left/right pair stays linked while both instances have seen identical input since the last
    // reset; a linked pair is computed once, and only its left oscillator's state moves on until
    // the right one takes it over when the pair parts.
    std::array<bool, 2> oscillatorPairLinked { true, true };
    SubOscillator subOscillator;   // centred: both sides hear the same sub
    std::array<NoiseGenerator, 2> noise;
    std::array<OnePole, 2> dcBlockers2x;

    std::int32_t subRoutingCurrent = 0, subRoutingFrom = 0;
    bool feedbackPostCurrent = false, feedbackPostFrom = false;
    RoutingFade subRoutingFade, feedbackPositionFade;

    // While the two sides have had identical input since the last reset only the left one runs.
    bool sidesLinked = true;
    bool ringMode = false;
};
} // namespace lantern::dsp

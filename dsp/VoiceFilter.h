#pragma once

#include "dsp/DspUtilities.h"
#include "dsp/FilterModels.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lantern::dsp
{
// The voice filter: four models that each keep their own state, with an equal-power 5 ms
// crossfade when the model changes. The voice runs it at its 2x rate.
class VoiceFilter
{
public:
    // Model numbers follow the "filterModel" choice list; any other number passes the signal through.
    static constexpr std::int32_t ladderModel = filtermodels::ladder;
    static constexpr std::int32_t diodeModel = filtermodels::diode;
    static constexpr std::int32_t stateModel = filtermodels::state;
    static constexpr std::int32_t phaseModel = filtermodels::phase;

    static constexpr int numPhaseStages = 6;

    // Far above anything the voice can produce legitimately (about +100 dB over full scale).
    static constexpr float defaultStateLimit = 1.0e5f;

    // Everything that depends on the rate, the cutoff and the phase model's octave offset. Filters
    // at one rate that receive the same cutoff and offset hold identical values, so the voice can
    // keep one set per distinct offset, update it once per sample and hand it to every filter that
    // shares it: the result is bit for bit what each filter's own setters would compute.
    class Coefficients
    {
    public:
        // A rate that is not positive counts as 44100 Hz. Recomputes everything from the stored
        // cutoff and offset.
        void prepare (double newSampleRate) noexcept;

        // Ignored when it moved by less than 0.001 Hz from the last cutoff given.
        void setCutoff (float hz) noexcept;

        // What setCutoff works out for one cutoff at one rate, in the set's order.
        struct CutoffPart
        {
            float cutoffHz, cutoff, g, G, G2, G3, feedbackScale;
        };

        // The parts setCutoff would work out at this set's rate for four cutoffs, two at a time in
        // the lanes of a register with the same operations in the same order, so bit for bit.
        void workOutCutoffParts (const float (&hz)[4], CutoffPart (&parts)[4]) const noexcept;

        // setCutoff (part.cutoffHz) for a part worked out at this set's rate: the same rule, a copy
        // instead of the arithmetic. Returns whether the part was taken.
        bool setCutoff (const CutoffPart& part) noexcept
        {
            if (! std::isfinite (part.cutoffHz) || std::abs (part.cutoffHz - cutoffHz) < 0.001f)
                return false;

            takeCutoffPart (part);
            return true;
        }

        // Ignored when it moved by less than 1e-5 octaves; recomputes the phase stages only.
        void setOctaveOffset (float octaves) noexcept;

        // Takes what setCutoff works out (cutoffHz to feedbackScale) from a set of the same rate and
        // octave offset; the phase stages are worked out again when next read.
        void takeCutoffPart (const Coefficients& other) noexcept
        {
            std::memcpy (&cutoffHz, &other.cutoffHz, cutoffPartSize);
            stagesStale = true;
        }
        void takeCutoffPart (const CutoffPart& part) noexcept
        {
            std::memcpy (&cutoffHz, &part, cutoffPartSize);
            stagesStale = true;
        }

        double getSampleRate() const noexcept { return sampleRate; }
        CutoffPart getCutoffPart() const noexcept
        {
            CutoffPart part;
            std::memcpy (&part, &cutoffHz, cutoffPartSize);
            return part;
        }
        float getCutoffHz() const noexcept { return cutoffHz; }
        float getOctaveOffset() const noexcept { return octaveOffset; }
        float getEffectiveCutoff() const noexcept { return cutoff; }
        float getG() const noexcept { return g; }
        float getLowCutCoefficient() const noexcept { return lowCutCoefficient; }
        float getStageCoefficient (int stage) const noexcept
        {
            refreshStages();
            return stageCoefficients[stage];
        }

        // The phase stages cost six tangents and only the phase model reads them, so a cutoff or
        // offset change only marks them stale; they are computed, from the same stored inputs, when
        // next read.
        void refreshStages() const noexcept
        {
            if (stagesStale)
                updateStages();
        }

        // The range every cutoff is clamped to: 20 Hz .. 0.45 times the rate. At rates below
        // 44.4 Hz the lower bound gives way, so the range never inverts and the prewarping tangent
        // stays finite.
        float getMinimumCutoff() const noexcept;
        float getMaximumCutoff() const noexcept { return (float) (0.45 * sampleRate); }

    private:
        friend class VoiceFilter;

        float clampCutoff (float hz) const noexcept;
        void updateCutoff() noexcept;
        void updateStages() const noexcept;

        double sampleRate = 44100.0;
        float octaveOffset = 0.0f;
        float lowCutCoefficient = 0.0f;

        // What setCutoff works out, in a row (see takeCutoffPart).
        float cutoffHz = 20000.0f;
        float cutoff = 1000.0f;
        // Zero until prepared, so an unprepared low-pass model is silent rather than plausible.
        float g = 0.0f;
        float G = 0.0f, G2 = 0.0f, G3 = 0.0f;
        float feedbackScale = 0.0f;

        mutable float stageCoefficients[numPhaseStages] {};
        mutable bool stagesStale = false;

        static constexpr size_t cutoffPartSize = 7 * sizeof (float);
    };

    // A rate that is not positive counts as 44100 Hz.
    void prepare (double sampleRate) noexcept;

    // Clears every model's state and stops a crossfade; model, coefficients and settings stay.
    void reset() noexcept;

    // Ends a running crossfade at once on the current model and drops a pending request, keeping
    // the states (used at note starts).
    void finishCrossfade() noexcept;

    void setCutoff (float hz) noexcept { coefficients.setCutoff (hz); }
    void setOctaveOffset (float octaves) noexcept { coefficients.setOctaveOffset (octaves); }
    void setCoefficients (const Coefficients& shared) noexcept { coefficients = shared; }
    // As setCoefficients, for a set that differs from the filter's own in its cutoff alone (the
    // same rate and octave offset); the phase stages are worked out again when next needed.
    void setCutoffCoefficients (const Coefficients& shared) noexcept { coefficients.takeCutoffPart (shared); }
    void setCutoffCoefficients (const Coefficients::CutoffPart& part) noexcept { coefficients.takeCutoffPart (part); }
    const Coefficients& getCoefficients() const noexcept { return coefficients; }

    void setResonance (float r) noexcept;
    void setPhaseMix (float newMix) noexcept
    {
        if (std::isfinite (newMix))
            phaseMix = newMix;
    }
    void setPhaseNotch (float newNotch) noexcept
    {
        if (std::isfinite (newNotch))
            phaseNotch = newNotch;
    }

    void requestModel (std::int32_t newModel) noexcept;

    std::int32_t getModel() const noexcept { return model; }
    bool isCrossfading() const noexcept { return fadeRemaining > 0; }
    bool hasPendingModel() const noexcept { return hasPending; }
    std::int32_t getPendingModel() const noexcept { return pendingModel; }
    int getFadeLength() const noexcept { return fadeLength; }
    float getResonance() const noexcept { return resonance; }
    float getCutoffHz() const noexcept { return coefficients.cutoffHz; }
    float getFeedbackGain (std::int32_t forModel) const noexcept
    {
        return filtermodels::isModel (forModel) ? feedbackGains[forModel] : 0.0f;
    }

    // Whether the next sample runs the phase model, so that its stage coefficients are needed.
    bool runsPhaseModel() const noexcept
    {
        return model == phaseModel || (fadeRemaining > 0 && previousModel == phaseModel);
    }

    // True when any model's state is non-finite or beyond the limit, as a feedback loop with a gain
    // above 1 leaves it.
    bool hasUnstableState (float limit = defaultStateLimit) const noexcept;

    // Clears every model's state when it is unstable; returns whether it did. Settings and a
    // running crossfade stay.
    bool clearIfUnstable (float limit = defaultStateLimit) noexcept;

    // One sample of one model, updating that model's state only.
    LANTERN_FORCE_INLINE float processModel (std::int32_t whichModel, float x) noexcept
    {
        if (whichModel == phaseModel)
            return processPhase (x);

        auto y = x;
        filtermodels::withFourPole (whichModel, [this, x, &y] (auto m) { y = fourPoleSample<decltype (m)::value> (x); });
        return y;
    }

    // The crossfade runs out of line: it is rare, and inlining it would double the model code at
    // every call site.
    LANTERN_FORCE_INLINE float process (float x) noexcept
    {
        if (fadeRemaining < 1)
            return processModel (model, x);

        return processCrossfading (x);
    }

    // count samples in place, as process() on each gives. Without a crossfade the ladder, diode
    // and state models keep their state in locals over the run instead of in memory per sample.
    void process (float* samples, int count) noexcept
    {
        processEach (count, [samples] (int i, auto filter) { samples[i] = filter (samples[i]); });
    }

    // The run form for callers that work around each sample: body (i, filter) is called for
    // i = 0 .. count - 1 in order, and filter (x) gives what process (x) gives, with the state in
    // locals as in process (samples, count). The work around one sample then overlaps the
    // filter's chain of the next instead of waiting for the whole run in memory.
    template <typename Body>
    LANTERN_FORCE_INLINE void processEach (int count, Body body) noexcept
    {
        if (fadeRemaining < 1 && filtermodels::withFourPole (model, [this, count, &body] (auto m) { eachOf<decltype (m)::value> (count, body); }))
            return;

        for (int i = 0; i < count; ++i)
            body (i, [this] (float x) { return process (x); });
    }

    // Two filters (the voice's left and right), one sample each, as process() on each would give,
    // state included. While both run the same four-pole model without a crossfade, they share one
    // evaluation in SIMD lanes with the same operations per lane; otherwise each takes its own way.
    static void processPair (VoiceFilter& first, VoiceFilter& second, float& xFirst, float& xSecond) noexcept
    {
        processPair (first, second, &xFirst, &xSecond, 1);
    }

    // Two filters over count samples each, as processPair on every sample gives; the lanes keep
    // the states in registers over the run.
    static void processPair (VoiceFilter& first, VoiceFilter& second, float* samplesFirst, float* samplesSecond,
                             int count) noexcept
    {
        const auto model = first.model;
        if (! lanesServe (first, second))
        {
            for (int i = 0; i < count; ++i)
            {
                samplesFirst[i] = first.process (samplesFirst[i]);
                samplesSecond[i] = second.process (samplesSecond[i]);
            }
            return;
        }

        PairLanes lanes (first, second, model);
        for (int i = 0; i < count; ++i)
        {
            const auto y = pairSample (first, second, lanes, model, Float4 (samplesFirst[i], samplesSecond[i], 0.0f, 0.0f));
            samplesFirst[i] = y.lane0();
            samplesSecond[i] = y.lane1();
        }
        lanes.store (first, second, model);
    }

private:
    using Model = filtermodels::FourPole<float>;
    using LaneModel = filtermodels::FourPole<Float4>;

    struct FourPoleState
    {
        float s[4] {};
    };

    static Float4 pairOf (float first, float second) noexcept { return Float4::pair (first, second); }

    // One sample of a four-pole model over a state passed in, so that a run can keep it in registers.
    template <std::int32_t fourPoleModel>
    LANTERN_FORCE_INLINE float fourPoleSample (float x, FourPoleState& p, float& lowCut, float k) const noexcept
    {
        return Model::sample (fourPoleModel, x, k, k != 0.0f, p.s, &coefficients.G, lowCut, coefficients.lowCutCoefficient);
    }

    template <std::int32_t fourPoleModel>
    LANTERN_FORCE_INLINE float fourPoleSample (float x) noexcept
    {
        return fourPoleSample<fourPoleModel> (x, poles (fourPoleModel), lowCutState, getFeedbackGain (fourPoleModel));
    }

    template <std::int32_t fourPoleModel, typename Body>
    LANTERN_FORCE_INLINE void eachOf (int count, Body& body) noexcept
    {
        auto p = poles (fourPoleModel);
        auto lowCut = lowCutState;
        const auto k = getFeedbackGain (fourPoleModel);
        for (int i = 0; i < count; ++i)
            body (i, [this, &p, &lowCut, k] (float x) { return fourPoleSample<fourPoleModel> (x, p, lowCut, k); });
        poles (fourPoleModel) = p;
        lowCutState = lowCut;
    }

    // One model's four-pole state and cascade coefficients of two filters, lane 0 the first's and
    // lane 1 the second's (lanes 2 and 3 carry copies along).
    struct PairLanes
    {
        Float4 s[4] { 0.0f, 0.0f, 0.0f, 0.0f };
        Float4 c[4] { 0.0f, 0.0f, 0.0f, 0.0f };   // G, G^2, G^3 and the feedback scale

        PairLanes (const VoiceFilter& first, const VoiceFilter& second, std::int32_t model) noexcept
        {
            Float4::transposeFromTwo (first.poles (model).s, second.poles (model).s, s);
            Float4::transposeFromTwo (&first.coefficients.G, &second.coefficients.G, c);
        }

        void store (VoiceFilter& first, VoiceFilter& second, std::int32_t model) const noexcept
        {
            Float4::transposeToTwo (s, first.poles (model).s, second.poles (model).s);
        }
    };

    // Both on the same four-pole model without a crossfade.
    static bool lanesServe (const VoiceFilter& first, const VoiceFilter& second) noexcept
    {
        const auto model = first.model;
        return first.fadeRemaining < 1 && second.fadeRemaining < 1 && second.model == model && filtermodels::isFourPole (model);
    }

    // The lanes read G, G^2, G^3 and the feedback scale as four floats in a row.
    static_assert (offsetof (Coefficients, G2) == offsetof (Coefficients, G) + sizeof (float)
                   && offsetof (Coefficients, G3) == offsetof (Coefficients, G) + 2 * sizeof (float)
                   && offsetof (Coefficients, feedbackScale) == offsetof (Coefficients, G) + 3 * sizeof (float));
    // The cutoff part runs from cutoffHz to feedbackScale without a gap, as CutoffPart holds it.
    static_assert (sizeof (Coefficients::CutoffPart) == Coefficients::cutoffPartSize);
    static_assert (offsetof (Coefficients, feedbackScale) + sizeof (float) == offsetof (Coefficients, cutoffHz) + Coefficients::cutoffPartSize
                   && offsetof (Coefficients, cutoff) == offsetof (Coefficients, cutoffHz) + sizeof (float)
                   && offsetof (Coefficients, g) == offsetof (Coefficients, cutoffHz) + 2 * sizeof (float)
                   && offsetof (Coefficients, G) == offsetof (Coefficients, cutoffHz) + 3 * sizeof (float));

    // The model's resonance factor of both filters; resonant when either is not zero.
    struct PairResonance
    {
        bool resonant = false;
        Float4 k { 0.0f };
    };

    static PairResonance pairResonance (const VoiceFilter& first, const VoiceFilter& second, std::int32_t model) noexcept
    {
        const auto k0 = first.getFeedbackGain (model), k1 = second.getFeedbackGain (model);
        const auto resonant = k0 != 0.0f || k1 != 0.0f;
        return { resonant, resonant ? pairOf (k0, k1) : Float4 (0.0f) };
    }

    // One sample of the lanes' model for both filters. A caller that holds the diode model's
    // low-cut states in lanes of its own over a run passes them as heldLowCut.
    LANTERN_FORCE_INLINE static Float4 pairSample (VoiceFilter& first, VoiceFilter& second, PairLanes& lanes,
                                                   std::int32_t model, Float4 x, Float4* heldLowCut = nullptr) noexcept
    {
        const auto resonance = pairResonance (first, second, model);
        const auto u = LaneModel::input (model, resonance.k, resonance.resonant, lanes.s, lanes.c).of (x, model);
        const auto y4 = LaneModel::cascade (u, lanes.s, lanes.c[0]);
        if (model != diodeModel)
        {
            Float4 noLowCut (0.0f);
            return LaneModel::output (model, y4, noLowCut, noLowCut);
        }

        auto lowCut = heldLowCut != nullptr ? *heldLowCut : pairOf (first.lowCutState, second.lowCutState);
        const auto y = LaneModel::output (model, y4, lowCut, pairOf (first.coefficients.lowCutCoefficient, second.coefficients.lowCutCoefficient));
        if (heldLowCut != nullptr)
        {
            *heldLowCut = lowCut;
        }
        else
        {
            first.lowCutState = lowCut.lane0();
            second.lowCutState = lowCut.lane1();
        }
        return y;
    }

public:
    // Two filters run together one sample at a time, for a caller with recursive work of its own
    // between the samples (the voice's feedback loop): the lanes keep the four-pole states in
    // registers until store(). Each sample of process() is what processPair gives, bit for bit.
    // Only while serves() holds, which nothing but a model request or a crossfade's end changes.
    class PairRun
    {
    public:
        static bool serves (const VoiceFilter& first, const VoiceFilter& second) noexcept { return lanesServe (first, second); }

        PairRun (VoiceFilter& firstFilter, VoiceFilter& secondFilter) noexcept
            : first (firstFilter), second (secondFilter), model (firstFilter.model), lanes (firstFilter, secondFilter, model),
              lowCut (pairOf (firstFilter.lowCutState, secondFilter.lowCutState))
        {
            refreshFactors();
        }

        // Reads the coefficients again after the filters were handed new ones or a new resonance.
        void refreshCoefficients() noexcept
        {
            Float4::transposeFromTwo (&first.coefficients.G, &second.coefficients.G, lanes.c);
            refreshFactors();
        }

        // Lane 0 the first filter's input and output, lane 1 the second's.
        LANTERN_FORCE_INLINE Float4 process (Float4 x) noexcept { return pairSample (first, second, lanes, model, x, &lowCut); }

        // A sample in two steps, for a loop that feeds the output back and waits on the path from
        // input to output: next() works out, from the states alone, the output as x * through +
        // offset (the cascade's output is G^4 times its input plus (1 - G) times its state sum, and
        // the diode's low-cut folds into both); take() then moves the states on with the input.
        // Output and states differ from process()'s in the last digits only, and the input reaches
        // them in two operations instead of about twenty.
        struct Step
        {
            LaneModel::Input in;
            Float4 offset;
        };

        // The output's factor of the input, which changes with the coefficients only.
        Float4 through() const noexcept { return factors.through; }

        LANTERN_FORCE_INLINE Step next() const noexcept
        {
            const auto in = LaneModel::input (model, factors.resonance.k, factors.resonance.resonant, lanes.s, lanes.c);
            const auto offset = LaneModel::stateSum (lanes.s, lanes.c) * factors.ofStates - in.feedback * factors.ofFeedback;
            return { in, model == diodeModel ? offset - lowCut * factors.ofLowCut : offset };
        }

        LANTERN_FORCE_INLINE void take (const Step& step, Float4 x) noexcept
        {
            // Stage i's output is G^i u plus w_i, a part of the states alone, and each state moves
            // on as 2 y - s: u reaches every state in two operations instead of the cascade's chain.
            const auto u = step.in.of (x, model);
            auto& s = lanes.s;
            const auto G = lanes.c[0], kept = factors.kept;
            const auto w1 = kept * s[0];
            const auto w2 = G * w1 + kept * s[1];
            const auto w3 = G * w2 + kept * s[2];
            const auto w4 = G * w3 + kept * s[3];
            const auto y4 = u * factors.G4 + w4;
            s[0] = u * factors.twiceG[0] + ((w1 + w1) - s[0]);
            s[1] = u * factors.twiceG[1] + ((w2 + w2) - s[1]);
            s[2] = u * factors.twiceG[2] + ((w3 + w3) - s[2]);
            s[3] = u * factors.twiceG[3] + ((w4 + w4) - s[3]);
            if (model == diodeModel)
                LaneModel::output (model, y4, lowCut, factors.lowCutCoefficients);
        }

        void store() const noexcept
        {
            lanes.store (first, second, model);
            first.lowCutState = lowCut.lane0();
            second.lowCutState = lowCut.lane1();
        }

    private:
        void refreshFactors() noexcept
        {
            const auto c = pairOf (first.coefficients.lowCutCoefficient, second.coefficients.lowCutCoefficient);
            const auto output = LaneModel::outputFactors (model, c);
            factors.lowCutCoefficients = c;
            factors.resonance = pairResonance (first, second, model);
            const auto scale = model == ladderModel ? Float4 (1.0f) + Float4 (filtermodels::ladderMakeUp) * factors.resonance.k
                                                    : Float4 (1.0f);
            const auto G4 = lanes.c[1] * lanes.c[1];
            factors.G4 = G4;
            factors.kept = Float4 (1.0f) - lanes.c[0];
            factors.through = G4 * scale * output.ofY4;
            factors.ofStates = factors.kept * output.ofY4;
            factors.ofFeedback = G4 * output.ofY4;
            factors.ofLowCut = output.ofLowCut;
            factors.twiceG[0] = lanes.c[0] + lanes.c[0];
            factors.twiceG[1] = lanes.c[1] + lanes.c[1];
            factors.twiceG[2] = lanes.c[2] + lanes.c[2];
            factors.twiceG[3] = G4 + G4;
        }

        // next()'s and take()'s factors, and what they read of the filters' settings.
        struct Factors
        {
            Float4 G4 { 0.0f }, kept { 0.0f }, through { 0.0f }, ofStates { 0.0f }, ofFeedback { 0.0f }, ofLowCut { 0.0f };
            Float4 twiceG[4] { 0.0f, 0.0f, 0.0f, 0.0f };
            Float4 lowCutCoefficients { 0.0f };
            PairResonance resonance;
        };

        VoiceFilter& first;
        VoiceFilter& second;
        const std::int32_t model;
        PairLanes lanes;
        Float4 lowCut;
        Factors factors;
    };

private:
    FourPoleState& poles (std::int32_t forModel) noexcept { return fourPoles[forModel]; }
    const FourPoleState& poles (std::int32_t forModel) const noexcept { return fourPoles[forModel]; }

    float processPhase (float x) noexcept
    {
        coefficients.refreshStages();
        auto u = x - feedbackGains[phaseModel] * feedback;
        for (int i = 0; i < numPhaseStages; ++i)
        {
            const auto a = coefficients.stageCoefficients[i];
            const auto y = phaseStates[i] - a * u;
            phaseStates[i] = a * y + u;
            u = y;
        }

        feedback = u;
        // Kept in this evaluation order so that renders match bit for bit; phaseMix 0 still returns x
        // exactly.
        return ((u - x) * phaseNotch + x - x) * phaseMix + x;
    }

    float processCrossfading (float x) noexcept;
    void clearStates() noexcept;
    void updateFeedbackGains() noexcept;

    std::int32_t model = ladderModel;
    std::int32_t previousModel = ladderModel;

    Coefficients coefficients;

    // By model number; the phase model's slot stays empty.
    FourPoleState fourPoles[filtermodels::numModels];
    float feedbackGains[filtermodels::numModels] {};
    float lowCutState = 0.0f;
    float phaseMix = 0.5f;
    float phaseNotch = 1.0f;
    float feedback = 0.0f;
    float phaseStates[numPhaseStages] {};

    std::int32_t fadeLength = 1;
    std::int32_t fadeRemaining = 0;
    bool hasPending = false;
    std::int32_t pendingModel = ladderModel;
    float resonance = 0.0f;
};
} // namespace lantern::dsp

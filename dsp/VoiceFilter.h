#pragma once

#include "dsp/DspUtilities.h"
#include "dsp/FilterModels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace lantern::dsp
{
// The voice filter: four models that each keep their own state, with an equal-power 5 ms
// crossfade when the model changes. The voice runs it at its 2x rate. Models are numbered as in
// filtermodels; any other number passes the signal through.
class VoiceFilter
{
public:
    static constexpr int numPhaseStages = 6;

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

        // What setCutoff works out for one cutoff at one rate.
        struct CutoffPart
        {
            float cutoffHz, cutoff, g, G, G2, G3, feedbackScale;
        };

        // The parts setCutoff would work out at this set's rate for four cutoffs, two at a time in
        // the lanes of a register with the same operations in the same order, so bit for bit.
        void workOutCutoffParts (const float (&hz)[4], CutoffPart (&parts)[4]) const noexcept;

        // setCutoff (part.cutoffHz) for a part worked out at this set's rate: the same rule, a copy
        // instead of the arithmetic. Returns whether the part was taken.
        bool setCutoff (const CutoffPart& newPart) noexcept
        {
            if (! takesCutoff (newPart.cutoffHz))
                return false;

            takeCutoffPart (newPart);
            return true;
        }

        // Ignored when it moved by less than 1e-5 octaves; recomputes the phase stages only.
        void setOctaveOffset (float octaves) noexcept;

        // Takes what setCutoff works out from a set of the same rate and octave offset; the phase
        // stages are worked out again when next read.
        void takeCutoffPart (const CutoffPart& newPart) noexcept
        {
            part = newPart;
            stagesStale = true;
        }

        double getSampleRate() const noexcept { return sampleRate; }
        const CutoffPart& getCutoffPart() const noexcept { return part; }
        float getOctaveOffset() const noexcept { return octaveOffset; }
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
        float getMinimumCutoff() const noexcept { return std::min (20.0f, getMaximumCutoff()); }
        float getMaximumCutoff() const noexcept { return (float) (0.45 * sampleRate); }

    private:
        friend class VoiceFilter;

        bool takesCutoff (float hz) const noexcept { return std::isfinite (hz) && ! (std::abs (hz - part.cutoffHz) < 0.001f); }
        float clampCutoff (float hz) const noexcept { return std::clamp (hz, getMinimumCutoff(), getMaximumCutoff()); }
        void updateCutoff() noexcept;
        void updateStages() const noexcept;
        // G, G^2, G^3 and the feedback scale, the four floats in a row the cascade reads.
        const float* cascade() const noexcept
        {
            static_assert (offsetof (CutoffPart, feedbackScale) == offsetof (CutoffPart, G) + 3 * sizeof (float));
            return &part.G;
        }

        double sampleRate = 44100.0;
        float octaveOffset = 0.0f;
        float lowCutCoefficient = 0.0f;
        // g and the cascade's coefficients zero until prepared, so an unprepared low-pass model is
        // silent rather than plausible.
        CutoffPart part { 20000.0f, 1000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };

        mutable float stageCoefficients[numPhaseStages] {};
        mutable bool stagesStale = false;
    };

    // A rate that is not positive counts as 44100 Hz.
    void prepare (double sampleRate) noexcept;

    // Clears every model's state and stops a crossfade; model, coefficients and settings stay.
    void reset() noexcept;

    // Ends a running crossfade at once on the current model and drops a pending request, keeping
    // the states (used at note starts).
    void finishCrossfade() noexcept { models.finish(); }

    void setCutoff (float hz) noexcept { coefficients.setCutoff (hz); }
    void setOctaveOffset (float octaves) noexcept { coefficients.setOctaveOffset (octaves); }
    void setCoefficients (const Coefficients& shared) noexcept { coefficients = shared; }
    // As setCoefficients, for a set that differs from the filter's own in its cutoff alone (the
    // same rate and octave offset); the phase stages are worked out again when next needed.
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

    void requestModel (std::int32_t newModel) noexcept { models.request (newModel); }

    std::int32_t getModel() const noexcept { return models.current; }
    bool isCrossfading() const noexcept { return models.running(); }
    bool hasPendingModel() const noexcept { return models.hasPending; }
    std::int32_t getPendingModel() const noexcept { return models.pending; }
    int getFadeLength() const noexcept { return models.length; }
    float getResonance() const noexcept { return resonance; }
    float getFeedbackGain (std::int32_t forModel) const noexcept
    {
        return filtermodels::isModel (forModel) ? feedbackGains[forModel] : 0.0f;
    }

    // Whether the next sample runs the phase model, so that its stage coefficients are needed.
    bool runsPhaseModel() const noexcept
    {
        return models.current == filtermodels::phase || (models.running() && models.previous == filtermodels::phase);
    }

    // One sample of one model, updating that model's state only.
    LANTERN_FORCE_INLINE float processModel (std::int32_t whichModel, float x) noexcept
    {
        if (whichModel == filtermodels::phase)
            return processPhase (x);

        auto y = x;
        filtermodels::withFourPole (whichModel, [this, x, &y] (auto m) { y = fourPoleSample<decltype (m)::value> (x); });
        return y;
    }

    // The crossfade runs out of line: it is rare, and inlining it would double the model code at
    // every call site.
    LANTERN_FORCE_INLINE float process (float x) noexcept
    {
        if (! models.running())
            return processModel (models.current, x);

        return processCrossfading (x);
    }

    // A run for callers that work around each sample: body (i, filter) is called for
    // i = 0 .. count - 1 in order, and filter (x) gives what process (x) gives. Without a crossfade
    // the ladder, diode and state models keep their state in locals over the run instead of in
    // memory per sample, and the work around one sample overlaps the filter's chain of the next.
    template <typename Body>
    LANTERN_FORCE_INLINE void processEach (int count, Body body) noexcept
    {
        if (! models.running()
            && filtermodels::withFourPole (models.current, [this, count, &body] (auto m) { eachOf<decltype (m)::value> (count, body); }))
            return;

        for (int i = 0; i < count; ++i)
            body (i, [this] (float x) { return process (x); });
    }

    // Two filters (the voice's left and right) over a run for callers that work around each sample:
    // body (i, pair) is called for i = 0 .. count - 1 in order, and pair (x, y) gives both filters'
    // samples, as process() on each gives, states included. While both run the same four-pole
    // model without a crossfade they share one evaluation in SIMD lanes, with the same operations
    // per lane; otherwise each takes its own way.
    template <typename Body>
    LANTERN_FORCE_INLINE static void processPairEach (VoiceFilter& first, VoiceFilter& second, int count, Body body) noexcept
    {
        if (PairRun::serves (first, second))
        {
            PairRun run (first, second);
            for (int i = 0; i < count; ++i)
                body (i, [&run] (float x, float y)
                {
                    const auto both = run.process (Float4::pair (x, y));
                    return std::array<float, 2> { both.lane0(), both.lane1() };
                });
            run.store();
            return;
        }

        for (int i = 0; i < count; ++i)
            body (i, [&first, &second] (float x, float y) { return std::array<float, 2> { first.process (x), second.process (y) }; });
    }

    // Both filters over count samples each, in place, as processPairEach gives them.
    static void processPair (VoiceFilter& first, VoiceFilter& second, float* samplesFirst, float* samplesSecond,
                             int count) noexcept;

private:
    using Model = filtermodels::FourPole<float>;
    using LaneModel = filtermodels::FourPole<Float4>;

    struct FourPoleState
    {
        float s[4] {};
    };

    // One sample of a four-pole model over a state passed in, so that a run can keep it in registers.
    template <std::int32_t fourPoleModel>
    LANTERN_FORCE_INLINE float fourPoleSample (float x, FourPoleState& p, float& lowCut, float k) const noexcept
    {
        return Model::sample (fourPoleModel, x, k, k != 0.0f, p.s, coefficients.cascade(), lowCut, coefficients.lowCutCoefficient);
    }

    template <std::int32_t fourPoleModel>
    LANTERN_FORCE_INLINE float fourPoleSample (float x) noexcept
    {
        return fourPoleSample<fourPoleModel> (x, fourPoles[fourPoleModel], lowCutState, getFeedbackGain (fourPoleModel));
    }

    template <std::int32_t fourPoleModel, typename Body>
    LANTERN_FORCE_INLINE void eachOf (int count, Body& body) noexcept
    {
        auto p = fourPoles[fourPoleModel];
        auto lowCut = lowCutState;
        const auto k = getFeedbackGain (fourPoleModel);
        for (int i = 0; i < count; ++i)
            body (i, [this, &p, &lowCut, k] (float x) { return fourPoleSample<fourPoleModel> (x, p, lowCut, k); });
        fourPoles[fourPoleModel] = p;
        lowCutState = lowCut;
    }

public:
    // Two filters run together in lanes, lane 0 the first's and lane 1 the second's (lanes 2 and 3
    // carry values along): the four-pole states stay in registers until store(). Only while
    // serves() holds, which nothing but a model request or a crossfade's end changes.
    class PairRun
    {
    public:
        // Both on the same four-pole model without a crossfade.
        static bool serves (const VoiceFilter& first, const VoiceFilter& second) noexcept
        {
            return ! first.models.running() && ! second.models.running() && second.models.current == first.models.current
                && filtermodels::isFourPole (first.models.current);
        }

        PairRun (VoiceFilter& firstFilter, VoiceFilter& secondFilter) noexcept
            : first (firstFilter), second (secondFilter), model (firstFilter.models.current),
              lowCut (Float4::pair (firstFilter.lowCutState, secondFilter.lowCutState))
        {
            Float4::transposeFromTwo (first.fourPoles[model].s, second.fourPoles[model].s, s);
            refreshCoefficients();
        }

        // Reads the coefficients again after the filters were handed new ones or a new resonance.
        void refreshCoefficients() noexcept
        {
            Float4::transposeFromTwo (first.coefficients.cascade(), second.coefficients.cascade(), c);
            const auto k0 = first.getFeedbackGain (model), k1 = second.getFeedbackGain (model);
            resonant = k0 != 0.0f || k1 != 0.0f;
            k = Float4::pair (k0, k1);
            lowCutCoefficients = Float4::pair (first.coefficients.lowCutCoefficient, second.coefficients.lowCutCoefficient);
            refreshStepFactors();
        }

        // One sample of both filters, bit for bit what process() on each gives.
        LANTERN_FORCE_INLINE Float4 process (Float4 x) noexcept
        {
            const auto u = LaneModel::input (model, k, resonant, s, c).of (x, model);
            return LaneModel::output (model, LaneModel::cascade (u, s, c[0]), lowCut, lowCutCoefficients);
        }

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
            const auto in = LaneModel::input (model, k, resonant, s, c);
            const auto offset = LaneModel::stateSum (s, c) * factors.ofStates - in.feedback * factors.ofFeedback;
            return { in, model == filtermodels::diode ? offset - lowCut * factors.ofLowCut : offset };
        }

        LANTERN_FORCE_INLINE void take (const Step& step, Float4 x) noexcept
        {
            // Stage i's output is G^i u plus w_i, a part of the states alone, and each state moves
            // on as 2 y - s: u reaches every state in two operations instead of the cascade's chain.
            const auto u = step.in.of (x, model);
            const auto G = c[0], kept = factors.kept;
            const auto w1 = kept * s[0];
            const auto w2 = G * w1 + kept * s[1];
            const auto w3 = G * w2 + kept * s[2];
            const auto w4 = G * w3 + kept * s[3];
            const auto y4 = u * factors.G4 + w4;
            s[0] = u * factors.twiceG[0] + ((w1 + w1) - s[0]);
            s[1] = u * factors.twiceG[1] + ((w2 + w2) - s[1]);
            s[2] = u * factors.twiceG[2] + ((w3 + w3) - s[2]);
            s[3] = u * factors.twiceG[3] + ((w4 + w4) - s[3]);
            if (model == filtermodels::diode)
                LaneModel::output (model, y4, lowCut, lowCutCoefficients);
        }

        void store() const noexcept
        {
            Float4::transposeToTwo (s, first.fourPoles[model].s, second.fourPoles[model].s);
            first.lowCutState = lowCut.lane0();
            second.lowCutState = lowCut.lane1();
        }

    private:
        void refreshStepFactors() noexcept
        {
            const auto output = LaneModel::outputFactors (model, lowCutCoefficients);
            const auto G4 = c[1] * c[1];
            factors.G4 = G4;
            factors.kept = Float4 (1.0f) - c[0];
            factors.through = G4 * LaneModel::inputScale (model, k) * output.ofY4;
            factors.ofStates = factors.kept * output.ofY4;
            factors.ofFeedback = G4 * output.ofY4;
            factors.ofLowCut = output.ofLowCut;
            factors.twiceG[0] = c[0] + c[0];
            factors.twiceG[1] = c[1] + c[1];
            factors.twiceG[2] = c[2] + c[2];
            factors.twiceG[3] = G4 + G4;
        }

        VoiceFilter& first;
        VoiceFilter& second;
        const std::int32_t model;
        Float4 s[4] { 0.0f, 0.0f, 0.0f, 0.0f };
        Float4 c[4] { 0.0f, 0.0f, 0.0f, 0.0f };   // G, G^2, G^3 and the feedback scale
        Float4 lowCut;
        Float4 k { 0.0f }, lowCutCoefficients { 0.0f };
        bool resonant = false;

        // next()'s and take()'s factors.
        struct
        {
            Float4 G4 { 0.0f }, kept { 0.0f }, through { 0.0f }, ofStates { 0.0f }, ofFeedback { 0.0f }, ofLowCut { 0.0f };
            Float4 twiceG[4] { 0.0f, 0.0f, 0.0f, 0.0f };
        } factors;
    };

private:
    float processPhase (float x) noexcept
    {
        coefficients.refreshStages();
        auto u = x - feedbackGains[filtermodels::phase] * feedback;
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

    Coefficients coefficients;

    // By model number; the phase model's slot stays empty.
    FourPoleState fourPoles[filtermodels::numModels];
    float feedbackGains[filtermodels::numModels] {};
    float lowCutState = 0.0f;
    float phaseMix = 0.5f;
    float phaseNotch = 1.0f;
    float feedback = 0.0f;
    float phaseStates[numPhaseStages] {};

    ChoiceFade models;
    float resonance = 0.0f;
};
} // namespace lantern::dsp

#pragma once

#include "dsp/DspTypes.h"
#include "dsp/FastMath.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace lantern::dsp
{
// The voice filter's models, their constants named once. The three four-pole models (ladder, diode,
// state) are written once over T: one filter (float) or the filters in the lanes of a register
// (Float4), every lane doing the one-filter operations in the same order, so both give the same
// bits.
namespace filtermodels
{
// The model numbers as plain integers, for templates and switches over them.
constexpr std::int32_t ladder = (std::int32_t) FilterModel::ladder;
constexpr std::int32_t diode = (std::int32_t) FilterModel::diode;
constexpr std::int32_t state = (std::int32_t) FilterModel::state;
constexpr std::int32_t phase = (std::int32_t) FilterModel::phase;

// Each model's feedback gain at full resonance: the ladder and diode oscillate just below it, the
// state and phase models only ring.
constexpr float ladderResonance = 3.95f;
constexpr float diodeResonance = 4.2f;
constexpr float stateResonance = 0.95f;
constexpr float phaseResonance = 0.95f;

// The ladder lifts its input by this much of its feedback gain, making up the passband a resonant
// ladder loses.
constexpr float ladderMakeUp = 0.5f;

// The diode saturates its negative feedback earlier and lower: tanh scaled to this swing.
constexpr float diodeNegativeSwing = 0.85f;

// The diode takes this much of a 30 Hz low-pass of its output away (a shelf below 30 Hz), then
// scales the result by its output level.
constexpr float diodeLowCutHz = 30.0f;
constexpr float diodeLowCutDepth = 0.6f;
constexpr float diodeOutputLevel = 0.95f;

constexpr float stateOutputLevel = 0.85f;

constexpr std::int32_t numModels = numFilterModels;

constexpr bool isModel (std::int32_t model) noexcept { return model >= 0 && model < numModels; }
// Every model but the phase one is a four-pole model, written once in FourPole.
constexpr bool isFourPole (std::int32_t model) noexcept { return isModel (model) && model != phase; }

constexpr float fullResonance[numModels] { ladderResonance, diodeResonance, stateResonance, phaseResonance };
static_assert (fullResonance[numModels - 1] > 0.0f, "every model has its full resonance");

// Calls f (std::integral_constant<std::int32_t, m>) when model is m, a four-pole model, so that
// each model's code is built on its own; returns whether it was one.
template <std::int32_t m, typename F>
LANTERN_FORCE_INLINE bool callIfFourPole (std::int32_t model, F& f) noexcept
{
    if constexpr (! isFourPole (m))
        return false;
    else if (model != m)
        return false;
    else
        f (std::integral_constant<std::int32_t, m> {});
    return true;
}

template <typename F, std::int32_t... m>
LANTERN_FORCE_INLINE bool withFourPole (std::int32_t model, F& f, std::integer_sequence<std::int32_t, m...>) noexcept
{
    return (callIfFourPole<m> (model, f) || ...);
}

template <typename F>
LANTERN_FORCE_INLINE bool withFourPole (std::int32_t model, F&& f) noexcept
{
    return withFourPole (model, f, std::make_integer_sequence<std::int32_t, numModels> {});
}

template <typename T>
struct FourPole
{
    // The model's input, x * scale - feedback (scale for the ladder only). Without resonance (k zero
    // in every lane) the input goes in as it is: the same value (a zero's sign aside), and the
    // previous sample's output is no longer on this sample's path, which lets samples overlap.
    struct Input
    {
        bool resonant = false;
        T scale { 1.0f }, feedback { 0.0f };

        LANTERN_FORCE_INLINE T of (T x, std::int32_t model) const noexcept
        {
            return ! resonant ? x : model == ladder ? scale * x - feedback : x - feedback;
        }
    };

    // Topology-preserving one-poles in cascade (Zavalishin, "The Art of VA Filter Design", ch. 3).
    LANTERN_FORCE_INLINE static T cascade (T u, T (&s)[4], T G) noexcept
    {
        for (auto& held : s)
        {
            const auto v = (u - held) * G;
            const auto y = v + held;
            held = y + v;
            u = y;
        }
        return u;
    }

    // G^3 s0 + G^2 s1 + G s2 + s3, with c = G, G^2, G^3, 1 / (1 + g): the cascade's output is G^4
    // times its input plus (1 - G) times this.
    LANTERN_FORCE_INLINE static T stateSum (const T (&s)[4], const T* c) noexcept
    {
        return c[2] * s[0] + c[1] * s[1] + c[0] * s[2] + s[3];
    }

    // The cascade's output as seen from the states; a settled filter gives (1 - G^4) times its output.
    LANTERN_FORCE_INLINE static T feedbackEstimate (const T (&s)[4], const T* c) noexcept { return stateSum (s, c) * c[3]; }

    // k f (S) where a lane's k may be zero: such a lane scales its saturated feedback by a zero whose
    // sign is S's, which the saturators keep for any finite S, so S unsaturated gives the same zero.
    // One filter is resonant only with k not zero.
    LANTERN_FORCE_INLINE static T scaled (T k, T S, T saturated) noexcept
    {
        if constexpr (std::is_same_v<T, float>)
            return k * saturated;
        else
            return k * laneSelect ((k == T (0.0f)) & (S - S == T (0.0f)), S, saturated);
    }

    LANTERN_FORCE_INLINE static T diodeSaturation (T S) noexcept
    {
        const T swing (diodeNegativeSwing);
        const auto positive = S >= T (0.0f);
        const auto t = rationalTanh (laneSelect (positive, S, S / swing));
        return laneSelect (positive, t, swing * t);
    }

    // What the model lifts its input by: the ladder makes up the passband its resonance takes.
    LANTERN_FORCE_INLINE static T inputScale (std::int32_t model, T k) noexcept
    {
        return model == ladder ? T (1.0f) + T (ladderMakeUp) * k : T (1.0f);
    }

    LANTERN_FORCE_INLINE static Input input (std::int32_t model, T k, bool resonant, const T (&s)[4], const T* c) noexcept
    {
        Input in;
        in.resonant = resonant;
        if (! resonant)
            return in;

        if (model == ladder)
        {
            const auto S = feedbackEstimate (s, c);
            in.scale = inputScale (model, k);
            in.feedback = scaled (k, S, rationalTanh (S));
        }
        else if (model == diode)
        {
            const auto S = feedbackEstimate (s, c);
            in.feedback = scaled (k, S, diodeSaturation (S));
        }
        else
        {
            in.feedback = scaled (k, s[3], rationalTanh (s[3]));
        }
        return in;
    }

    // The model's output from the cascade's y4; the diode moves its low-cut on with it.
    LANTERN_FORCE_INLINE static T output (std::int32_t model, T y4, T& lowCut, T lowCutCoefficient) noexcept
    {
        if (model == ladder)
            return y4;
        if (model == state)
            return T (stateOutputLevel) * y4;

        lowCut = lowCut + (y4 - lowCut) * lowCutCoefficient;
        return (y4 - T (diodeLowCutDepth) * lowCut) * T (diodeOutputLevel);
    }

    LANTERN_FORCE_INLINE static T sample (std::int32_t model, T x, T k, bool resonant, T (&s)[4], const T* c, T& lowCut,
                                          T lowCutCoefficient) noexcept
    {
        const auto y4 = cascade (input (model, k, resonant, s, c).of (x, model), s, c[0]);
        return output (model, y4, lowCut, lowCutCoefficient);
    }

    // output() as ofY4 y4 - ofLowCut lowCut, lowCut the state before the sample. For the diode,
    // (y4 - d (l + (y4 - l) c)) o = y4 (o - d o c) - l (d o - d o c).
    struct OutputFactors
    {
        T ofY4, ofLowCut;
    };

    static OutputFactors outputFactors (std::int32_t model, T lowCutCoefficient) noexcept
    {
        constexpr auto depthTimesLevel = diodeLowCutDepth * diodeOutputLevel;
        if (model == diode)
            return { T (diodeOutputLevel) - T (depthTimesLevel) * lowCutCoefficient,
                     T (depthTimesLevel) - T (depthTimesLevel) * lowCutCoefficient };
        return { T (model == state ? stateOutputLevel : 1.0f), T (0.0f) };
    }
};
} // namespace filtermodels
} // namespace lantern::dsp

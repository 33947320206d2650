#include "dsp/VoiceFilter.h"

#include "dsp/FastTrig.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace lantern::dsp
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

//==============================================================================
void VoiceFilter::Coefficients::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    lowCutCoefficient = (float) std::clamp (2.0 * pi * 30.0 / sampleRate, 0.0, 1.0);
    updateCutoff();
}

void VoiceFilter::Coefficients::setCutoff (float hz) noexcept
{
    if (! std::isfinite (hz) || std::abs (hz - cutoffHz) < 0.001f)
        return;

    cutoffHz = hz;
    updateCutoff();
}

void VoiceFilter::Coefficients::setOctaveOffset (float octaves) noexcept
{
    if (! std::isfinite (octaves) || std::abs (octaves - octaveOffset) < 1.0e-5f)
        return;

    octaveOffset = octaves;
    stagesStale = true;
}

float VoiceFilter::Coefficients::getMinimumCutoff() const noexcept
{
    return std::min (20.0f, getMaximumCutoff());
}

float VoiceFilter::Coefficients::clampCutoff (float hz) const noexcept
{
    return std::clamp (hz, getMinimumCutoff(), getMaximumCutoff());
}

// Bilinear prewarping: g = tan(pi fc / fs).
void VoiceFilter::Coefficients::updateCutoff() noexcept
{
    cutoff = clampCutoff (cutoffHz);

    const auto gd = fastTan (pi * cutoff / sampleRate);
    const auto scale = 1.0 / (1.0 + gd);
    const auto Gd = gd * scale;
    g = (float) gd;
    G = (float) Gd;
    G2 = (float) (Gd * Gd);
    G3 = (float) (Gd * Gd * Gd);
    feedbackScale = (float) scale;
    stagesStale = true;
}

#if LANTERN_FAST_MATH_SSE2
namespace
{
// fastTan in the two lanes of a register, its operations in its order.
__m128d tanLanes (__m128d x) noexcept
{
    const auto signBit = _mm_set1_pd (-0.0);
    const auto halfPiHigh = _mm_set1_pd (fastmath::halfPiHigh);
    const auto a = _mm_min_pd (_mm_andnot_pd (signBit, x), halfPiHigh);
    const auto far = _mm_cmpgt_pd (a, _mm_set1_pd (0.78539816339744830962));
    const auto reflected = _mm_add_pd (_mm_sub_pd (halfPiHigh, a), _mm_set1_pd (fastmath::halfPiLow));
    const auto y = _mm_or_pd (_mm_and_pd (far, reflected), _mm_andnot_pd (far, a));

    // fastmath::tanQuotient
    const auto z = _mm_mul_pd (y, y);
    const auto times = [z] (__m128d v) { return _mm_mul_pd (v, z); };
    const auto p = _mm_sub_pd (times (_mm_add_pd (_mm_mul_pd (_mm_set1_pd (-1.30936939181383777646e4), z),
                                                  _mm_set1_pd (1.15351664838587416140e6))),
                               _mm_set1_pd (1.79565251976484877988e7));
    auto q = _mm_add_pd (z, _mm_set1_pd (1.36812963470692954678e4));
    q = _mm_sub_pd (times (q), _mm_set1_pd (1.32089234440210967447e6));
    q = _mm_add_pd (times (q), _mm_set1_pd (2.50083801823357915839e7));
    q = _mm_sub_pd (times (q), _mm_set1_pd (5.38695755929454629881e7));
    const auto numerator = _mm_mul_pd (y, _mm_add_pd (q, _mm_mul_pd (z, p)));

    const auto top = _mm_or_pd (_mm_and_pd (far, q), _mm_andnot_pd (far, numerator));
    const auto bottom = _mm_or_pd (_mm_and_pd (far, numerator), _mm_andnot_pd (far, q));
    return _mm_or_pd (_mm_andnot_pd (signBit, _mm_div_pd (top, bottom)), _mm_and_pd (signBit, x));
}
} // namespace
#endif

// updateCutoff's arithmetic for two cutoffs per register. The hand-over in the voice then copies.
void VoiceFilter::Coefficients::workOutCutoffParts (const float (&hz)[4], CutoffPart (&parts)[4]) const noexcept
{
#if LANTERN_FAST_MATH_SSE2
    // A cutoff that is not finite is never taken, so only finite ones need clampCutoff's result.
    const auto given = _mm_loadu_ps (hz);
    const auto clamped = _mm_min_ps (_mm_max_ps (given, _mm_set1_ps (getMinimumCutoff())), _mm_set1_ps (getMaximumCutoff()));

    const auto rate = _mm_set1_pd (sampleRate);
    const auto one = _mm_set1_pd (1.0);
    const auto piLanes = _mm_set1_pd (pi);
    __m128 lanes[5][2];   // g, G, G^2, G^3 and the feedback scale; two cutoffs each
    const __m128d cutoffs[2] { _mm_cvtps_pd (clamped), _mm_cvtps_pd (_mm_movehl_ps (clamped, clamped)) };
    for (size_t half = 0; half < 2; ++half)
    {
        const auto gd = tanLanes (_mm_div_pd (_mm_mul_pd (piLanes, cutoffs[half]), rate));
        const auto scale = _mm_div_pd (one, _mm_add_pd (one, gd));
        const auto Gd = _mm_mul_pd (gd, scale);
        const auto Gd2 = _mm_mul_pd (Gd, Gd);
        lanes[0][half] = _mm_cvtpd_ps (gd);
        lanes[1][half] = _mm_cvtpd_ps (Gd);
        lanes[2][half] = _mm_cvtpd_ps (Gd2);
        lanes[3][half] = _mm_cvtpd_ps (_mm_mul_pd (Gd2, Gd));
        lanes[4][half] = _mm_cvtpd_ps (scale);
    }
    const auto fourOf = [&lanes] (size_t row) { return _mm_movelh_ps (lanes[row][0], lanes[row][1]); };

    // From one row per field to one row per cutoff: cutoffHz, cutoff, g, G, then G^2, G^3, scale.
    auto a0 = given, a1 = clamped, a2 = fourOf (0), a3 = fourOf (1);
    _MM_TRANSPOSE4_PS (a0, a1, a2, a3);
    auto b0 = fourOf (2), b1 = fourOf (3), b2 = fourOf (4), b3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS (b0, b1, b2, b3);
    const __m128 front[4] { a0, a1, a2, a3 }, back[4] { b0, b1, b2, b3 };
    for (size_t n = 0; n < 4; ++n)
    {
        auto* part = &parts[n].cutoffHz;
        _mm_storeu_ps (part, front[n]);
        _mm_storel_pi (reinterpret_cast<__m64*> (part + 4), back[n]);
        _mm_store_ss (part + 6, _mm_movehl_ps (back[n], back[n]));
    }
#else
    for (size_t n = 0; n < 4; ++n)
    {
        auto set = *this;
        set.cutoffHz = hz[n];
        set.updateCutoff();
        std::memcpy (&parts[n], &set.cutoffHz, cutoffPartSize);
    }
#endif
}

// Six stages spread geometrically over the two octaves around the shifted cutoff; each first-order
// allpass (z^-1 - a)/(1 - a z^-1) has its 90 degree point where a = (1 - t)/(1 + t), t = tan(pi f / fs).
void VoiceFilter::Coefficients::updateStages() const noexcept
{
    stagesStale = false;

    const auto shifted = (double) cutoff * std::exp2 ((double) octaveOffset);
    const auto lowest = shifted / 2.0;
    const auto highest = shifted * 2.0;
    const auto ratio = std::pow (highest / std::max (1.0, lowest), 1.0 / 5.0);

    auto f = lowest;
    for (auto& a : stageCoefficients)
    {
        const auto t = fastTan (pi * clampCutoff ((float) f) / sampleRate);
        a = (float) ((1.0 - t) / (1.0 + t));
        f *= ratio;
    }
}

//==============================================================================
void VoiceFilter::prepare (double sampleRate) noexcept
{
    coefficients.prepare (sampleRate);

    clearStates();
    ladderK = 3.95f * resonance;
    diodeK = 4.2f * resonance;
    stateK = 0.95f * resonance;
    phaseK = 0.95f * resonance;

    fadeLength = std::max (1, (int) (coefficients.sampleRate * 0.005 + 0.5));
    fadeRemaining = 0;
    hasPending = false;
}

float VoiceFilter::processCrossfading (float x) noexcept
{
    // The angle in cycles: a quarter cycle over the fade.
    const auto turns = (1.0f - (float) fadeRemaining / (float) fadeLength) * 0.25f;
    const auto incoming = processModel (model, x);
    const auto outgoing = processModel (previousModel, x);

    if (--fadeRemaining == 0 && hasPending)
    {
        hasPending = false;
        if (pendingModel != model)
        {
            previousModel = model;
            model = pendingModel;
            fadeRemaining = fadeLength;
        }
    }

    return outgoing * cosCycles (turns) + incoming * sinCycles (turns);
}

void VoiceFilter::reset() noexcept
{
    clearStates();
    fadeRemaining = 0;
    hasPending = false;
}

void VoiceFilter::finishCrossfade() noexcept
{
    previousModel = model;
    fadeRemaining = 0;
    hasPending = false;
}

void VoiceFilter::clearStates() noexcept
{
    ladder = {};
    diode = {};
    state = {};
    lowCutState = 0.0f;
    feedback = 0.0f;
    std::fill (std::begin (phaseStates), std::end (phaseStates), 0.0f);
}

void VoiceFilter::setResonance (float r) noexcept
{
    if (! std::isfinite (r))
        return;

    r = std::clamp (r, 0.0f, 1.0f);
    if (std::abs (r - resonance) < 1.0e-6f)
        return;

    resonance = r;
    ladderK = 3.95f * r;
    diodeK = 4.2f * r;
    stateK = 0.95f * r;
    phaseK = 0.95f * r;
}

float VoiceFilter::getFeedbackGain (std::int32_t forModel) const noexcept
{
    switch (forModel)
    {
        case ladderModel: return ladderK;
        case diodeModel:  return diodeK;
        case stateModel:  return stateK;
        case phaseModel:  return phaseK;
        default:          return 0.0f;
    }
}

void VoiceFilter::requestModel (std::int32_t newModel) noexcept
{
    if (newModel == model)
        hasPending = false;
    else if (fadeRemaining > 0)
    {
        pendingModel = newModel;
        hasPending = true;
    }
    else
    {
        previousModel = model;
        model = newModel;
        fadeRemaining = fadeLength;
    }
}

bool VoiceFilter::hasUnstableState (float limit) const noexcept
{
    // A sum rather than a maximum, so that a NaN anywhere carries through to the comparison.
    auto total = std::abs (lowCutState) + std::abs (feedback);
    for (const auto* p : { &ladder, &diode, &state })
        for (auto s : p->s)
            total += std::abs (s);
    for (auto s : phaseStates)
        total += std::abs (s);

    return ! (total <= limit);
}

bool VoiceFilter::clearIfUnstable (float limit) noexcept
{
    if (! hasUnstableState (limit))
        return false;

    clearStates();
    return true;
}
} // namespace lantern::dsp

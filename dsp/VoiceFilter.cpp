#include "dsp/VoiceFilter.h"

#include "dsp/FastTrig.h"

#include <algorithm>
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
    lowCutCoefficient = (float) std::clamp (2.0 * pi * filtermodels::diodeLowCutHz / sampleRate, 0.0, 1.0);
    updateCutoff();
}

void VoiceFilter::Coefficients::setCutoff (float hz) noexcept
{
    if (! std::isfinite (hz) || std::abs (hz - part.cutoffHz) < 0.001f)
        return;

    part.cutoffHz = hz;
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
    part.cutoff = clampCutoff (part.cutoffHz);

    const auto gd = fastTan (pi * part.cutoff / sampleRate);
    const auto scale = 1.0 / (1.0 + gd);
    const auto Gd = gd * scale;
    part.g = (float) gd;
    part.G = (float) Gd;
    part.G2 = (float) (Gd * Gd);
    part.G3 = (float) (Gd * Gd * Gd);
    part.feedbackScale = (float) scale;
    stagesStale = true;
}

// updateCutoff's arithmetic for two cutoffs per register, so bit for bit the same. The hand-over in
// the voice then copies.
void VoiceFilter::Coefficients::workOutCutoffParts (const float (&hz)[4], CutoffPart (&parts)[4]) const noexcept
{
    // A cutoff that is not finite is never taken, so only finite ones need clampCutoff's result.
    const auto given = Float4::load (hz);
    const auto clamped = laneMin (laneMax (given, Float4 (getMinimumCutoff())), Float4 (getMaximumCutoff()));

    struct Parts
    {
        Double2 g, G, G2, G3, feedbackScale;
    };
    const auto workOut = [rate = Double2 (sampleRate)] (Double2 laneHz) noexcept
    {
        const Double2 one (1.0);
        const auto gd = fastTan (Double2 (pi) * laneHz / rate);
        const auto scale = one / (one + gd);
        const auto Gd = gd * scale;
        const auto Gd2 = Gd * Gd;
        return Parts { gd, Gd, Gd2, Gd2 * Gd, scale };
    };
    const Parts halves[] { workOut (Double2::lowerOf (clamped)), workOut (Double2::upperOf (clamped)) };

    alignas (16) float givenHz[4], clampedHz[4];
    given.store (givenHz);
    clamped.store (clampedHz);
    for (size_t n = 0; n < 4; ++n)
    {
        const auto& p = halves[n / 2];
        const auto lane = [n] (Double2 x) { return (float) (n % 2 == 0 ? x.lane0() : x.lane1()); };
        parts[n] = { givenHz[n], clampedHz[n], lane (p.g), lane (p.G), lane (p.G2), lane (p.G3), lane (p.feedbackScale) };
    }
}

// Six stages spread geometrically over the two octaves around the shifted cutoff; each first-order
// allpass (z^-1 - a)/(1 - a z^-1) has its 90 degree point where a = (1 - t)/(1 + t), t = tan(pi f / fs).
void VoiceFilter::Coefficients::updateStages() const noexcept
{
    stagesStale = false;

    const auto shifted = (double) part.cutoff * std::exp2 ((double) octaveOffset);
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
    updateFeedbackGains();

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

void VoiceFilter::processPair (VoiceFilter& first, VoiceFilter& second, float* samplesFirst, float* samplesSecond, int count) noexcept
{
    if (! PairRun::serves (first, second))
    {
        for (int i = 0; i < count; ++i)
        {
            samplesFirst[i] = first.process (samplesFirst[i]);
            samplesSecond[i] = second.process (samplesSecond[i]);
        }
        return;
    }

    PairRun run (first, second, false);
    for (int i = 0; i < count; ++i)
    {
        const auto y = run.process (Float4::pair (samplesFirst[i], samplesSecond[i]));
        samplesFirst[i] = y.lane0();
        samplesSecond[i] = y.lane1();
    }
    run.store();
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
    std::fill (std::begin (fourPoles), std::end (fourPoles), FourPoleState {});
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
    updateFeedbackGains();
}

void VoiceFilter::updateFeedbackGains() noexcept
{
    for (std::int32_t m = 0; m < filtermodels::numModels; ++m)
        feedbackGains[m] = filtermodels::feedbackGain (m, resonance);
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
    for (const auto& p : fourPoles)
        for (auto s : p.s)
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

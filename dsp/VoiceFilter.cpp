#include "dsp/VoiceFilter.h"

#include "dsp/FastTrig.h"

#include <algorithm>
#include <iterator>

namespace lantern::dsp
{
namespace
{
constexpr double pi = 3.14159265358979323846;

double laneOf (double x, int) noexcept { return x; }
double laneOf (Double2 x, int i) noexcept { return x.lane (i); }

// Bilinear prewarping, g = tan(pi fc / fs), and what the cascade of one-poles takes from it:
// G = g / (1 + g), G^2, G^3 and the feedback scale 1 / (1 + g). T is double, or Double2 for two
// cutoffs with the same operations in each lane: parts[i] takes lane i's.
template <typename T>
void workOutCutoffs (T cutoff, double sampleRate, VoiceFilter::Coefficients::CutoffPart* parts) noexcept
{
    const T one (1.0);
    const auto g = fastTan (T (pi) * cutoff / T (sampleRate));
    const auto scale = one / (one + g);
    const auto G = g * scale;
    const auto G2 = G * G;
    for (int i = 0; i < (int) (sizeof (T) / sizeof (double)); ++i)
    {
        const auto lane = [i] (T x) { return (float) laneOf (x, i); };
        auto& part = parts[i];
        part.g = lane (g);
        part.G = lane (G);
        part.G2 = lane (G2);
        part.G3 = lane (G2 * G);
        part.feedbackScale = lane (scale);
    }
}
} // namespace

//==============================================================================
void VoiceFilter::Coefficients::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    lowCutCoefficient = (float) std::clamp (2.0 * pi * filtermodels::diodeLowCutHz / sampleRate, 0.0, 1.0);
    updateCutoff();
}

void VoiceFilter::Coefficients::setCutoff (float hz) noexcept
{
    if (takesCutoff (hz))
    {
        part.cutoffHz = hz;
        updateCutoff();
    }
}

void VoiceFilter::Coefficients::setOctaveOffset (float octaves) noexcept
{
    if (! std::isfinite (octaves) || std::abs (octaves - octaveOffset) < 1.0e-5f)
        return;

    octaveOffset = octaves;
    stagesStale = true;
}

void VoiceFilter::Coefficients::updateCutoff() noexcept
{
    part.cutoff = clampCutoff (part.cutoffHz);
    workOutCutoffs ((double) part.cutoff, sampleRate, &part);
    stagesStale = true;
}

// updateCutoff's arithmetic, two cutoffs per register, so bit for bit the same. The hand-over in
// the voice then copies.
void VoiceFilter::Coefficients::workOutCutoffParts (const float (&hz)[4], CutoffPart (&parts)[4]) const noexcept
{
    // A cutoff that is not finite is never taken, so only finite ones need clampCutoff's result.
    const auto clamped = laneMin (laneMax (Float4::load (hz), Float4 (getMinimumCutoff())), Float4 (getMaximumCutoff()));
    for (int i = 0; i < 4; ++i)
    {
        parts[i].cutoffHz = hz[i];
        parts[i].cutoff = clamped.lane (i);
    }
    workOutCutoffs (Double2::lowerOf (clamped), sampleRate, parts);
    workOutCutoffs (Double2::upperOf (clamped), sampleRate, parts + 2);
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
    models.prepare (sampleRate);
}

float VoiceFilter::processCrossfading (float x) noexcept
{
    // The angle in cycles: a quarter cycle over the fade.
    const auto turns = models.progress() * 0.25f;
    const auto incoming = processModel (models.current, x);
    const auto outgoing = processModel (models.previous, x);
    models.step();
    return outgoing * cosCycles (turns) + incoming * sinCycles (turns);
}

void VoiceFilter::processPair (VoiceFilter& first, VoiceFilter& second, float* samplesFirst, float* samplesSecond, int count) noexcept
{
    processPairEach (first, second, count, [samplesFirst, samplesSecond] (int i, auto pair)
    {
        const auto y = pair (samplesFirst[i], samplesSecond[i]);
        samplesFirst[i] = y[0];
        samplesSecond[i] = y[1];
    });
}

void VoiceFilter::reset() noexcept
{
    clearStates();
    models.finish();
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
    if (storeIfMoved (resonance, r, 0.0f, 1.0f))
        updateFeedbackGains();
}

void VoiceFilter::updateFeedbackGains() noexcept
{
    for (std::int32_t m = 0; m < filtermodels::numModels; ++m)
        feedbackGains[m] = filtermodels::fullResonance[m] * resonance;
}
} // namespace lantern::dsp

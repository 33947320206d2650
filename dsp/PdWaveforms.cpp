/*
 * Evaluates the phase-distortion waveforms one phase at a time and derives per-waveform
 * loudness-matching gains. pdWaveform builds a shape's constants from the DCW amount, then reads
 * that shape at one phase. The gains compare each waveform's RMS at full DCW and maximum resonance
 * against the saw's, and are computed on the first waveformGains call.
 */
#include "dsp/PdWaveforms.h"

#include <array>
#include <cmath>

namespace lantern::dsp
{
using namespace pdwave;

namespace
{
constexpr int gainTablePoints = 4096;

std::array<float, numWaveforms> computeWaveformGains() noexcept
{
    const auto rmsAtFullDcw = [] (int w)
    {
        double sum = 0.0;
        for (int i = 0; i < gainTablePoints; ++i)
        {
            const auto v = pdWaveform (w, (float) i / (float) gainTablePoints, 1.0f, pdMaxResonance);
            sum += (double) v * (double) v;
        }
        // RMS over 4096 evenly spaced phases in [0, 1), summed in double.
        return std::sqrt (sum / gainTablePoints);
    };

    // Each waveform as loud as the saw, all at full DCW.
    const auto reference = rmsAtFullDcw (0);
    std::array<float, numWaveforms> gains {};
    for (int w = 0; w < numWaveforms; ++w)
    {
        const auto rms = rmsAtFullDcw (w);
        // Gain is saw RMS over this waveform's RMS, so 0.7 against 0.35 gives 2.0. A near-silent
        // waveform keeps 1 rather than dividing by almost zero.
        gains[(size_t) w] = rms > 1.0e-6 ? (float) (reference / rms) : 1.0f;
    }
    return gains;
}
} // namespace

float pdWaveform (int waveform, float p, float dcw, float maxResonance) noexcept
{
    return shapeValue (makeShape (waveform, dcw, maxResonance), p);
}

const float* waveformGains() noexcept
{
    static const auto gains = computeWaveformGains();
    return gains.data();
}
} // namespace lantern::dsp

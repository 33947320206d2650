#pragma once

namespace lantern::dsp
{
// A 4th-order Linkwitz-Riley band split: two Butterworth biquads in series per side, so that the
// low and high outputs sum to an allpass.
class LinkwitzRileyCrossover
{
public:
    explicit LinkwitzRileyCrossover (float frequencyHz = 1000.0f) noexcept;

    // A rate that is not positive counts as 44100 Hz. Clears the sections and fits the frequency
    // to the new rate.
    void prepare (double newSampleRate) noexcept;

    // Clamped to 20 Hz .. 0.45 times the rate (the lower bound gives way at tiny rates, so the
    // range never inverts); the coefficients follow when it moved by at least 0.01 Hz.
    void setFrequency (float hz) noexcept;

    void updateCoefficients() noexcept;
    void reset() noexcept;

    float getFrequency() const noexcept { return frequency; }
    double getSampleRate() const noexcept { return sampleRate; }

    bool hasUnstableState (float limit) const noexcept;

    void split (float x, float& low, float& high) noexcept
    {
        low = lowPass (lowPass (x, sections[0]), sections[1]);
        high = highPass (highPass (x, sections[2]), sections[3]);
    }

private:
    struct Section
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    // Direct form I.
    static float tick (float x, Section& s, float c0, float c1, float c2, float d1, float d2) noexcept
    {
        const auto y = c0 * x + c1 * s.x1 + c2 * s.x2 - d1 * s.y1 - d2 * s.y2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }

    float lowPass (float x, Section& s) const noexcept { return tick (x, s, lowB0, lowB1, lowB2, a1, a2); }
    float highPass (float x, Section& s) const noexcept { return tick (x, s, highB0, highB1, highB2, a1, a2); }

    float clampToRate (float hz) const noexcept;

    double sampleRate = 44100.0;
    float frequency = 1000.0f;
    float lowB0 = 0.0f, lowB1 = 0.0f, lowB2 = 0.0f;
    float highB0 = 0.0f, highB1 = 0.0f, highB2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    Section sections[4];
};
} // namespace lantern::dsp

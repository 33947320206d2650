#pragma once

#include <array>

namespace lantern::dsp
{
// The voice's post EQ: a tilt (low shelf at 200 Hz and high shelf at 2.5 kHz moving in opposite
// directions) and a peaking notch, all from the RBJ Audio EQ Cookbook.
class PostEq
{
public:
    // Direct form I.
    struct Biquad
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

        float process (float x) noexcept
        {
            const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }

        void clearState() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
    };

    void prepare (double sampleRate);
    // Clears the filter states; settings and coefficients stay.
    void reset() noexcept;

    // A post EQ switched off clears its filter states once but keeps following its settings.
    void setEnabled (bool shouldBeEnabled) noexcept;
    void setTilt (float db) noexcept;
    void setNotchFrequency (float hz) noexcept;
    void setNotchDepth (float newDepth) noexcept;

    bool isEnabled() const noexcept { return enabled; }

    float process (float x) noexcept
    {
        if (! enabled)
            return x;

        if (tiltActive())
            x = highShelf.process (lowShelf.process (x));

        return notchActive() ? notch.process (x) : x;
    }

    // Both sides over a run in place, a sample of each in turn: two chains of recursions that the
    // processor overlaps.
    static void processPair (PostEq& left, PostEq& right, float* leftSamples, float* rightSamples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            leftSamples[i] = left.process (leftSamples[i]);
            rightSamples[i] = right.process (rightSamples[i]);
        }
    }

private:
    // The notch's current response as a trapezoidal state-variable bell (coefficients g1..g3, the
    // band's share m, the biquad's a1), through which its state is carried across a retune.
    struct Bell
    {
        double g1 = 0.0, g2 = 0.0, g3 = 0.0, m = 0.0, a1 = 0.0;
        bool active = false;
    };

    void updateTilt() noexcept;
    void updateNotch() noexcept;
    static void setShelf (Biquad& f, double gainDb, double hz, double rate, bool high) noexcept;
    static std::array<double, 2> biquadStatesOf (const Bell& f, double ic1, double ic2) noexcept;

    bool tiltActive() const noexcept { return tiltDb > 0.01f || tiltDb < -0.01f; }
    bool notchActive() const noexcept { return notchDepth > 0.001f; }

    double rate = 0.0;
    bool enabled = false;
    float tiltDb = 0.0f;
    float notchHz = 0.0f;
    float notchDepth = 0.0f;
    Biquad lowShelf, highShelf, notch;
    Bell notchBell;
};
} // namespace lantern::dsp

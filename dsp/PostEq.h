#pragma once

namespace lantern::dsp
{
// The voice's post EQ: a tilt (low shelf at 200 Hz and high shelf at 2.5 kHz moving in opposite
// directions) and a peaking notch, all from the RBJ Audio EQ Cookbook.
class PostEq
{
public:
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

    // The notch as Simper's trapezoidal state-variable bell (Cytomic, "Solving the continuous SVF
    // equations using trapezoidal integration and equivalent currents", 2013), the cookbook's
    // response in another form. Its integrator states stay bounded when its coefficients move: a
    // direct-form biquad keeps its past outputs across a retune, and for a new centre far below
    // the old one they set off a ringing many times louder than the signal (a notch thrown from
    // 8 kHz to 50 Hz under a 10 kHz tone rang at +37 dB).
    struct Bell
    {
        float g1 = 0.0f, g2 = 0.0f, g3 = 0.0f, m = 0.0f;
        float ic1 = 0.0f, ic2 = 0.0f;

        float process (float x) noexcept
        {
            const auto v3 = x - ic2;
            const auto v1 = g1 * ic1 + g2 * v3;
            const auto v2 = ic2 + g2 * ic1 + g3 * v3;
            ic1 = 2.0f * v1 - ic1;
            ic2 = 2.0f * v2 - ic2;
            return x + m * v1;
        }

        void clearState() noexcept { ic1 = ic2 = 0.0f; }
    };

    void updateTilt() noexcept;
    void updateNotch() noexcept;
    static void setShelf (Biquad& f, double gainDb, double hz, double rate, bool high) noexcept;

    bool tiltActive() const noexcept { return tiltDb > 0.01f || tiltDb < -0.01f; }
    bool notchActive() const noexcept { return notchDepth > 0.001f; }

    double rate = 0.0;
    bool enabled = false;
    float tiltDb = 0.0f;
    float notchHz = 0.0f;
    float notchDepth = 0.0f;
    Biquad lowShelf, highShelf;
    Bell notch;
    // Whether the notch has run since its last retune; one that did not holds a stale state.
    bool notchRunning = false;
};
} // namespace lantern::dsp

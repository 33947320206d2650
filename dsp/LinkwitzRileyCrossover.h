#pragma once

#include "dsp/Lanes.h"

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

    // A finite frequency, clamped to 20 Hz .. 0.45 times the rate (the lower bound gives way at tiny
    // rates, so the range never inverts); the coefficients follow when it moved by at least 0.01 Hz.
    void setFrequency (float hz) noexcept;

    void reset() noexcept;

    float getFrequency() const noexcept { return frequency; }

    // Two biquads in series in direct form I, over any lane type (one pair of sections per lane).
    // The second section's inputs are the first's outputs, so x (input), m (between the sections)
    // and y (output) hold both sections' histories.
    template <typename T>
    struct Sections
    {
        T b0, b1, b2, a1, a2, x1, x2, m1, m2, y1, y2;

        LANTERN_FORCE_INLINE T process (T x) noexcept
        {
            const auto m = b0 * x + b1 * x1 + b2 * x2 - a1 * m1 - a2 * m2;
            const auto y = b0 * m + b1 * m1 + b2 * m2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            m2 = m1;
            m1 = m;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    void split (float x, float& low, float& high) noexcept
    {
        low = bands[0].process (x);
        high = bands[1].process (x);
    }

    // Two crossovers in the four lanes of one register (first's low-pass and high-pass, then
    // second's) over a run: the same operations as split() on each, so the results are equal bit
    // for bit. store() hands the histories back.
    class PairLanes
    {
    public:
        PairLanes (LinkwitzRileyCrossover& firstSplit, LinkwitzRileyCrossover& secondSplit) noexcept;

        // x holds first's input in lanes 0 and 1 and second's in lanes 2 and 3.
        LANTERN_FORCE_INLINE Float4 split (Float4 x) noexcept { return lanes.process (x); }

        void store() const noexcept;

    private:
        static Sections<Float4> gather (const LinkwitzRileyCrossover& first, const LinkwitzRileyCrossover& second) noexcept;

        LinkwitzRileyCrossover& first;
        LinkwitzRileyCrossover& second;

    public:
        // For a caller that runs two pairs side by side in wider registers and hands the
        // histories back before store().
        Sections<Float4> lanes;
    };

private:
    float clampToRate (float hz) const noexcept;
    void updateCoefficients() noexcept;

    double sampleRate = 44100.0;
    float frequency = 1000.0f;

    // The low-pass, then the high-pass.
    Sections<float> bands[2] {};
};
} // namespace lantern::dsp

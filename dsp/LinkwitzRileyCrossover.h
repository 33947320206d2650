#pragma once

#include "dsp/FastMath.h"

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
        for (int band = 0; band < 2; ++band)
        {
            const auto m = tick (x, x1[band], x2[band], m1[band], m2[band], band);
            const auto y = tick (m, m1[band], m2[band], y1[band], y2[band], band);
            x2[band] = x1[band];
            x1[band] = x;
            m2[band] = m1[band];
            m1[band] = m;
            y2[band] = y1[band];
            y1[band] = y;
            (band == 0 ? low : high) = y;
        }
    }

    // Both sections' coefficients and histories in lanes of any width (Float4, or wider): each
    // step does split()'s operations in every lane.
    template <typename T>
    struct Lanes
    {
        T b0, b1, b2, a1, a2, x1, x2, m1, m2, y1, y2;

        LANTERN_FORCE_INLINE T split (T x) noexcept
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

    // Two crossovers in four lanes (first's low-pass and high-pass, then second's), coefficients
    // and histories held in registers over a run: the same operations as split() on each, so the
    // results are equal bit for bit. store() hands the histories back.
    class PairLanes
    {
    public:
        PairLanes (LinkwitzRileyCrossover& firstSplit, LinkwitzRileyCrossover& secondSplit) noexcept
            : first (firstSplit), second (secondSplit),
              state { load (&LinkwitzRileyCrossover::b0), load (&LinkwitzRileyCrossover::b1), load (&LinkwitzRileyCrossover::b2),
                      load (&LinkwitzRileyCrossover::a1), load (&LinkwitzRileyCrossover::a2), load (&LinkwitzRileyCrossover::x1),
                      load (&LinkwitzRileyCrossover::x2), load (&LinkwitzRileyCrossover::m1), load (&LinkwitzRileyCrossover::m2),
                      load (&LinkwitzRileyCrossover::y1), load (&LinkwitzRileyCrossover::y2) }
        {
        }

        // x holds first's input in lanes 0 and 1 and second's in lanes 2 and 3; the result holds
        // first's low and high band, then second's.
        LANTERN_FORCE_INLINE Float4 split (Float4 x) noexcept { return state.split (x); }

        // The coefficients and histories as they stand, for a caller that runs two pairs side by
        // side in wider registers; setHistories takes the histories back before store().
        const Lanes<Float4>& lanes() const noexcept { return state; }

        void setHistories (Float4 x1, Float4 x2, Float4 m1, Float4 m2, Float4 y1, Float4 y2) noexcept
        {
            state.x1 = x1;
            state.x2 = x2;
            state.m1 = m1;
            state.m2 = m2;
            state.y1 = y1;
            state.y2 = y2;
        }

        void store() const noexcept
        {
            state.x1.storePairs (first.x1, second.x1);
            state.x2.storePairs (first.x2, second.x2);
            state.m1.storePairs (first.m1, second.m1);
            state.m2.storePairs (first.m2, second.m2);
            state.y1.storePairs (first.y1, second.y1);
            state.y2.storePairs (first.y2, second.y2);
        }

    private:
        Float4 load (const float (LinkwitzRileyCrossover::*pair)[2]) const noexcept
        {
            return Float4::loadPairs (first.*pair, second.*pair);
        }

        LinkwitzRileyCrossover& first;
        LinkwitzRileyCrossover& second;
        Lanes<Float4> state;
    };

    // Two crossovers, one sample each: first's low and high band, then second's.
    static void splitPair (LinkwitzRileyCrossover& first, LinkwitzRileyCrossover& second, float xFirst, float xSecond,
                           float (&bandsFirst)[2], float (&bandsSecond)[2]) noexcept
    {
        PairLanes lanes (first, second);
        lanes.split (Float4 (xFirst, xFirst, xSecond, xSecond)).storePairs (bandsFirst, bandsSecond);
        lanes.store();
    }

private:
    // Direct form I, one biquad: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    float tick (float x, float in1, float in2, float out1, float out2, int band) const noexcept
    {
        return b0[band] * x + b1[band] * in1 + b2[band] * in2 - a1[band] * out1 - a2[band] * out2;
    }

    float clampToRate (float hz) const noexcept;

    double sampleRate = 44100.0;
    float frequency = 1000.0f;

    // Every array holds the low-pass's value, then the high-pass's, so that two crossovers load as
    // the four lanes of splitPair. a1 and a2 are shared by both and stored twice for that reason.
    float b0[2] {}, b1[2] {}, b2[2] {};
    float a1[2] {}, a2[2] {};

    // The two sections in series share their histories: the second section's inputs are the
    // first's outputs, so x (input), m (between the sections) and y (output) cover both.
    float x1[2] {}, x2[2] {}, m1[2] {}, m2[2] {}, y1[2] {}, y2[2] {};
};
} // namespace lantern::dsp

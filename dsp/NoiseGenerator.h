#pragma once

#include "dsp/Lanes.h"

#include <cstdint>

namespace lantern::dsp
{
// White, pink or brown noise from a 32-bit xorshift generator. Each prepare restarts the sequence
// from its seed, so a render is the same in every run.
class NoiseGenerator
{
public:
    // Colour numbers follow the "noiseColour" choice list; any other number gives silence.
    static constexpr std::int32_t white = 0;
    static constexpr std::int32_t pink = 1;
    static constexpr std::int32_t brown = 2;

    static constexpr std::uint32_t defaultSeed = 0xC0FFEE13u;

    // Sets the brown-noise coefficient for the rate (the voice's base rate; a rate that is not
    // positive counts as 44100 Hz) and the seed, and clears the colour filters. A seed of 0 would
    // lock xorshift at 0, so it is replaced by the default seed. The colour stays.
    void prepare (double newSampleRate, std::uint32_t seed) noexcept;

    // Clears the colour filters; the generator keeps its place in the sequence.
    void reset() noexcept;

    void setColour (std::int32_t newColour) noexcept { colour = newColour; }
    std::int32_t getColour() const noexcept { return colour; }
    float getBrownCoefficient() const noexcept { return brownCoefficient; }

    // numSamples samples in a row, as as many calls of next() give them.
    void fill (float* out, int numSamples) noexcept
    {
        catchUp();
        for (int i = 0; i < numSamples; ++i)
            out[i] = nextColoured();
    }

    // Moves on by numSamples samples nobody hears, leaving the generator as numSamples calls of
    // next() would. Without a colour filter to run, only the place in the sequence moves: the
    // draws are owed and made up in one jump when a sample is drawn again.
    void discard (int numSamples) noexcept
    {
        if (colour == pink || colour == brown)
        {
            catchUp();
            for (int i = 0; i < numSamples; ++i)
                nextColoured();
        }
        else if (numSamples > 0)
        {
            owedDraws += (std::uint64_t) numSamples;
        }
    }

    float next() noexcept
    {
        catchUp();
        return nextColoured();
    }

    // a.fill (outA, count) then b.fill (outB, count), to the bit, states after included. Where both
    // are pink the two generators run side by side in the lanes of one register.
    static void fillPair (NoiseGenerator& a, NoiseGenerator& b, float* outA, float* outB, int count) noexcept;

    // Marsaglia's 32-bit xorshift (13, 17, 5): the generator's step, for one state or one per lane.
    template <typename Bits>
    static constexpr Bits xorshift (Bits s) noexcept
    {
        s = s ^ (s << 13);
        s = s ^ (s >> 17);
        return s ^ (s << 5);
    }

private:
    float nextColoured() noexcept
    {
        const auto w = nextWhite();

        switch (colour)
        {
            case white: return w;
            case pink:  return pinkStep (pinkState, w);
            case brown: return brownStep (w);
            default:    return 0.0f;
        }
    }

    // Paul Kellet's refined pink filter (music-dsp archive, "pink noise filters"), over any lane
    // type, one generator per lane: the pair runs it in Float4.
    template <typename T>
    static T pinkStep (T (&s)[7], T w) noexcept
    {
        s[0] = T (0.99886f) * s[0] + T (0.0555179f) * w;
        s[1] = T (0.99332f) * s[1] + T (0.0750759f) * w;
        s[2] = T (0.969f) * s[2] + T (0.153852f) * w;
        s[3] = T (0.8665f) * s[3] + T (0.3104856f) * w;
        s[4] = T (0.55f) * s[4] + T (0.5329522f) * w;
        s[5] = T (-0.7616f) * s[5] - T (0.016898f) * w;
        const auto out = (s[0] + s[1] + s[2] + s[3] + s[4] + s[5] + s[6] + T (0.5362f) * w) * T (0.11f);
        s[6] = T (0.115926f) * w;
        return out;
    }

    // A 16 Hz leaky integrator with a little white added; clipped, not rescaled.
    float brownStep (float w) noexcept
    {
        brownState = laneMin (laneMax (brownState + (w - brownState) * brownCoefficient + 0.02f * w, -1.0f), 1.0f);
        return brownState;
    }

    void catchUp() noexcept
    {
        if (owedDraws != 0)
            jumpAhead();
    }

    // The owed draws in one jump: xorshift is linear over GF(2), so n steps are one matrix.
    void jumpAhead() noexcept;

    float nextWhite() noexcept { return whiteStep (state); }

    // The next sample in [-1, 1) of one generator, or of one per lane.
    template <typename Bits>
    static auto whiteStep (Bits& s) noexcept -> decltype (signedToFloat (s))
    {
        s = xorshift (s);
        return signedToFloat (s) * 4.656612873077392578125e-10f; // 2^-31
    }

    std::uint32_t state = defaultSeed;
    std::uint64_t owedDraws = 0;
    std::int32_t colour = white;
    float pinkState[7] {};
    float brownState = 0.0f;
    float brownCoefficient = 0.0f;
};
} // namespace lantern::dsp

#pragma once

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

    // Sets the rate (the voice's base rate; a rate that is not positive counts as 44100 Hz), the
    // brown-noise coefficient and the seed, and clears the colour filters. A seed of 0 would lock
    // xorshift at 0, so it is replaced by the default seed. The colour stays.
    void prepare (double newSampleRate, std::uint32_t seed) noexcept;

    // Clears the colour filters; the generator keeps its place in the sequence.
    void reset() noexcept;

    void setColour (std::int32_t newColour) noexcept { colour = newColour; }
    std::int32_t getColour() const noexcept { return colour; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getBrownCoefficient() const noexcept { return brownCoefficient; }

    // numSamples samples in a row, as as many calls of next() give them; the colour is chosen once.
    void fill (float* out, int numSamples) noexcept
    {
        catchUp();
        switch (colour)
        {
            case white:
                for (int i = 0; i < numSamples; ++i)
                    out[i] = nextWhite();
                break;

            case pink:
                for (int i = 0; i < numSamples; ++i)
                    out[i] = pinkFrom (nextWhite());
                break;

            case brown:
                for (int i = 0; i < numSamples; ++i)
                    out[i] = brownFrom (nextWhite());
                break;

            default:
                for (int i = 0; i < numSamples; ++i)
                    out[i] = nextColoured();
                break;
        }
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

    // a.fill (outA, count) then b.fill (outB, count), to the bit, states after included. Where the
    // colours are equal the two generators run side by side in the lanes of one register.
    static void fillPair (NoiseGenerator& a, NoiseGenerator& b, float* outA, float* outB, int count) noexcept;

    // a.discard (count) then b.discard (count), in the same way.
    static void discardPair (NoiseGenerator& a, NoiseGenerator& b, int count) noexcept;

private:
    float nextColoured() noexcept
    {
        const auto w = nextWhite();

        switch (colour)
        {
            case white: return w;
            case pink:  return pinkFrom (w);
            case brown: return brownFrom (w);
            default:    return 0.0f;
        }
    }

    // Paul Kellet's refined pink filter (music-dsp archive, "pink noise filters").
    float pinkFrom (float w) noexcept
    {
        pinkState[0] = 0.99886f * pinkState[0] + 0.0555179f * w;
        pinkState[1] = 0.99332f * pinkState[1] + 0.0750759f * w;
        pinkState[2] = 0.969f * pinkState[2] + 0.153852f * w;
        pinkState[3] = 0.8665f * pinkState[3] + 0.3104856f * w;
        pinkState[4] = 0.55f * pinkState[4] + 0.5329522f * w;
        pinkState[5] = -0.7616f * pinkState[5] - 0.016898f * w;
        const auto out = (pinkState[0] + pinkState[1] + pinkState[2] + pinkState[3] + pinkState[4]
                          + pinkState[5] + pinkState[6] + 0.5362f * w) * 0.11f;
        pinkState[6] = 0.115926f * w;
        return out;
    }

    // A 16 Hz leaky integrator with a little white added; clipped, not rescaled.
    float brownFrom (float w) noexcept
    {
        auto b = brownState + (w - brownState) * brownCoefficient + 0.02f * w;
        b = b > 1.0f ? 1.0f : (b < -1.0f ? -1.0f : b);
        brownState = b;
        return b;
    }

    void catchUp() noexcept
    {
        if (owedDraws != 0)
            jumpAhead();
    }

    // The owed draws in one jump: xorshift is linear over GF(2), so n steps are one matrix.
    void jumpAhead() noexcept;

    template <bool keep>
    static bool runPairInLanes (NoiseGenerator& a, NoiseGenerator& b, float* outA, float* outB, int count) noexcept;

    float nextWhite() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (std::int32_t) state * 4.656612873077392578125e-10f; // 2^-31
    }

    double sampleRate = 44100.0;
    std::uint32_t state = defaultSeed;
    std::uint64_t owedDraws = 0;
    std::int32_t colour = white;
    float pinkState[7] {};
    float brownState = 0.0f;
    float brownCoefficient = 0.0f;
};
} // namespace lantern::dsp

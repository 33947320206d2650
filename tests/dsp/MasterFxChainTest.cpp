/*
 * Tests the master effects chain (delay, reverb, bit crusher, output gain and limiter) by binding
 * it to a host that holds only its parameters, storing raw values and rendering buffers block by
 * block. The fixture's SetUp binds the chain and writes the defaults. Then start prepares, takes
 * the parameters over and resets, in that order. Render calls updateParameters before each
 * process, so a value set between renders takes effect at the next block. Several tests rebuild
 * the chain's arithmetic in scalar code and compare it bit for bit, while others check levels,
 * timing, fallbacks, non-finite input and that processing allocates nothing.
 */
#include "dsp/MasterFxChain.h"

#include "dsp/DspUtilities.h"

#include "processor/ParameterLayout.h"
#include "support/AllocationGuard.h"
#include "support/ParameterProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using lantern::dsp::MasterFxChain;

namespace
{
// Fed in as a ceiling, a release time, a rounding input and as audio, to check that NaN either
// falls back to a default or comes out as silence instead of spreading.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// A processor holding only the chain's 22 parameters, with ranges wide enough that the chain's
// own clamps are what the tests see.
struct FxParameterHost final : lantern::test::ParameterProcessor
{
    // Builds the chain-only layout by default; the product-layout test passes the real layout
    // through the explicit constructor instead.
    FxParameterHost() : FxParameterHost (makeLayout()) {}
    explicit FxParameterHost (juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : ParameterProcessor (std::move (layout), "fx") {}

    // One float parameter per id in parameterIds, each spanning ±1e6 with default 0. A stored
    // value therefore reaches the chain without the parameter clamping it, and any limit a test
    // sees comes from the chain itself.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (const auto* id : MasterFxChain::parameterIds)
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                     juce::NormalisableRange<float> (-1.0e6f, 1.0e6f), 0.0f));
        return layout;
    }
};

using Channels = std::vector<std::vector<float>>;

// A fresh host and chain for each test; SetUp binds and writes the defaults, so each test only
// sets what it changes.
class MasterFxChainTest : public ::testing::Test
{
protected:
    // Binding must come before the set calls so that the stored values land in the very pointers
    // the chain reads at updateParameters; delay, reverb, crusher and limiter all start off with
    // the output gain at 0 dB.
    void SetUp() override
    {
        chain->bindParameters (host.state);

        // The layout's defaults, then a transparent output stage unless a test wants it.
        const std::map<std::string, float> defaults {
            { "delayEnable", 0.0f }, { "delayPingPong", 0.0f }, { "delayTimeMs", 250.0f },
            { "delayFeedback", 0.4f }, { "delayTone", 6000.0f }, { "delayMix", 0.3f },
            { "reverbEnable", 0.0f }, { "reverbPredelayMs", 10.0f }, { "reverbBandwidth", 0.7f },
            { "reverbDecay", 0.6f }, { "reverbDamping", 0.4f }, { "reverbMix", 0.25f },
            { "crushEnable", 0.0f }, { "crushBits", 12.0f }, { "crushRateHz", 22050.0f },
            { "crushJitter", 0.0f }, { "crushDither", 0.0f }, { "crushMix", 0.5f },
            { "outputGain", 0.0f }, { "limiterEnable", 0.0f }, { "limiterCeilingDb", -0.3f },
            { "limiterReleaseMs", 80.0f },
        };
        for (const auto& [id, value] : defaults)
            set (id.c_str(), value);
    }

    // Writes the raw atomic directly, skipping normalisation and host notification; the chain only
    // sees the new value at its next updateParameters call.
    void set (const char* id, float value) { host.state.getRawParameterValue (id)->store (value); }

    // As the engine does at prepare-to-play: prepare, take the parameters over, reset.
    void start (double rate)
    {
        chain->prepare (rate);
        chain->updateParameters();
        // Reset comes after updateParameters so smoothed values such as the delay time start at
        // their new targets rather than gliding from stale ones, as
        // DelayTimeGlidesButJumpsAfterReset shows.
        chain->reset();
    }

    // Renders the input through the chain in blocks, taking the parameters over before each block.
    Channels render (const Channels& input, int blockSize = 256)
    {
        // Every channel is assumed to have input[0]'s length; the input must hold at least one
        // channel.
        const auto numChannels = (int) input.size();
        const auto length = (int) input[0].size();
        Channels output (input.size(), std::vector<float> ((size_t) length));
        juce::AudioBuffer<float> buffer (numChannels, blockSize);

        for (int start = 0; start < length; start += blockSize)
        {
            // The last block may be short: 1000 samples in blocks of 256 end with a block of 232.
            const auto n = std::min (blockSize, length - start);
            // keepExisting false, clearExtraSpace false, avoidReallocating true: shrinking to n
            // reuses the allocation made at the full block size.
            buffer.setSize (numChannels, n, false, false, true);
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, input[(size_t) c][(size_t) (start + i)]);

            // Taking the parameters over once per block, as the engine does, means a value set
            // between renders applies from the next block boundary onward.
            chain->updateParameters();
            chain->process (buffer);

            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    output[(size_t) c][(size_t) (start + i)] = buffer.getSample (c, i);
        }

        return output;
    }

    // A unit impulse at sample 0 on the left, and on the right too unless leftOnly is set; the
    // ping-pong test uses leftOnly to see which side each echo lands on.
    static Channels impulse (int channels, int length, bool leftOnly = false)
    {
        Channels in ((size_t) channels, std::vector<float> ((size_t) length, 0.0f));
        in[0][0] = 1.0f;
        if (channels > 1 && ! leftOnly)
            in[1][0] = 1.0f;
        return in;
    }

    FxParameterHost host;
    std::unique_ptr<MasterFxChain> chain = std::make_unique<MasterFxChain>();
};

// Sum of squares over [from, to), with the range clipped to the vector, so a window centred near
// either end needs no bounds checks by the caller.
double energy (const std::vector<float>& samples, int from, int to)
{
    double sum = 0.0;
    for (int i = std::max (from, 0); i < std::min (to, (int) samples.size()); ++i)
        sum += (double) samples[(size_t) i] * samples[(size_t) i];
    return sum;
}
} // namespace

// Bound to the host, every pointer is found. Unbound, all are null and the chain processes with
// its built-in fallback values.
TEST_F (MasterFxChainTest, BindsTheTwentyTwoParametersAndFallsBackWithoutThem)
{
    for (int i = 0; i < MasterFxChain::numParameters; ++i)
        EXPECT_NE (chain->getParameterPointer (i), nullptr) << MasterFxChain::parameterIds[(size_t) i];

    // Unbound, the chain runs its fallbacks: -6 dB output gain, limiter on, every effect off.
    auto unbound = std::make_unique<MasterFxChain>();
    for (int i = 0; i < MasterFxChain::numParameters; ++i)
        EXPECT_EQ (unbound->getParameterPointer (i), nullptr);

    unbound->prepare (48000.0);
    unbound->updateParameters();
    unbound->reset();

    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, 0.5f * (float) std::sin (0.2 * i));
        buffer.setSample (1, i, 0.1f);
    }
    unbound->process (buffer);

    for (int i = 0; i < 64; ++i)
    {
        // 0.50118723 is the -6 dB fallback gain as a linear factor; the limiter leaves these
        // levels untouched because they stay below its ceiling.
        EXPECT_FLOAT_EQ (buffer.getSample (0, i), 0.5f * (float) std::sin (0.2 * i) * 0.50118723f) << i;
        EXPECT_FLOAT_EQ (buffer.getSample (1, i), 0.1f * 0.50118723f) << i;
    }
    // 0.96605 is the fallback ceiling of -0.3 dB as a linear gain.
    EXPECT_NEAR (unbound->getCeilingGain(), 0.96605, 1.0e-5);
}

// Uses the plugin's real layout, so every id in parameterIds must exist there and its default must
// reproduce the chain's fallbacks.
TEST (MasterFxChain, FindsEveryParameterInTheProductLayout)
{
    FxParameterHost product (createParameterLayout());
    auto chain = std::make_unique<MasterFxChain>();
    chain->bindParameters (product.state);

    for (int i = 0; i < MasterFxChain::numParameters; ++i)
        EXPECT_NE (chain->getParameterPointer (i), nullptr) << MasterFxChain::parameterIds[(size_t) i];

    // Bound to the layout's defaults, the chain matches its own fallbacks: -6 dB, limiter on.
    chain->prepare (44100.0);
    chain->updateParameters();
    chain->reset();
    juce::AudioBuffer<float> buffer (2, 32);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            buffer.setSample (c, i, 0.5f);
    chain->process (buffer);
    // A constant 0.5 at -6 dB is 0.2506, well under the ceiling, so the limiter leaves the last
    // sample exactly at the scaled input.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 31), 0.5f * 0.50118723f);
    EXPECT_NEAR (chain->getCeilingGain(), 0.96605f, 1.0e-5f);
}

// An impulse through a fully wet delay with no feedback should echo at rate × time samples, with
// the time held to 1 ms..1.5 s. For 333.3 ms at 48 kHz that is 15998.4 samples, so 0.6 lands at
// sample 15998 and 0.4 at 15999.
TEST_F (MasterFxChainTest, EchoLandsAtTheDelayTime)
{
    struct Case { double rate; float timeMs; double expectedSamples; };
    const Case cases[] = {
        { 44100.0, 250.0f, 11025.0 },
        { 44100.0, 0.5f, 44.1 },     // held at 1 ms
        { 44100.0, 1500.0f, 66150.0 },
        { 48000.0, 333.3f, 15998.4 },
        { 96000.0, 2000.0f, 144000.0 }, // held at 1.5 s
    };

    for (const auto& c : cases)
    {
        set ("delayEnable", 1.0f);
        set ("delayTimeMs", c.timeMs);
        set ("delayFeedback", 0.0f);
        set ("delayMix", 1.0f);
        start (c.rate);

        // 100 samples of slack past the echo keep both interpolation neighbours inside the render.
        const auto out = render (impulse (2, (int) c.expectedSamples + 100));
        const auto whole = (int) std::floor (c.expectedSamples);
        const auto fraction = (float) (c.expectedSamples - whole);

        for (const auto& channel : out)
        {
            // Linear interpolation splits a fractional delay over its two neighbours.
            EXPECT_NEAR (channel[(size_t) whole], 1.0f - fraction, 2.0e-3f) << c.timeMs << " ms at " << c.rate;
            EXPECT_NEAR (channel[(size_t) whole + 1], fraction, 2.0e-3f) << c.timeMs << " ms at " << c.rate;
            // Total energy must equal just the two taps, (1 − f)² + f², which shows the dry signal
            // is absent at mix 1 and nothing else leaks out.
            EXPECT_NEAR (energy (channel, 0, (int) channel.size()), std::pow (1.0f - fraction, 2.0f) + fraction * fraction, 1.0e-3);
        }
    }
}

// An impulse on the left only, echoing every 4800 samples (100 ms at 48 kHz) with feedback 0.95.
// With ping-pong the first echo is on the right, the second back on the left and the third on the
// right; without it every echo stays left and the right carries no energy.
TEST_F (MasterFxChainTest, PingPongSendsEachEchoToTheOtherSide)
{
    const int d = 4800;
    set ("delayEnable", 1.0f);
    set ("delayTimeMs", 100.0f);
    set ("delayFeedback", 0.95f);
    set ("delayMix", 1.0f);

    for (const bool pingPong : { false, true })
    {
        set ("delayPingPong", pingPong ? 1.0f : 0.0f);
        start (48000.0);
        const auto out = render (impulse (2, 3 * d + 500, true));

        // Energy in a 400-sample window centred on the expected echo.
        auto around = [&] (int channel, int centre) { return energy (out[(size_t) channel], centre - 200, centre + 200); };

        if (pingPong)
        {
            EXPECT_GT (around (1, d), 0.5);
            EXPECT_LT (around (0, d), 1.0e-12);
            EXPECT_GT (around (0, 2 * d), 1.0e-3);
            EXPECT_LT (around (1, 2 * d), 1.0e-12);
            EXPECT_GT (around (1, 3 * d), 1.0e-5);
        }
        else
        {
            EXPECT_GT (around (0, d), 0.5);
            EXPECT_GT (around (0, 2 * d), 1.0e-3);
            EXPECT_LT (energy (out[1], 0, (int) out[1].size()), 1.0e-12);
        }
    }
}

// The delay time glides toward its target with a 30 ms time constant, but reset snaps it there.
// Going from 4800 to 14400 samples, after 1440 samples (30 ms) it should be 14400 − 9600·e⁻¹,
// about 10868.
TEST_F (MasterFxChainTest, DelayTimeGlidesButJumpsAfterReset)
{
    set ("delayEnable", 1.0f);
    set ("delayTimeMs", 100.0f);
    start (48000.0);
    EXPECT_FLOAT_EQ (chain->getCurrentDelay(), 4800.0f);

    set ("delayTimeMs", 300.0f);
    render (Channels (2, std::vector<float> (1440, 0.0f)), 64); // 30 ms: one time constant
    const auto expected = 14400.0 - 9600.0 * std::exp (-1.0);
    EXPECT_NEAR (chain->getCurrentDelay(), expected, 0.002 * 9600.0);

    chain->reset();
    EXPECT_FLOAT_EQ (chain->getCurrentDelay(), 14400.0f);
}

// The delay runs its two channels in the lanes of one register; each must stay to the bit what
// the filtered, saturated feedback loop makes one channel at a time with the scalar fastTanh.
TEST_F (MasterFxChainTest, DelayLanesMatchTheScalarLoop)
{
    // Blocks of odd length leave single samples between the two-sample steps; halfway the delay
    // time moves and glides; ping-pong crosses the lines.
    struct Case { int blockSize; bool pingPong; float secondTimeMs; };
    // Block sizes 77 and 33 are odd, so runs leave single samples beside two-sample steps; the
    // second delay times differ from 7.3 ms where the glide must be exercised.
    const Case cases[] = { { 512, false, 7.3f }, { 77, false, 11.0f }, { 64, true, 7.3f }, { 33, true, 4.1f } };

    for (const auto& c : cases)
    {
        set ("delayEnable", 1.0f);
        set ("delayPingPong", c.pingPong ? 1.0f : 0.0f);
        set ("delayTimeMs", 7.3f);
        set ("delayFeedback", 0.9f);
        set ("delayTone", 3000.0f);
        set ("delayMix", 0.7f);
        const double rate = 48000.0;
        start (rate);

        // A fixed seed makes any mismatch repeatable. Only the first 2000 samples carry noise, up
        // to ±1.5 on the left to push the tanh, so the rest is the loop recirculating.
        std::mt19937 rng (12);
        std::uniform_real_distribution<float> noise (-1.5f, 1.5f);
        const int length = 24000, half = 12000;
        Channels in (2, std::vector<float> ((size_t) length, 0.0f));
        for (int i = 0; i < 2000; ++i)
        {
            in[0][(size_t) i] = noise (rng);
            in[1][(size_t) i] = 0.3f * noise (rng);
        }
        // Read after start, when the target is 7.3 ms; secondDelay is read after both halves, once
        // the second setting has been taken over.
        const auto firstDelay = chain->getTargetDelay();
        Channels out (2);
        // The render is split into two halves so that the delay time can change at sample 12000;
        // render keeps the chain's state between the two calls.
        for (const auto part : { 0, 1 })
        {
            if (part == 1)
                set ("delayTimeMs", c.secondTimeMs);
            Channels piece (2);
            for (size_t ch = 0; ch < 2; ++ch)
                piece[ch].assign (in[ch].begin() + part * half, in[ch].begin() + (part + 1) * half);
            const auto rendered = render (piece, c.blockSize);
            for (size_t ch = 0; ch < 2; ++ch)
                out[ch].insert (out[ch].end(), rendered[ch].begin(), rendered[ch].end());
        }

        // The model's rings take the chain's own ring size, and the mask indexing relies on that
        // size being a power of two.
        const auto size = chain->getDelayRingSize();
        const auto mask = size - 1;
        const auto secondDelay = chain->getTargetDelay();
        // The coefficients the model assumes: the tone low-pass at 3000 Hz, 1 − e^(−2π·3000/rate);
        // a DC blocker pole at 120 Hz, e^(−2π·120/rate); and the 30 ms glide, 1 −
        // e^(−1/(0.03·rate)).
        const auto tone = (float) (1.0 - std::exp (-6.283185307179586 * 3000.0 / rate));
        const auto dc = (float) std::exp (-6.283185307179586 * 120.0 / rate);
        const auto glide = (float) (1.0 - std::exp (-1.0 / (0.03 * rate)));
        int mismatches = 0;

        std::vector<float> rings[2] { std::vector<float> ((size_t) size, 0.0f), std::vector<float> ((size_t) size, 0.0f) };
        float lowPass[2] {}, dcIn[2] {}, dcOut[2] {};
        auto delay = firstDelay;
        // Scalar reference for each sample: glide the delay (second half only, since start already
        // set the first target), read the ring with linear interpolation at write position minus
        // delay, low-pass, DC-block, then write the input plus 0.9·fastTanh of the filtered tap.
        // The output is the dry/wet mix at 0.7.
        for (int i = 0; i < length; ++i)
        {
            if (i >= half)
                delay += (secondDelay - delay) * glide;

            float written[2];
            for (size_t ch = 0; ch < 2; ++ch)
            {
                const auto& ring = rings[ch];
                // A negative p wraps through the mask: with i = 10 and delay 350.4, p is −340.4,
                // floor gives −341, and −341 & mask indexes the ring near its end.
                const auto p = (float) (i & mask) - delay;
                const auto fi = std::floor (p);
                const auto j = (std::int32_t) fi & mask;
                const auto h = ring[(size_t) j] + (ring[(size_t) ((j + 1) & mask)] - ring[(size_t) j]) * (p - fi);
                lowPass[ch] += (h - lowPass[ch]) * tone;
                const auto y = dc * (lowPass[ch] - dcIn[ch] + dcOut[ch]);
                dcIn[ch] = lowPass[ch];
                dcOut[ch] = y;
                const auto x = in[ch][(size_t) i];
                written[ch] = 0.9f * lantern::dsp::fastTanh (y) + x;
                // Written as x + (h − x)·0.7 because the comparison is to the bit, and an
                // algebraically equal form such as 0.3·x + 0.7·h can round differently.
                const auto expected = x + (h - x) * 0.7f;
                mismatches += std::memcmp (&expected, &out[ch][(size_t) i], sizeof (float)) != 0;
            }
            // Writes come after both sides are read, so ping-pong's crossing uses this sample's
            // values from both sides; with pingPong the left ring receives the right side's
            // feedback.
            for (size_t ch = 0; ch < 2; ++ch)
                rings[ch][(size_t) (i & mask)] = written[c.pingPong ? 1 - ch : ch];
        }

        EXPECT_EQ (mismatches, 0) << "blocks of " << c.blockSize << (c.pingPong ? ", ping-pong" : "");
        EXPECT_GT (energy (out[0], 6000, 8000), 1.0e-2); // the echoes, long after the input
    }
}

// After echoes are stored, disabling the delay must pass the input exactly, and re-enabling must
// bring the stored echoes back, so switching it off does not clear a line that still rings.
TEST_F (MasterFxChainTest, DisabledDelayPassesDryWhileItsEchoesRecirculate)
{
    set ("delayEnable", 1.0f);
    set ("delayTimeMs", 50.0f);
    set ("delayFeedback", 0.95f);
    set ("delayMix", 0.5f);
    start (48000.0);
    render (impulse (2, 256));

    set ("delayEnable", 0.0f);
    Channels dry (2, std::vector<float> (4800));
    for (int i = 0; i < 4800; ++i)
        dry[0][(size_t) i] = dry[1][(size_t) i] = 0.2f * (float) std::sin (0.03 * i);
    // Exact equality: with the delay off, every other effect off and 0 dB gain, each sample comes
    // out unchanged.
    EXPECT_EQ (render (dry), dry);

    // Re-enabled before they decay, the stored echoes are heard again.
    set ("delayEnable", 1.0f);
    const auto out = render (Channels (2, std::vector<float> (4800, 0.0f)));
    EXPECT_GT (energy (out[0], 0, 4800), 1.0e-4);
}

// Fully wet crushing with a hold rate above the sample rate, so each sample is quantised on its
// own. The step is 2^−(bits−1): at 4 bits that is 0.125, so 0.3 becomes 0.25; at 16 bits 0.3·32768
// = 9830.4 rounds to 9830.
TEST_F (MasterFxChainTest, CrusherQuantisesToItsSteps)
{
    struct Case { float bits, input, expected; };
    const Case cases[] = {
        { 4.0f, 0.3f, 0.25f },       // 8 levels per polarity, step 0.125
        { 4.0f, 0.0625f, 0.125f },   // halves round away from zero
        { 4.0f, -0.0625f, -0.125f },
        { 4.0f, 1.7f, 1.0f },        // clamped to full scale
        { 2.0f, 0.3f, 0.25f },       // held at 4 bits
        { 16.0f, 0.3f, 9830.0f / 32768.0f },
        { 4.5f, 0.3f, 3.0f / std::pow (2.0f, 3.5f) }, // fractional depth, fractional step count
    };

    set ("crushEnable", 1.0f);
    set ("crushMix", 1.0f);
    set ("crushRateHz", 96000.0f); // a fresh hold every sample

    for (const auto& c : cases)
    {
        set ("crushBits", c.bits);
        start (48000.0);
        // A constant input; every sample of both channels must come out at the expected step.
        const auto out = render (Channels (2, std::vector<float> (16, c.input)));
        for (const auto& channel : out)
            for (const auto y : channel)
                ASSERT_FLOAT_EQ (y, c.expected) << c.bits << " bits, input " << c.input;
    }
}

namespace
{
// Half away from zero, the sign of a zero kept, as the C library's round defines it. Spelled out
// from the hardware's ties-to-even rounding, because MinGW's roundf and round send the float just
// below one half to 1.
float roundHalfAwayFromZero (float x)
{
    // nearbyint rounds ties to even in the default rounding mode, and only an exact half differs
    // from half-away. Such a value is moved outward by adding ±0.5, which stays exact because
    // halves only exist below 2^23.
    const auto even = std::nearbyint (x);
    return std::abs (x - even) == 0.5f ? x + std::copysign (0.5f, x) : even;
}
} // namespace

// The crusher rounds without the library, half away from zero on every platform.
TEST (BitCrusher, RoundsHalfAwayFromZero)
{
    // Zeros of both signs, the float just below one half, halves and near-halves, values at and
    // past 2^23 where every float is an integer, huge values, both infinities, and the smallest
    // subnormal and normal.
    const float cases[] = { 0.0f, -0.0f, 0.4f, -0.4f, 0.5f, -0.5f, 0.49999997f, -0.49999997f, 1.5f, -1.5f, 2.5f, -2.5f,
                            1023.5f, -1023.5f, 32767.49f, 4194303.5f, -4194303.5f, 8388607.0f, 8388608.0f, -8388609.0f,
                            1.0e20f, -3.0e38f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min() };

    // Four lanes at once must give the same bits in every lane.
    const auto inLanes = [] (float x)
    {
        // The test value sits in lanes 1 and 3 beside unrelated values, so a lane leaking into its
        // neighbour shows up.
        alignas (16) float lanes[4];
        lantern::dsp::BitCrusher::roundHalfAway (lantern::dsp::Float4 (0.25f, x, -7.5f, x)).store (lanes);
        return std::array<float, 2> { lanes[1], lanes[3] };
    };

    for (const auto x : cases)
    {
        const auto expected = roundHalfAwayFromZero (x), actual = lantern::dsp::BitCrusher::roundHalfAway (x);
        EXPECT_EQ (std::memcmp (&expected, &actual, sizeof (float)), 0) << x << ": " << expected << " vs " << actual;
        for (const auto lane : inLanes (x))
            EXPECT_EQ (std::memcmp (&expected, &lane, sizeof (float)), 0) << x << ": " << expected << " vs " << lane << " in lanes";
    }

    // 100000 random values across ±40000, each compared to the bit in both the scalar form and
    // lane 1.
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> wide (-40000.0f, 40000.0f);
    for (int i = 0; i < 100000; ++i)
    {
        const auto x = wide (rng);
        const auto expected = roundHalfAwayFromZero (x), actual = lantern::dsp::BitCrusher::roundHalfAway (x);
        ASSERT_EQ (std::memcmp (&expected, &actual, sizeof (float)), 0) << x;
        ASSERT_EQ (std::memcmp (&expected, &inLanes (x)[0], sizeof (float)), 0) << x << " in lanes";
    }

    // NaN must stay NaN in both the scalar and the four-lane form.
    EXPECT_TRUE (std::isnan (lantern::dsp::BitCrusher::roundHalfAway (notANumber)));
    EXPECT_TRUE (std::isnan (inLanes (notANumber)[0]));
}

// The chain runs the crusher over runs of samples; every case must give what the per-sample call
// gives, held values, dither draws and jitter included.
TEST (BitCrusher, RunsMatchTheSampleBySampleCallToTheBit)
{
    // With extremes, now and then a value the rounding hands through (huge, infinite, NaN) or a -0.
    struct Case { float bits, rateHz, jitter; bool dither; float mix; int runLength; bool extremes = false; };
    // Run lengths from 1 to 512 and hold rates below, at and above the 48 kHz sample rate, so
    // holds span runs and runs end partway through a hold.
    const Case cases[] = {
        { 10.0f, 11025.0f, 0.3f, true, 1.0f, 256 }, { 10.0f, 22050.0f, 0.0f, false, 0.5f, 7 },
        { 7.5f, 3000.0f, 1.0f, true, 0.8f, 100 }, { 4.0f, 48000.0f, 0.0f, true, 1.0f, 65 },
        { 16.0f, 96000.0f, 0.5f, false, 0.3f, 1 }, { 12.0f, 8000.0f, 0.0f, false, 1.0f, 130 },
        { 16.0f, 30000.0f, 0.2f, true, 0.7f, 61, true }, { 5.0f, 22050.0f, 0.0f, false, 1.0f, 512, true },
    };

    for (const auto& c : cases)
    {
        lantern::dsp::BitCrusher single;
        single.crushSampleRate = 48000.0;
        single.crushEnabled = true;
        single.crushDither = c.dither;
        single.crushRateHz = c.rateHz;
        single.crushJitter = c.jitter;
        single.crushMix = c.mix;
        single.setBits (c.bits);
        // A copy with the same settings and state, so the two must move in step: single handles
        // one sample per call, runs a whole run per call.
        auto runs = single;

        int mismatches = 0;
        for (int start = 0; start < 4800; start += c.runLength)
        {
            std::vector<float> left ((size_t) c.runLength), right ((size_t) c.runLength);
            for (int i = 0; i < c.runLength; ++i)
            {
                // Past full scale now and then, so that the clamp bites.
                left[(size_t) i] = 1.3f * (float) std::sin (0.011 * (start + i));
                right[(size_t) i] = -0.4f * (float) std::sin (0.007 * (start + i) + 0.5);
                const float extremes[] { 3.0e5f, -1.0e9f, std::numeric_limits<float>::infinity(), notANumber, -0.0f };
                // Every 37th sample gets an extreme value, alternating sides by parity and cycling
                // through the five values.
                if (c.extremes && (start + i) % 37 == 5)
                    ((start + i) % 2 == 0 ? left : right)[(size_t) i] = extremes[(size_t) ((start + i) / 37) % std::size (extremes)];
            }

            auto expectedLeft = left, expectedRight = right;
            for (size_t i = 0; i < left.size(); ++i)
                single.process (&expectedLeft[i], &expectedRight[i], 1);
            runs.process (left.data(), right.data(), c.runLength);

            for (size_t i = 0; i < left.size(); ++i)
                mismatches += std::memcmp (&left[i], &expectedLeft[i], sizeof (float)) != 0
                              || std::memcmp (&right[i], &expectedRight[i], sizeof (float)) != 0;
        }

        EXPECT_EQ (mismatches, 0) << c.bits << " bits at " << c.rateHz << " Hz, jitter " << c.jitter << ", runs of " << c.runLength;
    }
}

// At a 22050 Hz hold rate and a 44100 Hz sample rate each held value lasts two samples; blocks of
// 17 check that a hold carries across block edges. At 16 bits the step is 1/32768.
TEST_F (MasterFxChainTest, CrusherHoldsEachSampleForTwoAtHalfTheRate)
{
    set ("crushEnable", 1.0f);
    set ("crushMix", 1.0f);
    set ("crushBits", 16.0f);
    set ("crushRateHz", 22050.0f);
    start (44100.0);

    Channels in (2, std::vector<float> (64));
    for (int i = 0; i < 64; ++i)
        in[0][(size_t) i] = in[1][(size_t) i] = 0.0101f * (float) (i + 1);
    const auto out = render (in, 17);

    const auto step = 1.0f / 32768.0f;
    auto quantised = [&] (float x) { return std::round (x / step) * step; };

    EXPECT_FLOAT_EQ (out[0][0], quantised (in[0][0]));
    // Sample 0 stands alone, then the pairs (1,2), (3,4) and so on each hold the quantised value
    // of their odd-indexed sample.
    for (size_t i = 1; i + 1 < 64; i += 2)
    {
        EXPECT_FLOAT_EQ (out[0][i], quantised (in[0][i])) << i;
        EXPECT_FLOAT_EQ (out[0][i + 1], out[0][i]) << i;
    }
}

// With triangular dither and full jitter at 4 bits, 0.3 lies between the steps 0.25 and 0.375, and
// over one second the mean of the output must stay within 0.01 of the input.
TEST_F (MasterFxChainTest, DitheredCrusherStaysCentredOnTheInput)
{
    set ("crushEnable", 1.0f);
    set ("crushMix", 1.0f);
    set ("crushBits", 4.0f);
    set ("crushRateHz", 96000.0f);
    set ("crushDither", 1.0f);
    set ("crushJitter", 1.0f);
    start (48000.0);

    const auto out = render (Channels (2, std::vector<float> (48000, 0.3f)));
    double sum = 0.0;
    for (const auto y : out[0])
    {
        // Triangular dither of half a step on both sides, high-passed: at most one step away.
        ASSERT_TRUE (y == 0.25f || y == 0.375f || y == 0.125f || y == 0.5f) << y;
        sum += y;
    }
    EXPECT_NEAR (sum / 48000.0, 0.3, 0.01);

    // The crusher's noise restarts from its seed whenever it is switched on: renders repeat.
    set ("crushEnable", 0.0f);
    // Ten samples with the crusher off, so that the next render begins from a fresh switch-on.
    render (Channels (2, std::vector<float> (10, 0.0f)));
    set ("crushEnable", 1.0f);
    // Identical to the first render, sample for sample.
    EXPECT_EQ (render (Channels (2, std::vector<float> (48000, 0.3f))), out);
}

// Gains from −6 to +6 dB, plus −60 dB. At −95 dB the output must come out as exact silence, so the
// factor there is 0.
TEST_F (MasterFxChainTest, OutputGainScalesInDecibels)
{
    struct Case { float db, factor; };
    const Case cases[] = {
        { -6.0f, 0.50118723f }, { 0.0f, 1.0f }, { 6.0f, 1.9952623f }, { -60.0f, 0.001f }, { -95.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        set ("outputGain", c.db);
        start (48000.0);
        Channels in (2, std::vector<float> (100));
        for (int i = 0; i < 100; ++i)
            in[0][(size_t) i] = in[1][(size_t) i] = 0.4f * (float) std::sin (0.1 * i);
        const auto out = render (in);
        for (size_t i = 0; i < 100; ++i)
            ASSERT_NEAR (out[1][i], in[1][i] * c.factor, 1.0e-6f) << c.db << " dB";
    }
}

TEST_F (MasterFxChainTest, LimiterHoldsTheCeilingAndRecovers)
{
    struct Case { float ceilingDb; float expectedCeiling; };
    const Case cases[] = {
        { -0.3f, 0.96605f }, { -6.0f, 0.501187f }, { -12.0f, 0.251189f },
        { -20.0f, 0.251189f }, { 3.0f, 1.0f }, { notANumber, 0.96605f },
    };

    set ("limiterEnable", 1.0f);
    set ("outputGain", -6.0f);

    for (const auto& c : cases)
    {
        set ("limiterCeilingDb", c.ceilingDb);
        start (44100.0);
        EXPECT_NEAR (chain->getCeilingGain(), c.expectedCeiling, 1.0e-5f) << c.ceilingDb;

        // A single 2.0 lands on the ceiling, then the gain recovers with the 80 ms coefficient.
        Channels in (2, std::vector<float> (2000, 0.1f));
        in[0][0] = in[1][0] = 2.0f;
        const auto out = render (in);
        const auto ceiling = chain->getCeilingGain();
        const auto coefficient = 1.0 - std::exp (-1.0 / (44100.0 * 0.08));
        EXPECT_FLOAT_EQ (out[0][0], ceiling);

        // Model of the gain from the first sample on; the later inputs of 0.1 become 0.05, below
        // every ceiling, so the gain only recovers.
        double gain = ceiling / (2.0f * 0.50118723f);
        for (size_t i = 1; i < 2000; ++i)
        {
            gain += (1.0 - gain) * coefficient;
            ASSERT_NEAR (out[0][i], 0.1f * 0.50118723f * gain, 1.0e-5) << i;
        }
    }

    // Loud noise after -6 dB never leaves the default ceiling.
    set ("limiterCeilingDb", -0.3f);
    start (44100.0);
    // Noise up to ±10 becomes up to ±5 after −6 dB, and every output sample must stay at or below
    // the ceiling.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-10.0f, 10.0f);
    Channels in (2, std::vector<float> (20000));
    for (auto& channel : in)
        for (auto& x : channel)
            x = noise (rng);
    for (const auto& channel : render (in))
        for (const auto y : channel)
            ASSERT_LE (std::abs (y), chain->getCeilingGain());
    EXPECT_NEAR (chain->getCeilingGain(), 0.96605f, 1.0e-5f);
}

// One chain through a run of settings and rates: each coefficient must follow the last change.
TEST_F (MasterFxChainTest, LimiterReleaseFollowsItsSettingAndTheRate)
{
    // The release coefficient is 1 − e^(−1/(rate·ms/1000)); 1e6 ms is held at 500 ms and NaN falls
    // back to 80 ms.
    struct Case { double rate; float ms, expectedMs; };
    const Case cases[] = {
        { 44100.0, 80.0f, 80.0f }, { 44100.0, 10.0f, 10.0f }, { 48000.0, 10.0f, 10.0f },
        { 48000.0, 500.0f, 500.0f }, { 48000.0, 1.0e6f, 500.0f }, { 96000.0, notANumber, 80.0f },
    };

    for (const auto& c : cases)
    {
        set ("limiterReleaseMs", c.ms);
        // Only a change of rate re-prepares the chain; otherwise updateParameters alone must
        // recompute the coefficient from the new setting.
        if (chain->getSampleRate() != c.rate)
            chain->prepare (c.rate);
        chain->updateParameters();
        const auto expected = 1.0 - std::exp (-1.0 / (c.rate * c.expectedMs * 0.001));
        EXPECT_NEAR (chain->getReleaseCoefficient(), expected, expected * 1.0e-6) << c.ms << " ms at " << c.rate;
    }
}

// NaN and ±infinity follow an impulse into a delay and reverb with long feedback. Any non-finite
// sample entering the lines would keep coming back, so every output must be finite while the
// impulse's tail still sounds.
TEST_F (MasterFxChainTest, NonFiniteInputIsSilenceAndNeverPoisonsTheLines)
{
    for (const bool limiter : { true, false })
    {
        set ("limiterEnable", limiter ? 1.0f : 0.0f);
        set ("delayEnable", 1.0f);
        set ("delayFeedback", 0.9f);
        set ("delayTimeMs", 20.0f);
        set ("reverbEnable", 1.0f);
        set ("reverbDecay", 0.95f);
        start (48000.0);

        Channels in (2, std::vector<float> (48000, 0.0f));
        in[0][0] = in[1][0] = 0.5f;
        in[0][10] = notANumber;
        in[1][11] = std::numeric_limits<float>::infinity();
        in[0][12] = -std::numeric_limits<float>::infinity();
        const auto out = render (in);

        for (const auto& channel : out)
            for (const auto y : channel)
                ASSERT_TRUE (std::isfinite (y)) << "limiter " << limiter;

        // The impulse's echoes and reverb still sound a second later.
        EXPECT_GT (energy (out[0], 24000, 48000), 1.0e-6) << "limiter " << limiter;
    }

    // With everything else off a non-finite sample comes out as 0, limiter or not.
    set ("delayEnable", 0.0f);
    set ("reverbEnable", 0.0f);
    for (const bool limiter : { true, false })
    {
        set ("limiterEnable", limiter ? 1.0f : 0.0f);
        start (48000.0);
        Channels in (2, std::vector<float> (6, notANumber));
        // One finite sample among non-finite ones passes unchanged, and each of the others comes
        // out as exactly 0.
        in[1] = { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), notANumber,
                  std::numeric_limits<float>::infinity(), 0.5f, notANumber };
        const auto out = render (in);
        for (const auto& channel : out)
            for (size_t i = 0; i < channel.size(); ++i)
                EXPECT_EQ (channel[i], &channel == &out[1] && i == 4 ? 0.5f : 0.0f) << "limiter " << limiter;
    }
}

// Compares a one-channel render with a stereo render of the same signal on both sides. Where the
// sides come out equal (within one float epsilon relative, or below the smallest normal apart) the
// mono output must be that side; otherwise it must be their sum times 0.70710683, the square root
// of one half.
TEST_F (MasterFxChainTest, MonoBufferKeepsEqualSidesAndFoldsDifferentOnes)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> signal (9600);
    for (auto& x : signal)
        x = noise (rng);

    // Ping-pong of two equal sides writes equal rings, so only the reverb makes them differ.
    struct Case { const char* name; bool reverb, pingPong, sidesDiffer; };
    const Case cases[] = { { "dry", false, false, false }, { "reverb", true, false, true }, { "ping-pong", false, true, false } };

    for (const auto& c : cases)
    {
        set ("reverbEnable", c.reverb ? 1.0f : 0.0f);
        set ("reverbMix", 0.5f);
        set ("delayEnable", c.pingPong ? 1.0f : 0.0f);
        set ("delayPingPong", c.pingPong ? 1.0f : 0.0f);
        set ("delayTimeMs", 30.0f);
        set ("outputGain", -3.0f);

        start (48000.0);
        // start runs before each render, so the mono run begins from the same state as the stereo
        // one.
        const auto stereo = render (Channels { signal, signal });
        start (48000.0);
        const auto mono = render (Channels { signal });

        int folded = 0;
        for (size_t i = 0; i < signal.size(); ++i)
        {
            const auto l = stereo[0][i], r = stereo[1][i];
            const bool equal = std::abs (l - r) <= std::numeric_limits<float>::min()
                            || std::abs (l - r) <= std::numeric_limits<float>::epsilon() * std::max (std::abs (l), std::abs (r));
            const auto expected = equal ? l : (l + r) * 0.70710683f;
            folded += equal ? 0 : 1;
            ASSERT_EQ (mono[0][i], expected) << c.name << " sample " << i;
        }

        if (c.sidesDiffer)
        {
            // The reverb must make the sides differ on more than 1000 of the 9600 samples.
            EXPECT_GT (folded, 1000) << c.name;
        }
        else
        {
            EXPECT_EQ (folded, 0);
        }
    }
}

// Every effect at an extreme, noise at ±4 with a NaN in the first block, and the delay time
// changing every block, across three rates, four block sizes, mono and stereo. Each update and
// process must allocate nothing, and every sample must stay finite and within the −12 dB ceiling
// of 0.2512.
TEST_F (MasterFxChainTest, EverythingOnStaysFiniteAtEveryRateAndBlockSizeWithoutAllocating)
{
    const std::map<std::string, float> busy {
        { "delayEnable", 1.0f }, { "delayPingPong", 1.0f }, { "delayTimeMs", 7.0f }, { "delayFeedback", 0.95f },
        { "delayTone", 20000.0f }, { "delayMix", 1.0f }, { "reverbEnable", 1.0f }, { "reverbPredelayMs", 200.0f },
        { "reverbBandwidth", 1.0f }, { "reverbDecay", 0.95f }, { "reverbDamping", 0.0f }, { "reverbMix", 1.0f },
        { "crushEnable", 1.0f }, { "crushBits", 4.0f }, { "crushRateHz", 100.0f }, { "crushJitter", 1.0f },
        { "crushDither", 1.0f }, { "crushMix", 1.0f }, { "outputGain", 6.0f }, { "limiterEnable", 1.0f },
        { "limiterCeilingDb", -12.0f }, { "limiterReleaseMs", 10.0f },
    };
    for (const auto& [id, value] : busy)
        set (id.c_str(), value);

    std::mt19937 rng (9);
    std::uniform_real_distribution<float> noise (-4.0f, 4.0f);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 1, 17, 333, 512 })
        {
            for (const int channels : { 1, 2 })
            {
                start (rate);
                juce::AudioBuffer<float> buffer (channels, blockSize);
                // The fold of two limited sides may reach the ceiling times the square root of 2.
                const auto bound = channels == 1 ? 0.2512f * 1.4143f : 0.2512f;
                bool finite = true;

                for (int done = 0; done < 24000; done += blockSize)
                {
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (c, i, noise (rng));
                    if (done == 0)
                        buffer.setSample (0, 0, notANumber);

                    // The time cycles through 1 to 1500 ms, so the delay always has a new target
                    // to glide toward.
                    set ("delayTimeMs", 1.0f + (float) (done % 1500));
                    // Counts allocations only while updateParameters and process run; filling the
                    // buffer and setting values happen before the guard is made.
                    const lantern::test::AllocationGuard guard;
                    chain->updateParameters();
                    chain->process (buffer);
                    ASSERT_EQ (guard.allocations(), 0u);

                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            finite = finite && std::isfinite (buffer.getSample (c, i))
                                  && std::abs (buffer.getSample (c, i)) <= bound;
                }

                EXPECT_TRUE (finite) << rate << " Hz, blocks of " << blockSize << ", " << channels << " channels";
            }
        }
    }
}

// The chain runs its stages over chunks of the block and skips what is at rest; the host's block
// size must change nothing, to the bit. Settings move between stretches of 4410 samples, which
// every block size below splits alike, through a sound with every effect on, the delay and
// reverb switched off until their tails have died and the delay is cleared, a limiter that bites
// and then recovers, a gain change, and back on.
TEST_F (MasterFxChainTest, BlockSizeChangesNothing)
{
    // Each stretch's settings apply from the previous stretch's end up to until × 4410 samples.
    struct Stretch { int until; std::map<std::string, float> settings; };
    const std::vector<Stretch> stretches {
        { 10, { { "delayEnable", 1.0f }, { "delayPingPong", 1.0f }, { "delayTimeMs", 180.0f }, { "delayFeedback", 0.5f },
                { "reverbEnable", 1.0f }, { "reverbMix", 0.35f }, { "crushEnable", 1.0f }, { "crushBits", 10.0f },
                { "crushJitter", 0.3f }, { "crushDither", 1.0f }, { "outputGain", 6.0f }, { "limiterEnable", 1.0f } } },
        { 20, { { "delayTimeMs", 40.0f }, { "crushJitter", 0.0f }, { "crushBits", 7.5f }, { "outputGain", -6.0f } } },
        { 110, { { "delayEnable", 0.0f }, { "reverbEnable", 0.0f }, { "crushEnable", 0.0f } } },
        { 115, { { "outputGain", -20.0f } } },
        { 130, { { "delayEnable", 1.0f }, { "reverbEnable", 1.0f }, { "outputGain", 0.0f } } },
    };
    const int stretch = 4410;
    // 130 stretches of 4410, or 573300 samples.
    const int length = stretches.back().until * stretch;

    std::mt19937 rng (4);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    Channels input (2, std::vector<float> ((size_t) length, 0.0f));
    for (int i = 0; i < length; ++i)
    {
        // Sound for the first stretches and again at the end, silence between.
        const auto sounding = i < 15 * stretch || i > 120 * stretch;
        input[0][(size_t) i] = sounding ? noise (rng) : 0.0f;
        input[1][(size_t) i] = sounding ? 0.5f * noise (rng) : 0.0f;
    }
    // A NaN early on checks that the non-finite path gives the same bits at every block size.
    input[0][100] = notANumber;

    for (const int channels : { 1, 2 })
    {
        std::vector<Channels> outputs;
        // Shared across block sizes, and turns false if any render finds the delay not idle at
        // stretch 110.
        bool delayCleared = true;
        for (const int blockSize : { 1, 17, 64, 441, 2048 })
        {
            for (const auto& [id, value] : stretches[0].settings)
                set (id.c_str(), value);
            start (44100.0);

            Channels output ((size_t) channels, std::vector<float> ((size_t) length));
            juce::AudioBuffer<float> buffer (channels, blockSize);
            size_t next = 0;

            // Blocks are clipped at each stretch's end, so block sizes that do not divide 4410 end
            // with a short block and every size meets the settings changes at the same samples.
            for (int begin = 0; begin < length; begin += stretch)
            {
                if (begin == 110 * stretch)
                    delayCleared = delayCleared && chain->isDelayIdle();
                // At a stretch's end the next one's settings apply; next never runs past the last
                // entry because the loop ends at the final until.
                if (begin == stretches[next].until * stretch)
                    for (const auto& [id, value] : stretches[++next].settings)
                        set (id.c_str(), value);

                for (int done = 0; done < stretch; done += blockSize)
                {
                    const auto n = std::min (blockSize, stretch - done);
                    buffer.setSize (channels, n, false, false, true);
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < n; ++i)
                            buffer.setSample (c, i, input[(size_t) c][(size_t) (begin + done + i)]);
                    chain->updateParameters();
                    chain->process (buffer);
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < n; ++i)
                            output[(size_t) c][(size_t) (begin + done + i)] = buffer.getSample (c, i);
                }
            }

            outputs.push_back (std::move (output));
        }

        // Each block size's output must match the blocks-of-1 render to the bit.
        for (size_t b = 1; b < outputs.size(); ++b)
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ (std::memcmp (outputs[b][(size_t) c].data(), outputs[0][(size_t) c].data(), sizeof (float) * (size_t) length), 0)
                    << channels << " channels, block size case " << b << ", channel " << c;

        // The stretches did what they are there for: the limiter held the ceiling, and the
        // switched-off delay's line was cleared once its tail had died.
        const auto loudest = std::abs (*std::max_element (outputs[0][0].begin(), outputs[0][0].begin() + 10 * stretch,
                                                          [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        // The limiter bit in the first ten stretches: +6 dB gain lifts the loudest sample above
        // 0.9 but no higher than the −0.3 dB ceiling, or that times √2 when a mono buffer folds
        // two limited sides.
        EXPECT_GT (loudest, 0.9f);
        EXPECT_LE (loudest, 0.96606f * (channels == 1 ? 1.41422f : 1.0f));
        EXPECT_TRUE (delayCleared);
    }
}

// Guards refactors of the whole chain: a short render with every effect on must not move unless
// the sound is meant to change.
TEST_F (MasterFxChainTest, GoldenRenderWithEveryEffectOn)
{
    // Anything not listed keeps SetUp's defaults.
    const std::map<std::string, float> settings {
        { "delayEnable", 1.0f }, { "delayPingPong", 1.0f }, { "delayTimeMs", 3.0f }, { "delayFeedback", 0.7f },
        { "delayMix", 0.4f }, { "reverbEnable", 1.0f }, { "reverbPredelayMs", 1.0f }, { "reverbMix", 0.5f },
        { "crushEnable", 1.0f }, { "crushBits", 8.0f }, { "crushRateHz", 30000.0f }, { "crushJitter", 0.3f },
        { "crushDither", 1.0f }, { "crushMix", 0.7f }, { "outputGain", 3.0f }, { "limiterEnable", 1.0f },
        { "limiterCeilingDb", -1.0f },
    };
    for (const auto& [id, value] : settings)
        set (id.c_str(), value);
    start (48000.0);

    Channels in (2, std::vector<float> (4800));
    for (int i = 0; i < 4800; ++i)
    {
        // The left sounds for 2400 samples and the right for 1200, then both fall silent, so the
        // later samples check the delay and reverb tails.
        in[0][(size_t) i] = 0.8f * (float) std::sin (0.05 * i) * (i < 2400 ? 1.0f : 0.0f);
        in[1][(size_t) i] = 0.5f * (float) std::sin (0.031 * i) * (i < 1200 ? 1.0f : 0.0f);
    }
    // Blocks of 100 divide the 4800 samples evenly.
    const auto out = render (in, 100);

    struct Case { int channel, sample; float expected; };
    // Recorded outputs at samples spread across both channels and their tails, each checked to
    // within 1e-5.
    const Case cases[] = {
        { 0, 0, 0.0f }, { 0, 17, 0.2540780f }, { 0, 150, 0.3349782f }, { 0, 301, 0.1515344f },
        { 0, 999, -0.0756969f }, { 0, 1500, -0.2518173f }, { 0, 2399, 0.1027070f }, { 0, 3000, -0.0463406f },
        { 0, 4799, -0.1210371f }, { 1, 17, 0.1092173f }, { 1, 150, -0.1515511f }, { 1, 301, 0.2766203f },
        { 1, 999, -0.3310255f }, { 1, 1500, -0.2447139f }, { 1, 2399, -0.1420752f }, { 1, 3000, -0.0113409f },
        { 1, 4799, -0.1877223f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (out[(size_t) c.channel][(size_t) c.sample], c.expected, 1.0e-5f) << c.channel << " " << c.sample;
}

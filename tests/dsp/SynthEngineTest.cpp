/*
 * Tests the synth engine through a processor harness. It covers how controller input is scaled and
 * clamped, that releasing with nothing playing stays silent, the oversampler latency at common
 * rates, the output level meter's instant rise and timed fall, and that the scope receives the
 * processed master output.
 */
#include "support/ProcessorHarness.h"

#include <cmath>

using lantern::test::ProcessorHarness;

TEST (SynthEngine, ConvertsControllersIntoVoiceUnits)
{
    ProcessorHarness host;
    auto& engine = host.processor.getEngine();

    struct Case { int wheel; float semitones; };
    // Expected values follow (wheel − 8192) / 4096 with the wheel clamped to 0..16383. For
    // example, 12288 gives 4096 / 4096 = 1 semitone, and −5 clamps to 0 and gives −2.
    const Case bends[] = { { 8192, 0.0f }, { 0, -2.0f }, { -5, -2.0f }, { 16383, 8191.0f / 4096.0f }, { 40000, 8191.0f / 4096.0f }, { 12288, 1.0f } };
    for (const auto& c : bends)
    {
        engine.setPitchBend (c.wheel);
        EXPECT_EQ (engine.getPitchBendSemitones(), c.semitones) << c.wheel;
    }

    // The mod wheel is clamped into 0..1, and aftertouch below 0 is raised to 0.
    engine.setModWheel (1.7f);
    EXPECT_EQ (engine.getModWheel(), 1.0f);
    engine.setAftertouch (-0.2f);
    EXPECT_EQ (engine.getAftertouch(), 0.0f);
    engine.setAftertouch (0.4f);
    EXPECT_EQ (engine.getAftertouch(), 0.4f);
}

TEST (SynthEngine, ReleaseWithEverythingIdleOnlyForgetsTheNote)
{
    ProcessorHarness host;
    auto& engine = host.processor.getEngine();
    engine.releaseAll();
    EXPECT_EQ (engine.getCurrentNote(), -1);
    EXPECT_EQ (host.process (512).getMagnitude (0, 512), 0.0f);
}

TEST (SynthEngine, ReportsTheOversamplerLatencyAtEveryRate)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        ProcessorHarness host (rate, 512);
        // The reported latency is 3 samples at each of the tested rates, for both the engine and
        // the processor.
        EXPECT_EQ (host.processor.getEngine().getLatencySamples(), 3) << rate;
        EXPECT_EQ (host.processor.getLatencySamples(), 3) << rate;
    }
}

TEST (SynthEngine, LevelRisesAtOnceAndFallsTwentyFourDbPerSecond)
{
    ProcessorHarness host;
    auto& engine = host.processor.getEngine();
    constexpr double rate = 48000.0;
    constexpr int n = 480;

    juce::AudioBuffer<float> block (2, n);
    block.clear();
    block.setSample (1, 17, 0.5f);
    const auto loud = engine.processMasterFx (block, rate);
    // The level is that of whatever the master chain left in the buffer.
    const auto expectedLoud = 20.0f * std::log10 (block.getMagnitude (0, n));
    EXPECT_NEAR (loud, expectedLoud, 1.0e-4f);
    EXPECT_EQ (engine.getOutputLevelDb(), loud);

    auto level = loud;
    for (int i = 0; i < 1000 && level > -120.0f; ++i)
    {
        block.clear();
        const auto next = engine.processMasterFx (block, rate);
        // Each silent 480-sample block at 48 kHz lowers the level by 24 × 480 / 48000 = 0.24 dB,
        // and it never goes below the −120 dB floor.
        EXPECT_NEAR (next, std::max (-120.0f, level - 24.0f * n / (float) rate), 1.0e-3f);
        level = next;
    }
    EXPECT_EQ (level, -120.0f);
    block.clear();
    EXPECT_EQ (engine.processMasterFx (block, rate), -120.0f);

    block.setSample (0, 0, 1.0e-9f);
    // A sample of 1e-9 is −180 dB, which is under the floor, so the reading stays at −120.
    EXPECT_EQ (engine.processMasterFx (block, rate), -120.0f);
}

TEST (SynthEngine, LevelFallsOneDbPerBlockWithoutASampleRate)
{
    ProcessorHarness host;
    auto& engine = host.processor.getEngine();
    juce::AudioBuffer<float> block (1, 64);
    block.clear();
    block.setSample (0, 3, 0.25f);
    const auto start = engine.processMasterFx (block, 48000.0);

    block.clear();
    // When the rate is 0, the fall is a fixed 1 dB per block, whatever the block length.
    EXPECT_NEAR (engine.processMasterFx (block, 0.0), start - 1.0f, 1.0e-4f);
    EXPECT_NEAR (engine.processMasterFx (block, 0.0), start - 2.0f, 1.0e-4f);

    juce::AudioBuffer<float> one (1, 1);
    one.clear();
    // A single sample at 48 kHz adds a further 24 / 48000 = 0.0005 dB of fall.
    EXPECT_NEAR (engine.processMasterFx (one, 48000.0), start - 2.0f - 0.0005f, 1.0e-5f);
}

TEST (SynthEngine, ScopeReceivesTheProcessedOutput)
{
    ProcessorHarness host;
    auto& engine = host.processor.getEngine();
    juce::AudioBuffer<float> block (2, 256);
    for (int i = 0; i < 256; ++i)
    {
        block.setSample (0, i, 0.001f * (float) i);
        block.setSample (1, i, 0.001f * (float) i);
    }
    engine.processMasterFx (block, 48000.0);

    std::vector<float> out (1024);
    ASSERT_EQ (host.processor.readScope (out.data(), 1024), 256);
    // The comparison uses the buffer after processMasterFx has run, so the scope must carry the
    // processed mono mix and not the input.
    for (int i = 0; i < 256; ++i)
        EXPECT_FLOAT_EQ (out[(size_t) i], 0.5f * (block.getSample (0, i) + block.getSample (1, i)));
}

#include "dsp/DriveStage.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using lantern::dsp::DriveStage;
using lantern::dsp::numDriveModes;

namespace
{
constexpr double twoX = 88200.0;
constexpr double pi = 3.14159265358979323846;

DriveStage makeStage (int mode, float dB, double rate = twoX)
{
    DriveStage stage;
    stage.prepare (rate);
    stage.setDriveDb (dB);
    stage.requestMode (mode);
    stage.finishCrossfade();
    return stage;
}

float sine (double hz, int n, double rate = twoX, float amplitude = 0.5f)
{
    return amplitude * (float) std::sin (2.0 * pi * hz * n / rate);
}
} // namespace

TEST (DriveStage, EveryShapePassesTheSignalAtZeroDbEvenWhileFading)
{
    for (int mode = 0; mode < numDriveModes; ++mode)
    {
        auto stage = makeStage (mode, 0.0f);
        for (int n = 0; n < 500; ++n)
        {
            const auto x = sine (100.0, n, twoX, 0.9f);
            ASSERT_EQ (stage.process (x), x) << "shape " << mode << " sample " << n;
        }

        // Both sides of the crossfade are the input, so the mix is the input up to rounding.
        stage.requestMode ((mode + 1) % numDriveModes);
        ASSERT_TRUE (stage.isCrossfading());
        for (int n = 500; n < 500 + stage.getFadeLength(); ++n)
        {
            const auto x = sine (100.0, n, twoX, 0.9f);
            ASSERT_NEAR (stage.process (x), x, 1.0e-6f) << "shape " << mode << " fade sample " << n;
        }
    }
}

TEST (DriveStage, DiodeAtTwelveDbClipsThePolaritiesUnequally)
{
    struct Case { float input, expected; };
    const Case cases[] = {
        { 0.0f, -0.00181f },  // the unequal polarities leave a small offset
        { 0.05f, 0.02197f },
        { -0.05f, -0.02221f },
        { 0.5f, 0.42649f },   // exponent clamped: both polarities end where two Newton steps reach
        { -0.5f, -0.42649f },
    };

    auto stage = makeStage (DriveStage::diodeShape, 12.0f);
    for (const auto& c : cases)
        EXPECT_NEAR (stage.process (c.input), c.expected, 1.0e-5f) << "input " << c.input;
}

TEST (DriveStage, DiodeIsBothNewtonStepsInFull)
{
    // The first Newton step leaves out its c·(y - v) term, a zero there, and the sums are ordered
    // for speed; the shape must still be both steps in full within their rounding, for every input
    // from silence to beyond any level and non-finite.
    using lantern::dsp::fastExpInRange;
    const auto fullSteps = [] (float v)
    {
        auto y = v;
        for (int step = 0; step < 2; ++step)
        {
            const auto c = fastExpInRange (std::min (std::max (y * 38.461536f, -30.0f), 30.0f));
            const auto c2 = c * c;
            y = y - ((c2 - 0.7f) * 0.1f + c * (y - v)) / ((c2 + 0.7f) * 3.8461537f + c);
        }
        return y;
    };

    for (const auto dB : { 0.5f, 12.0f, 24.0f })
    {
        auto stage = makeStage (DriveStage::diodeShape, dB);
        const auto halfDrive = 0.5f * std::pow (10.0f, dB / 20.0f);
        const auto scale = 2.0f / std::max (2.0f * halfDrive, 1.0f);
        for (int k = -4000; k <= 4000; ++k)
        {
            const auto x = (float) k * 1.0e-3f * (std::abs (k) > 3000 ? 1.0e3f : 1.0f);
            const auto full = scale * fullSteps (halfDrive * x) * 0.9f;
            ASSERT_NEAR (stage.process (x), full, 5.0e-7f * std::max (1.0f, std::abs (full))) << "input " << x << " at " << dB << " dB";
        }
        for (const auto x : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN() })
            ASSERT_TRUE (std::isnan (stage.process (x)) && std::isnan (fullSteps (halfDrive * x))) << "input " << x;
    }
}

TEST (DriveStage, SteadyInputsSettleOnTheUnsmoothedShape)
{
    // Once two equal inputs have been seen the antiderivative quotient falls back to the plain
    // shape: tanh(a x)/a for soft, 0.7 sin(g x) with g = 6 (a - 1) + 1 for fold.
    const auto a24 = std::pow (10.0, 24.0 / 20.0);
    const auto g24 = (a24 - 1.0) * 6.0 + 1.0;
    ASSERT_NEAR (g24, 90.1, 0.05);

    struct Case { int mode; float dB; float input; double expected; };
    const Case cases[] = {
        { DriveStage::softShape, 24.0f, 0.01f, std::tanh (a24 * 0.01) / a24 },
        { DriveStage::softShape, 24.0f, 0.3f, std::tanh (a24 * 0.3) / a24 },
        { DriveStage::softShape, 24.0f, -0.8f, std::tanh (a24 * -0.8) / a24 },
        { DriveStage::foldShape, 24.0f, 0.01f, 0.7 * std::sin (g24 * 0.01) },
        { DriveStage::foldShape, 24.0f, -0.25f, 0.7 * std::sin (g24 * -0.25) },
    };

    for (const auto& c : cases)
    {
        auto stage = makeStage (c.mode, c.dB);
        stage.process (c.input);
        EXPECT_NEAR (stage.process (c.input), c.expected, 2.0e-5) << "shape " << c.mode << " input " << c.input;
    }
}

TEST (DriveStage, AntiderivativeShapesAliasLessThanTheirPlainCurves)
{
    // A 7 kHz sine at 24 dB through soft and fold: the images folded back below 7 kHz (odd
    // harmonics beyond Nyquist) carry less energy with the antiderivative smoothing than with the
    // plain curve evaluated per sample.
    constexpr double rate = 44100.0;
    constexpr double hz = 7000.0;
    constexpr int length = 8820;

    const auto aliasEnergy = [&] (auto&& shape)
    {
        // Energy between 100 Hz and 6 kHz, where a 7 kHz input has no harmonics of its own.
        std::vector<float> y (length);
        for (int n = 0; n < length; ++n)
            y[(size_t) n] = shape (sine (hz, n, rate, 0.8f));

        auto energy = 0.0;
        for (double f = 100.0; f < 6000.0; f += 50.0)
        {
            double re = 0.0, im = 0.0;
            for (int n = 0; n < length; ++n)
            {
                re += y[(size_t) n] * std::cos (2.0 * pi * f * n / rate);
                im += y[(size_t) n] * std::sin (2.0 * pi * f * n / rate);
            }
            energy += re * re + im * im;
        }
        return energy;
    };

    for (int mode : { DriveStage::softShape, DriveStage::foldShape })
    {
        auto stage = makeStage (mode, 24.0f, rate);
        const auto a = stage.getDrive();
        const auto smoothed = aliasEnergy ([&] (float x) { return stage.process (x); });
        const auto plain = aliasEnergy ([&] (float x)
        {
            return mode == DriveStage::softShape ? std::tanh (a * x) / a
                                                 : 0.7f * std::sin (((a - 1.0f) * 6.0f + 1.0f) * x);
        });

        EXPECT_LT (smoothed, plain * 0.5) << "shape " << mode;
    }
}

TEST (DriveStage, DriveSetterClampsAndIgnoresTinyMoves)
{
    DriveStage stage;
    stage.prepare (twoX);

    struct Case { float request, expectedDb; };
    const Case cases[] = {
        { 30.0f, 24.0f },
        { 12.0f, 12.0f },
        { 12.0005f, 12.0f },      // below the 0.001 dB threshold
        { 12.002f, 12.002f },
        { -6.0f, 0.0f },
        { std::nanf (""), 0.0f }, // ignored
    };

    for (const auto& c : cases)
    {
        stage.setDriveDb (c.request);
        EXPECT_FLOAT_EQ (stage.getDriveDb(), c.expectedDb) << "request " << c.request;
        EXPECT_FLOAT_EQ (stage.getDrive(), std::pow (10.0f, c.expectedDb / 20.0f));
    }
}

TEST (DriveStage, ShapeCrossfadeLastsFiveMillisecondsAtTheStageRate)
{
    struct Case { double rate; int expectedLength; };
    const Case cases[] = {
        { 44100.0, 221 }, { 88200.0, 441 }, { 96000.0, 480 }, { 192000.0, 960 },
        { 0.0, 221 }, { -48000.0, 221 }, // a rate that is not positive counts as 44100 Hz
    };

    for (const auto& c : cases)
    {
        auto stage = makeStage (DriveStage::softShape, 12.0f, c.rate);
        auto diode = makeStage (DriveStage::diodeShape, 12.0f, c.rate);
        ASSERT_EQ (stage.getFadeLength(), c.expectedLength);

        stage.requestMode (DriveStage::diodeShape);

        // The first fade sample is still the old shape; from the fade length on, only the new one.
        int firstPureDiode = -1;
        for (int n = 0; n < 3 * c.expectedLength; ++n)
        {
            const auto rate = c.rate > 0.0 ? c.rate : 44100.0;
            const auto x = sine (110.0, n, rate);
            const auto y = stage.process (x);
            const auto reference = diode.process (x);
            if (y == reference && firstPureDiode < 0 && n > 0)
                firstPureDiode = n;
            if (n >= c.expectedLength)
            {
                ASSERT_EQ (y, reference) << "rate " << c.rate << " sample " << n;
            }
        }

        EXPECT_EQ (firstPureDiode, c.expectedLength) << "rate " << c.rate;
        EXPECT_FALSE (stage.isCrossfading());
    }
}

TEST (DriveStage, OnlyTheLatestRequestWaitsForARunningFade)
{
    // Soft, then diode, fold and soft within 5 ms: the stage fades to diode and then back to soft;
    // fold (far below both for this input) never sounds.
    constexpr float x = 0.3f;
    auto stage = makeStage (DriveStage::softShape, 12.0f);
    stage.process (x);
    const auto softLevel = stage.shape (DriveStage::softShape, x);
    const auto diodeLevel = stage.shape (DriveStage::diodeShape, x);
    ASSERT_LT (stage.shape (DriveStage::foldShape, x), std::min (softLevel, diodeLevel) - 0.2f);

    stage.requestMode (DriveStage::diodeShape);
    stage.requestMode (DriveStage::foldShape);
    stage.requestMode (DriveStage::softShape);
    EXPECT_EQ (stage.getMode(), DriveStage::diodeShape);
    ASSERT_TRUE (stage.hasPendingMode());
    EXPECT_EQ (stage.getPendingMode(), DriveStage::softShape);

    const auto length = stage.getFadeLength();
    for (int n = 0; n < 2 * length; ++n)
    {
        const auto y = stage.process (x);
        ASSERT_GE (y, std::min (softLevel, diodeLevel) - 1.0e-6f) << n;
        ASSERT_LE (y, std::max (softLevel, diodeLevel) + 1.0e-6f) << n;
        if (n == length)
        {
            EXPECT_FLOAT_EQ (y, diodeLevel); // the second fade starts entirely on diode
        }
    }

    EXPECT_EQ (stage.getMode(), DriveStage::softShape);
    EXPECT_FALSE (stage.isCrossfading());
    EXPECT_FLOAT_EQ (stage.process (x), softLevel);

    // Asking for the shape that is fading in drops the waiting request.
    stage.requestMode (DriveStage::foldShape);
    stage.requestMode (DriveStage::diodeShape);
    stage.requestMode (DriveStage::foldShape);
    EXPECT_FALSE (stage.hasPendingMode());
    for (int n = 0; n < 2 * length; ++n)
        stage.process (x);
    EXPECT_EQ (stage.getMode(), DriveStage::foldShape);
    EXPECT_FALSE (stage.isCrossfading());

    // Preparing stops a fade together with the request waiting for it: a later fade to diode
    // must not end in the forgotten fold.
    stage.requestMode (DriveStage::softShape);
    stage.requestMode (DriveStage::foldShape);
    stage.prepare (twoX);
    EXPECT_FALSE (stage.isCrossfading());
    EXPECT_FALSE (stage.hasPendingMode());
    stage.requestMode (DriveStage::diodeShape);
    for (int n = 0; n < 2 * length; ++n)
        stage.process (x);
    EXPECT_EQ (stage.getMode(), DriveStage::diodeShape);
}

TEST (DriveStage, InputStepsReachTheOutputAtTheSlewLimitDuringAFade)
{
    auto stage = makeStage (DriveStage::softShape, 0.0f);
    stage.process (0.0f);
    stage.requestMode (DriveStage::diodeShape);

    const float expected[] = { 0.3f, 0.6f, 0.9f, 1.0f, 1.0f };
    for (auto e : expected)
        EXPECT_NEAR (stage.process (1.0f), e, 1.0e-6f);

    // Outside a fade there is no slew limit.
    auto steady = makeStage (DriveStage::softShape, 0.0f);
    steady.process (0.0f);
    EXPECT_EQ (steady.process (1.0f), 1.0f);
}

TEST (DriveStage, AnUnknownShapePassesTheSignalAndFadesLikeAShape)
{
    auto stage = makeStage (DriveStage::diodeShape, 12.0f);
    stage.requestMode (7);
    for (int n = 0; n < stage.getFadeLength(); ++n)
        stage.process (sine (50.0, n));
    EXPECT_EQ (stage.process (0.25f), 0.25f);

    // Fading back starts from the unchanged signal rather than from silence.
    stage.requestMode (DriveStage::softShape);
    EXPECT_EQ (stage.process (0.25f), 0.25f);
}

TEST (DriveStage, ClearedStateRecoversFromAnyPoison)
{
    struct Case { const char* name; float poison; };
    const Case cases[] = {
        { "NaN", std::nanf ("") },
        { "infinity", INFINITY },
        { "runaway level", 1.0e7f },
    };

    for (const auto& c : cases)
    {
        auto stage = makeStage (DriveStage::softShape, 24.0f);
        stage.process (c.poison);
        stage.clearSignalState();
        for (int n = 0; n < 100; ++n)
            ASSERT_TRUE (std::isfinite (stage.process (sine (440.0, n)))) << c.name;
    }
}

TEST (DriveStage, OutputStaysFiniteUnderExtremeInputsAndRates)
{
    for (double rate : { 22050.0, 44100.0, 88200.0, 192000.0, 0.0, -1.0 })
    {
        for (int mode = 0; mode < numDriveModes; ++mode)
        {
            auto stage = makeStage (mode, 24.0f, rate);
            std::uint32_t seed = 12345u;
            for (int n = 0; n < 4000; ++n)
            {
                seed = seed * 1664525u + 1013904223u;
                const auto noise = ((float) (seed >> 8) / 8388608.0f - 1.0f);
                const auto x = n % 1000 < 500 ? noise * 1000.0f : noise * 1.0e-30f;
                if (n % 300 == 0)
                    stage.requestMode ((mode + n / 300) % numDriveModes);
                const auto y = stage.process (x);
                ASSERT_TRUE (std::isfinite (y)) << "rate " << rate << " shape " << mode << " sample " << n;
                ASSERT_LE (std::abs (y), 1000.0f);
            }
        }
    }
}

TEST (DriveStage, ProcessingAllocatesNothing)
{
    auto stage = makeStage (DriveStage::softShape, 18.0f);
    lantern::test::AllocationGuard guard;
    for (int n = 0; n < 4096; ++n)
    {
        if (n % 512 == 0)
            stage.requestMode ((n / 512) % numDriveModes);
        stage.setDriveDb ((float) (n % 24));
        stage.process (sine (330.0, n));
    }
    stage.clearSignalState();
    EXPECT_EQ (guard.allocations(), 0u);
}

TEST (DriveStage, PlainDiodeLanesGiveWhatProcessGives)
{
    // Callers that keep the plain diode in lanes of their own (the multiband pair, the voice's
    // feedback loop) take each stage's settings into a lane; every lane must be what process()
    // gives for its stage, for inputs from silence to far beyond full scale, and the stage handed
    // the run's last sample must go on into a shape fade as if it had run them itself.
    const float drives[] = { 0.5f, 6.0f, 12.0f, 24.0f };
    const float inputs[] = { 0.0f, -0.0f, 1.0e-6f, -0.05f, 0.05f, 0.5f, -0.5f, 1.0f, -3.0f, 40.0f, -1.0e4f, 1.0e30f };

    for (const auto x : inputs)
    {
        DriveStage lanes[4], alone[4];
        for (int i = 0; i < 4; ++i)
            lanes[i] = alone[i] = makeStage (DriveStage::diodeShape, drives[i]);

        const auto lane = [&] (int i, float (DriveStage::*get)() const noexcept) { return (lanes[i].*get)(); };
        const lantern::dsp::Float4 halfDrives (lane (0, &DriveStage::getHalfDrive), lane (1, &DriveStage::getHalfDrive),
                                               lane (2, &DriveStage::getHalfDrive), lane (3, &DriveStage::getHalfDrive));
        const lantern::dsp::Float4 scales (lane (0, &DriveStage::getDiodeOutputScale), lane (1, &DriveStage::getDiodeOutputScale),
                                           lane (2, &DriveStage::getDiodeOutputScale), lane (3, &DriveStage::getDiodeOutputScale));
        float out[4];
        DriveStage::plainDiode (lantern::dsp::Float4 (x, -x, 0.5f * x, x), halfDrives, scales).store (out);
        const float in[] = { x, -x, 0.5f * x, x };

        for (int i = 0; i < 4; ++i)
        {
            ASSERT_TRUE (lanes[i].runsPlainDiode());
            const auto expected = alone[i].process (in[i]);
            ASSERT_EQ (std::isnan (out[i]), std::isnan (expected)) << "input " << in[i] << " at " << drives[i] << " dB";
            if (! std::isnan (expected))
            {
                ASSERT_EQ (out[i], expected) << "input " << in[i] << " at " << drives[i] << " dB";
            }

            lanes[i].endPlainDiodeRun (in[i], out[i]);
            for (auto* stage : { &lanes[i], &alone[i] })
                stage->requestMode (DriveStage::softShape);
            for (int n = 0; n < 8; ++n)
            {
                const auto next = sine (500.0, n, twoX, 0.9f);
                const auto fromLanes = lanes[i].process (next), fromAlone = alone[i].process (next);
                if (! std::isnan (fromAlone))
                {
                    ASSERT_EQ (fromLanes, fromAlone) << "input " << in[i] << " at " << drives[i] << " dB, fade sample " << n;
                }
            }
        }
    }
}

TEST (DriveStage, LanesAndRunsGiveWhatEachStageGivesAlone)
{
    // Diode stages run four samples at a time in lanes and their leftovers one by one; other shapes
    // and a fading stage take their own way. Every stage must come out as process() on it would,
    // sample by sample, state included.
    struct Case { int mode; float dB; bool fading; };
    const Case rows[][4] = {
        { { DriveStage::diodeShape, 6.0f, false }, { DriveStage::diodeShape, 10.0f, false }, { DriveStage::diodeShape, 24.0f, false }, { DriveStage::diodeShape, 0.0f, false } },
        { { DriveStage::diodeShape, 12.0f, false }, { DriveStage::softShape, 12.0f, false }, { DriveStage::diodeShape, 3.0f, true }, { DriveStage::foldShape, 8.0f, false } },
    };
    const int runLengths[] = { 1, 4, 7, 16, 2, 9 };

    for (const auto& row : rows)
    {
        for (const auto runLength : runLengths)
        {
            std::vector<DriveStage> alone, together;
            for (const auto& c : row)
            {
                alone.push_back (makeStage (c.mode, c.dB));
                if (c.fading)
                    alone.back().requestMode (DriveStage::softShape);
            }
            together = alone;

            for (int n = 0; n < 400; n += runLength)
            {
                float samples[4][16];
                for (int i = 0; i < 4; ++i)
                {
                    for (int k = 0; k < runLength; ++k)
                        samples[i][k] = sine (300.0 + 170.0 * i, n + k, twoX, 1.2f);
                    together[(size_t) i].processRun (samples[i], runLength);
                }

                for (int i = 0; i < 4; ++i)
                    for (int k = 0; k < runLength; ++k)
                        ASSERT_EQ (samples[i][k], alone[(size_t) i].process (sine (300.0 + 170.0 * i, n + k, twoX, 1.2f)))
                            << "stage " << i << " sample " << n + k << " run " << runLength;
            }
        }
    }
}

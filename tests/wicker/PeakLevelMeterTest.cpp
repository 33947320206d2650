/*
 * Exercises PeakLevelMeter's ballistics and painting, driving timerCallback by hand instead of
 * waiting for a timer. setLevelDb only clamps and stores a target. Each tick moves the displayed
 * bar toward that target, rising at once and falling in steps. A peak hold line waits 60 ticks
 * before it falls. Paint tests snapshot the component and compare pixels with theme colour roles.
 */
#include "wicker/theme/Theme.h"
#include "wicker/widgets/PeakLevelMeter.h"

#include <gtest/gtest.h>

namespace
{
using wicker::theme::ColourRole;
using wicker::widgets::PeakLevelMeter;

juce::Colour meterRole (ColourRole r)
{
    return wicker::theme::current().colour (r);
}

// Each call stands for one timer period, so the tests count ticks rather than time.
void tick (PeakLevelMeter& meter, int count)
{
    for (int i = 0; i < count; ++i)
        meter.timerCallback();
}

TEST (PeakLevelMeter, ClampsTheLevelItIsGiven)
{
    struct Case
    {
        float in, stored;
    };

    // Inputs below -120 dB or above 6 dB are clamped to those limits.
    const Case cases[] = { { -200.0f, -120.0f }, { -120.0f, -120.0f }, { -30.0f, -30.0f }, { 6.0f, 6.0f }, { 12.0f, 6.0f } };

    for (const auto& c : cases)
    {
        PeakLevelMeter meter;
        meter.setLevelDb (c.in);
        EXPECT_FLOAT_EQ (meter.getTargetDb(), c.stored) << c.in;
        EXPECT_FLOAT_EQ (meter.getDisplayDb(), -120.0f) << "the bar moves only on a tick";
    }
}

TEST (PeakLevelMeter, RisesAtOnceFallsPerTickAndHoldsThePeakForOneSecond)
{
    PeakLevelMeter meter;
    meter.setLevelDb (0.0f);
    tick (meter, 1);
    EXPECT_FLOAT_EQ (meter.getDisplayDb(), 0.0f);
    EXPECT_FLOAT_EQ (meter.getPeakDb(), 0.0f);
    EXPECT_EQ (meter.getHoldTicks(), 60);

    meter.setLevelDb (-120.0f);

    // After the level drops, the bar falls 0.6 dB per tick, so tick 10 shows -6 dB. The peak stays
    // at 0 dB for 60 ticks and then falls 0.2333 dB per tick, so tick 90 expects about -7 dB.
    for (int n = 1; n <= 100; ++n)
    {
        tick (meter, 1);
        EXPECT_NEAR (meter.getDisplayDb(), -0.6f * (float) n, 1.0e-3f) << n;

        const auto expectedPeak = n <= 60 ? 0.0f : -0.23333333f * (float) (n - 60);
        EXPECT_NEAR (meter.getPeakDb(), expectedPeak, 1.0e-3f) << n;
    }

    EXPECT_LE (meter.getDisplayDb(), PeakLevelMeter::minDb + 1.0e-3f) << "empty after 100 ticks";
}

TEST (PeakLevelMeter, FallingHoldLineStopsAtTheBar)
{
    PeakLevelMeter meter;
    meter.setLevelDb (0.0f);
    tick (meter, 1);
    meter.setLevelDb (-3.0f);
    // 200 ticks give the hold line time to run out its hold and fall to the bar at -3 dB. It must
    // stop there rather than pass the bar.
    tick (meter, 200);

    EXPECT_FLOAT_EQ (meter.getDisplayDb(), -3.0f);
    EXPECT_FLOAT_EQ (meter.getPeakDb(), -3.0f);

    // A louder level pulls the hold line up with the bar and restarts the hold.
    meter.setLevelDb (-1.0f);
    tick (meter, 1);
    EXPECT_FLOAT_EQ (meter.getPeakDb(), -1.0f);
    EXPECT_EQ (meter.getHoldTicks(), 60);
}

// On a 20 x 132 meter one dB is two pixels, so bar tops and the hold line land on known rows.
TEST (PeakLevelMeter, PaintsBarAndHoldLineInTheColourOfTheirLevel)
{
    struct Case
    {
        float db;
        ColourRole bar;
    };

    // Row 128 lies near the bottom of every filled bar, so the pixel shows the colour chosen by
    // the level. -10 dB draws in the display accent, -6 and -3 dB in the warning colour, and -0.5
    // and 0 dB in the error colour.
    const Case cases[] = { { -10.0f, ColourRole::accentDisplay }, { -6.0f, ColourRole::semanticWarn },
                           { -3.0f, ColourRole::semanticWarn }, { -0.5f, ColourRole::semanticError },
                           { 0.0f, ColourRole::semanticError } };

    for (const auto& c : cases)
    {
        PeakLevelMeter meter;
        meter.setSize (20, 132);
        meter.setLevelDb (c.db);
        tick (meter, 1);

        const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), false, 1.0f);
        EXPECT_EQ (image.getPixelAt (10, 128), meterRole (c.bar)) << c.db;
    }

    struct HoldCase
    {
        float db;
        juce::Colour line;
    };

    const HoldCase holds[] = { { -10.0f, meterRole (ColourRole::accentDisplay).brighter (0.2f) },
                               { -4.0f, meterRole (ColourRole::semanticWarn) } };

    for (const auto& c : holds)
    {
        PeakLevelMeter meter;
        meter.setSize (20, 132);
        meter.setLevelDb (c.db);
        tick (meter, 1);
        meter.setLevelDb (-120.0f);
        tick (meter, 10); // bar 6 dB below the held peak

        // The row is two pixels per dB measured down from maxDb. The bar top sits 6 dB, or 12
        // rows, lower, so row lineRow + 4 lies between line and bar and must not carry the line
        // colour.
        const auto lineRow = juce::roundToInt ((PeakLevelMeter::maxDb - c.db) * 2.0f);
        const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), false, 1.0f);
        EXPECT_EQ (image.getPixelAt (10, lineRow), c.line) << c.db;
        EXPECT_NE (image.getPixelAt (10, lineRow + 4), c.line) << c.db;
    }
}

TEST (PeakLevelMeter, SilenceDrawsNeitherBarNorHoldLine)
{
    PeakLevelMeter meter;
    meter.setSize (20, 132);
    tick (meter, 3);

    const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), false, 1.0f);

    // After ticks of silence, no row from 2 to 129 may carry any of the three level colours.
    for (int y = 2; y < 130; ++y)
        for (auto r : { ColourRole::accentDisplay, ColourRole::semanticWarn, ColourRole::semanticError })
            ASSERT_NE (image.getPixelAt (10, y), meterRole (r)) << y;

    // Both flags start true, so the test proves the meter clears them and lets clicks pass through
    // it.
    bool self = true, children = true;
    meter.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}
} // namespace

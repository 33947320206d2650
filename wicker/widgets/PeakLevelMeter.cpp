/*
 * Animates a peak meter from levels the owner sets. setLevelDb only stores a target, and each 60
 * Hz tick moves the bar and the hold line toward it, then repaints. paint maps dB linearly between
 * minDb and maxDb and picks colours by the warning and hot thresholds.
 */
#include "wicker/widgets/PeakLevelMeter.h"

#include "wicker/theme/Theme.h"

namespace wicker::widgets
{
namespace
{
constexpr float silenceDb = -120.0f;
constexpr float fallPerTick = 0.6f;            // 36 dB per second at 60 Hz
constexpr float peakFallPerTick = 0.23333333f; // 14 dB per second at 60 Hz
constexpr int holdTicksPerSecond = 60;

theme::ColourRole roleFor (float db)
{
    if (db >= PeakLevelMeter::hotDb)
        return theme::ColourRole::semanticError;

    if (db >= PeakLevelMeter::warnDb)
        return theme::ColourRole::semanticWarn;

    return theme::ColourRole::accentDisplay;
}

float fractionOf (float db)
{
    // Linear in dB: -27 dB gives (-27 + 60) / 66 = 0.5.
    return juce::jlimit (0.0f, 1.0f, (db - PeakLevelMeter::minDb) / (PeakLevelMeter::maxDb - PeakLevelMeter::minDb));
}
} // namespace

PeakLevelMeter::PeakLevelMeter()
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (60);
}

PeakLevelMeter::~PeakLevelMeter()
{
    stopTimer();
}

void PeakLevelMeter::setLevelDb (float dB)
{
    // Anything below -120 dB counts as silence, and anything above maxDb is capped.
    targetDb = dB < silenceDb ? silenceDb : juce::jmin (dB, maxDb);
}

void PeakLevelMeter::timerCallback()
{
    // The bar jumps up at once but falls at most 0.6 dB a tick. Falling from -10 toward a target
    // of -30, it reads -10.6 on the next tick.
    if (displayDb <= targetDb)
        displayDb = targetDb;
    else
        displayDb = juce::jmax (displayDb - fallPerTick, targetDb);

    // A bar at or above the hold line lifts it and restarts the 60-tick hold. After the hold, the
    // line falls 0.233 dB a tick but stops at the bar.
    if (peakDb <= displayDb)
    {
        peakDb = displayDb;
        holdTicks = holdTicksPerSecond;
    }
    else if (holdTicks < 1)
    {
        peakDb = juce::jmax (peakDb - peakFallPerTick, displayDb);
    }
    else
    {
        --holdTicks;
    }

    repaint();
}

void PeakLevelMeter::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const auto& t = theme::current();

    // Sunk into the header in the base colour, with an outline: in a light theme the panel colour
    // is the header's own, and an idle meter would vanish.
    theme::paintFilledPanel (g, b, theme::ColourRole::surfaceBase, 2.0f, theme::ColourRole::borderSubtle, 1.0f);

    const auto f = fractionOf (displayDb);

    if (f > 0.0f)
    {
        const auto top = b.getY() + (1.0f - f) * b.getHeight();
        g.setColour (t.colour (roleFor (displayDb)));
        g.fillRoundedRectangle ({ b.getX(), top, b.getWidth(), juce::jmax (b.getBottom() - top, 0.0f) }, 2.0f);
    }

    if (peakDb > minDb)
    {
        const auto gy = fractionOf (peakDb);
        auto colour = t.colour (roleFor (peakDb));

        // A hold line below the warning level shares the bar's colour, so it is brightened to tell
        // the two apart.
        if (peakDb < warnDb)
            colour = colour.brighter (0.2f);

        g.setColour (colour);
        // A 2 px line placed at the peak's height.
        g.fillRect (juce::Rectangle<float> (b.getX(), b.getY() + (1.0f - gy) * b.getHeight() - 0.5f, b.getWidth(), 2.0f));
    }
}
} // namespace wicker::widgets

/*
 * Defines the seven effect cards as data. Each builder fills an EffectCardDefinition with the
 * title, enable parameter, choice fields, knobs, choice-row style and a knob block just wide
 * enough for its knobs. Each card class's constructor only hands its builder's result to
 * EffectCard. Knob entries that leave out the last two flags are neither bipolar nor routable.
 */
#include "ui/widgets/effects/EffectCards.h"

namespace lantern::ui::widgets
{
namespace
{
using Row = EffectCardDefinition::ChoiceRow;
namespace text = effect_text;

// Block widths hold n compact knobs with 8 px gaps: 44 n + 8 (n - 1).
constexpr int blockFor (int knobCount)
{
    // blockFor(4) = 176 + 24 = 200. blockFor(6) = 264 + 40 = 304, the same width as the
    // three-across choice block.
    return knobCount * EffectCard::knobWidth + (knobCount - 1) * EffectCard::gap;
}

std::function<juce::String (double)> printfText (const char* format)
{
    // The format pointer is captured rather than copied, so it must outlive the formatter; every
    // caller here passes a string literal. The value arrives as a double, so the format uses a
    // floating-point conversion.
    return [format] (double v) { return juce::String::formatted (format, v); };
}

EffectCardDefinition multibandDrive()
{
    EffectCardDefinition s;
    s.title = "MULTIBAND DRIVE";
    s.enableId = "mbdEnable";
    s.enableName = "Multiband drive enable";
    s.enableTooltip = "Enable multiband drive.";
    s.choices = { { "LOW MODE", "mbdLowMode", "Multiband low mode", "Low drive mode" },
                  { "MID MODE", "mbdMidMode", "Multiband mid mode", "Mid drive mode" },
                  { "HIGH MODE", "mbdHighMode", "Multiband high mode", "High drive mode" } };
    // The three drive amounts are routable modulation destinations; the crossovers and the mix are
    // not.
    s.knobs = { { "LOW", "mbdLowAmount", text::decibel, "Low drive", false, true },
                { "MID", "mbdMidAmount", text::decibel, "Mid drive", false, true },
                { "HIGH", "mbdHighAmount", text::decibel, "High drive", false, true },
                { "X-LOW", "mbdLowCross", text::wholeHz, "Low crossover" },
                { "X-HI", "mbdHighCross", text::wholeHz, "High crossover" },
                { "MIX", "mbdMix", text::percent, "Multiband mix" } };
    // Three 96 px choice boxes with 8 px gaps fill a centred 304 px block, as wide as the six-knob
    // block below.
    s.choiceRow = Row::threeAcross;
    s.knobBlockWidth = blockFor (6);
    return s;
}

EffectCardDefinition modFx()
{
    EffectCardDefinition s;
    s.title = "MOD FX";
    s.enableId = "modFxEnable";
    s.enableName = "Mod FX enable";
    s.enableTooltip = "Enable mod FX.";
    s.choices = { { "MODE", "modFxMode", "Mod FX mode", "Effect type" } };
    // Two decimals: 0.25 prints as "0.25 Hz". Rate and depth are routable.
    s.knobs = { { "RATE", "modFxRate", printfText ("%.2f Hz"), "Mod FX rate", false, true },
                { "DEPTH", "modFxDepth", text::percent, "Sweep depth", false, true },
                { "FDBK", "modFxFeedback", text::percent, "Mod FX feedback" },
                { "MIX", "modFxMix", text::percent, "Mod FX mix" } };
    s.choiceRow = Row::fullWidth;
    s.knobBlockWidth = blockFor (4);
    return s;
}

EffectCardDefinition postEq()
{
    EffectCardDefinition s;
    s.title = "POST EQ";
    s.enableId = "postEqEnable";
    s.enableName = "Post EQ enable";
    s.enableTooltip = "Enable post EQ.";
    // Tilt is the only bipolar knob on any card, and the notch frequency is the only routable one
    // here.
    s.knobs = { { "TILT", "postEqTilt", text::decibel, "Spectral tilt", true, false },
                { "NOTCH", "postEqNotchHz", text::wholeHz, "Notch frequency", false, true },
                { "DEPTH", "postEqNotchDepth", text::percent, "Notch depth" } };
    // No choice fields and no choice row, so the knobs sit right below the header.
    s.choiceRow = Row::none;
    s.knobBlockWidth = blockFor (3);
    return s;
}

EffectCardDefinition delay()
{
    EffectCardDefinition s;
    s.title = "DELAY";
    s.enableId = "delayEnable";
    s.enableName = "Delay enable";
    s.enableTooltip = "Enable master delay.";
    s.choices = { { "MODE", "delayPingPong", "Delay mode", "Delay mode" } };
    // No knob on this card or the three master-rack cards after it is marked routable.
    s.knobs = { { "TIME", "delayTimeMs", text::time, "Delay time" },
                { "FDBK", "delayFeedback", text::percent, "Delay feedback" },
                { "TONE", "delayTone", text::frequency, "Delay tone" },
                { "MIX", "delayMix", text::percent, "Delay mix" } };
    s.choiceRow = Row::fullWidth;
    s.knobBlockWidth = blockFor (4);
    return s;
}

EffectCardDefinition reverb()
{
    EffectCardDefinition s;
    s.title = "REVERB";
    s.enableId = "reverbEnable";
    s.enableName = "Reverb enable";
    s.enableTooltip = "Enable plate reverb.";
    s.knobs = { { "PRE", "reverbPredelayMs", text::wholeMs, "Pre-delay" },
                { "BW", "reverbBandwidth", text::percent, "Reverb bandwidth" },
                { "DECAY", "reverbDecay", text::percent, "Reverb decay" },
                { "DAMP", "reverbDamping", text::percent, "Reverb damping" },
                { "MIX", "reverbMix", text::percent, "Reverb mix" } };
    s.choiceRow = Row::none;
    s.knobBlockWidth = blockFor (5);
    return s;
}

EffectCardDefinition bitCrush()
{
    EffectCardDefinition s;
    s.title = "BIT CRUSH";
    s.enableId = "crushEnable";
    s.enableName = "Bit crush enable";
    s.enableTooltip = "Enable bit crusher.";
    s.choices = { { "DITHER", "crushDither", "Crush dither", "Dither shape" } };
    // One decimal: 7.5 prints as "7.5 b".
    s.knobs = { { "BITS", "crushBits", printfText ("%.1f b"), "Bit depth" },
                { "RATE", "crushRateHz", text::frequency, "Crush rate" },
                { "JITT", "crushJitter", text::percent, "Clock jitter" },
                { "MIX", "crushMix", text::percent, "Crush mix" } };
    s.choiceRow = Row::fullWidth;
    s.knobBlockWidth = blockFor (4);
    return s;
}

EffectCardDefinition limiter()
{
    EffectCardDefinition s;
    s.title = "LIMITER";
    s.enableId = "limiterEnable";
    s.enableName = "Limiter enable";
    s.enableTooltip = "Enable final output limiter.";
    // One decimal through printf: -0.3 prints as "-0.3 dB".
    s.knobs = { { "CEIL", "limiterCeilingDb", printfText ("%.1f dB"), "Limiter ceiling" },
                { "REL", "limiterReleaseMs", text::time, "Limiter release" } };
    // Its knobs line up with those of the delay and bit-crush cards beside it.
    s.choiceRow = Row::reserved;
    // blockFor(2) = 96: two 44 px knobs with one 8 px gap, centred in the content.
    s.knobBlockWidth = blockFor (2);
    return s;
}
} // namespace

// The definition is built as a temporary and moved into the card by EffectCard's protected
// constructor, which creates every control.
MultibandDriveCard::MultibandDriveCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing)
    : EffectCard (multibandDrive(), state, processor, routing) {}
MultibandDriveCard::~MultibandDriveCard() = default;

ModFxCard::ModFxCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing)
    : EffectCard (modFx(), state, processor, routing) {}
ModFxCard::~ModFxCard() = default;

PostEqCard::PostEqCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing)
    : EffectCard (postEq(), state, processor, routing) {}
PostEqCard::~PostEqCard() = default;

DelayCard::DelayCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing)
    : EffectCard (delay(), state, processor, routing) {}
DelayCard::~DelayCard() = default;

ReverbCard::ReverbCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing)
    : EffectCard (reverb(), state, processor, routing) {}
ReverbCard::~ReverbCard() = default;

BitCrushCard::BitCrushCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing)
    : EffectCard (bitCrush(), state, processor, routing) {}
BitCrushCard::~BitCrushCard() = default;

LimiterCard::LimiterCard (juce::AudioProcessorValueTreeState& state, LanternAudioProcessor& processor, matrix::RoutingRegistry& routing)
    : EffectCard (limiter(), state, processor, routing) {}
LimiterCard::~LimiterCard() = default;
} // namespace lantern::ui::widgets

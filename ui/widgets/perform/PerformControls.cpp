/*
 * Lays out and drives the perform page's controls: voice chips, phrase and playback-mode tabs, and
 * key and arpeggiator choice boxes. Chips and boxes attach directly to parameters. The tabs write
 * through handlers, either to processor methods or to the performMode and seqRetrigger parameters.
 * Because the preview and hold states live in the processor, a 24 Hz timer calls
 * refreshTransportState to re-light the tabs from the current state and repaint the status line.
 * resized computes the caption rectangles that paint later draws.
 */
#include "ui/widgets/perform/PerformControls.h"

#include "processor/LanternAudioProcessor.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"

#include <cmath>

namespace lantern::ui::widgets
{
namespace
{
juce::Rectangle<int> takeControlLeft (juce::Rectangle<int>& area, int width)
{
    // Both take helpers clamp the size to what remains, so a small component yields empty
    // rectangles instead of negative ones.
    return area.removeFromLeft (juce::jmin (width, area.getWidth()));
}

juce::Rectangle<int> takeControlTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

// Gaps between rows are only taken while there is more room than the gap itself.
void controlGapBelow (juce::Rectangle<int>& area, int gap)
{
    // A gap equal to or larger than the remaining height is skipped entirely.
    if (area.getHeight() > gap)
        area.removeFromTop (gap);
}

// The gap before a neighbour is only taken while there is more room than the gap itself.
void gapBefore (juce::Rectangle<int>& area, int gap)
{
    if (gap < area.getWidth())
        area.removeFromLeft (gap);
}

void fillChoices (juce::ComboBox& box, const juce::StringArray& items)
{
    // Item IDs start at 1 because a JUCE ComboBox does not accept 0 as an item ID, so item i gets
    // ID i + 1.
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);
}
} // namespace

PerformControls::PerformControls (LanternAudioProcessor& p)
    : processor (p),
      parameters (p.getValueTreeState())
{
    // The widgets are configured before the first refresh so that the tabs start lit. The timer
    // then keeps them in step with the processor.
    configureVoiceControls();
    configurePhraseControls();
    configureChoiceControls();
    refreshTransportState();
    startTimerHz (24);
}

PerformControls::~PerformControls()
{
    // The timer is stopped first, so no callback can reach members that are being destroyed.
    stopTimer();
}

void PerformControls::configureVoiceControls()
{
    addAndMakeVisible (octaveChip);
    octaveChip.setValueRole (wicker::theme::ColourRole::textMuted);
    octaveChip.setDisplayMode (1);
    octaveChip.attach (parameters, "octave");
    octaveChip.setTooltip ("Octave offset");
    // The chip's value argument is ignored: the octave text is taken from the parameter's choice
    // name.
    octaveChip.setValueFormatter ([this] (double) { return octaveText(); });

    addAndMakeVisible (glideChip);
    glideChip.setValueRole (wicker::theme::ColourRole::textMuted);
    glideChip.setDisplayMode (1);
    glideChip.attach (parameters, "glideTime");
    glideChip.setTooltip ("Portamento time");
    glideChip.setValueFormatter ([] (double seconds) { return formatGlideTime (seconds); });

    addAndMakeVisible (legatoChip);
    legatoChip.setValueRole (wicker::theme::ColourRole::textMuted);
    legatoChip.attach (parameters, "legato");
    legatoChip.setTooltip ("Legato mode");
}

void PerformControls::configurePhraseControls()
{
    playTab.setButtonText ("PREVIEW LOOP");
    holdTab.setButtonText ("LATCH NOTES");

    // Preview and latch go to processor methods rather than to parameters, so only the timer's
    // refresh brings them back into step.
    configureToggle (playTab, "Start or stop the written pattern without changing playback mode",
                     [this] { processor.setPreviewLoop (playTab.getToggleState()); });
    configureToggle (holdTab, "Latch incoming and on-screen notes until released by Panic",
                     [this] { processor.setHold (holdTab.getToggleState()); });
    // Each mode tab writes its mode and then refreshes at once. This re-lights the chosen tab and
    // unlights the others without waiting for the timer.
    configureToggle (offTab, "No pattern or arp triggering from held notes",
                     [this] { writePerformMode (0); refreshTransportState(); });
    configureToggle (seqTab, "Play the Pattern page sequence from held notes",
                     [this] { writePerformMode (1); refreshTransportState(); });
    configureToggle (arpTab, "Arpeggiate held notes using the arp settings",
                     [this] { writePerformMode (2); refreshTransportState(); });
    configureToggle (retrigTab, "Restart sequencer on new held note",
                     [this] { writeRetrigger (retrigTab.getToggleState()); refreshTransportState(); });
}

void PerformControls::configureToggle (wicker::widgets::Tab& tab, const juce::String& tooltip, std::function<void()> handler)
{
    // Clicking toggles first, so every handler reads the new state.
    tab.setClickingTogglesState (true);
    tab.setTooltip (tooltip);
    tab.onClick = std::move (handler);
    addAndMakeVisible (tab);
}

void PerformControls::configureChoiceControls()
{
    struct Choice
    {
        wicker::widgets::ComboBox& box;
        const char* parameterId;
        const char* tooltip;
        juce::StringArray items;
    };

    // Each list gives its box item IDs 1, 2, … in the order written.
    const Choice choices[] = {
        { keyRootBox, "keyRoot", "Scale root", { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
        { keyScaleBox, "keyScale", "Scale lock",
          { "chromatic", "major", "minor", "harm minor", "dorian", "phrygian", "lydian", "mixolydian", "locrian",
            "pent major", "pent minor", "blues" } },
        { arpModeBox, "arpMode", "Arpeggiator pattern", { "up", "down", "up-down", "random", "as played" } },
        { arpRateBox, "arpRate", "Arpeggiator rate", { "1/4", "1/4t", "1/8", "1/8t", "1/16", "1/16t", "1/32" } },
        { releaseModeBox, "holdReleaseMode", "What the sequence does when notes are released", { "stop", "finish loop", "latch" } },
    };

    for (const auto& c : choices)
    {
        fillChoices (c.box, c.items);
        c.box.setTooltip (c.tooltip);
        c.box.attach (parameters, c.parameterId);
        addAndMakeVisible (c.box);
    }
}

//==============================================================================
int PerformControls::currentPerformMode() const
{
    // The raw value of a choice parameter is its index. It is clamped to the three modes, and a
    // missing parameter reads as Off.
    if (auto* raw = parameters.getRawParameterValue ("performMode"))
        return juce::jlimit (0, 2, (int) raw->load());

    return 0;
}

void PerformControls::writePerformMode (int index)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter ("performMode"));

    // The mode tabs act as one radio group: clicking the lit tab sends nothing, and the refresh
    // lights it again.
    if (choice == nullptr || choice->getIndex() == index)
        return;

    // One write is bracketed in a gesture so that the host records it as one change.
    choice->beginChangeGesture();
    choice->setValueNotifyingHost (choice->convertTo0to1 ((float) index));
    choice->endChangeGesture();
}

void PerformControls::writeRetrigger (bool on)
{
    auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter ("seqRetrigger"));

    // A missing parameter, or one that already holds the requested value, sends nothing to the
    // host.
    if (toggle == nullptr || toggle->get() == on)
        return;

    toggle->beginChangeGesture();
    toggle->setValueNotifyingHost (on ? 1.0f : 0.0f);
    toggle->endChangeGesture();
}

void PerformControls::refreshTransportState()
{
    const auto loop = processor.isPreviewLoopOn();
    // Using dontSendNotification means that setting tab states here never fires their onClick
    // handlers.
    playTab.setToggleState (loop, juce::dontSendNotification);
    playTab.setButtonText (loop ? "STOP LOOP" : "PREVIEW LOOP");

    holdTab.setToggleState (processor.holdActive.load(), juce::dontSendNotification);

    const auto mode = currentPerformMode();
    offTab.setToggleState (mode == 0, juce::dontSendNotification);
    seqTab.setToggleState (mode == 1, juce::dontSendNotification);
    arpTab.setToggleState (mode == 2, juce::dontSendNotification);

    // Retrigger only means something to the sequencer, but shows its stored value in every mode.
    retrigTab.setEnabled (mode == 1);
    // The retrigger tab is lit only when the raw value exceeds 0.5. It stays unlit if the
    // parameter is absent.
    const auto* retrigger = parameters.getRawParameterValue ("seqRetrigger");
    retrigTab.setToggleState (retrigger != nullptr && retrigger->load() > 0.5f, juce::dontSendNotification);
}

void PerformControls::timerCallback()
{
    refreshTransportState();
    octaveChip.repaint();
    // Only the status strip is repainted on each tick, because statusText depends on polled
    // processor state.
    repaint (statusArea);
}

//==============================================================================
juce::String PerformControls::formatGlideTime (double seconds)
{
    // 0.0004 s shows "0 ms", 0.25 s shows "250 ms", and 1.5 s shows "1.50 s".
    if (seconds < 0.0005)
        return "0 ms";

    if (seconds < 1.0)
        return juce::String (juce::roundToInt (seconds * 1000.0)) + " ms";

    return juce::String (seconds, 2) + " s";
}

juce::String PerformControls::octaveText() const
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter ("octave")))
    {
        if (choice->choices.isEmpty())
            return "0";

        // The index is clamped to the choice list, and an empty name falls back to "0".
        const auto name = choice->choices[juce::jlimit (0, choice->choices.size() - 1, choice->getIndex())];
        return name.isEmpty() ? "0" : name;
    }

    return "0";
}

juce::String PerformControls::statusText() const
{
    if (processor.isPreviewLoopOn())
        return "Preview loop running";

    switch (currentPerformMode())
    {
        case 1: return "Seq - pattern follows held notes";
        case 2: return "Arp - arpeggiates held notes";
        default: return "Off - play the synth directly";
    }
}

//==============================================================================
void PerformControls::paint (juce::Graphics& g)
{
    using wicker::typography::TextStyle;
    const auto& theme = wicker::theme::current();
    // text.muted rather than text.disabled: on the page's frame the disabled grey does not read.
    const auto captionColour = theme.colour (wicker::theme::ColourRole::textMuted);

    const std::pair<juce::Rectangle<int>, const char*> captions[] = {
        { voiceCaption, "VOICE" }, { phraseCaption, "PHRASE" }, { playbackCaption, "PLAYBACK MODE" },
        { keyCaption, "KEY" },     { arpCaption, "ARP" },       { releaseCaption, "ON RELEASE" },
    };

    // Captions squeezed to nothing by resized are skipped.
    for (const auto& [area, text] : captions)
        if (area.getWidth() > 0 && area.getHeight() > 0)
            wicker::typography::drawText (g, TextStyle::bodySmall, text, area, captionColour, juce::Justification::centredLeft);

    wicker::typography::drawText (g, TextStyle::bodySmall, statusText(), statusArea,
                                  theme.colour (wicker::theme::ColourRole::textMuted), juce::Justification::centredLeft);
}

int PerformControls::legatoChipWidth()
{
    // The chip's own paddings (8 at each end, 8 between caption and value) and its 26 px switch,
    // around its caption and the longer of its two state texts: "OFF" and "ON" always show whole.
    using wicker::typography::TextStyle;
    const auto width = [] (TextStyle style, const char* text)
    { return (int) std::ceil (wicker::typography::font (style).getStringWidthFloat (text)); };

    // The width is the sum of the two 8 px end paddings, the 8 px gap, the caption, the wider
    // state text and the 26 px switch, but never less than 96.
    return juce::jmax (96, 8 + width (TextStyle::chip, "LEGATO") + 8 + juce::jmax (width (TextStyle::value, "OFF"), width (TextStyle::value, "ON")) + 26 + 8);
}

void PerformControls::resized()
{
    auto area = getLocalBounds();
    // Each row stacks a 22 px caption strip, a 4 px gap and a 44 px control row, with an 8 px gap
    // between the two rows.
    auto captions1 = takeControlTop (area, 22);
    controlGapBelow (area, 4);
    auto row1 = takeControlTop (area, 44);
    controlGapBelow (area, 8);
    auto captions2 = takeControlTop (area, 22);
    controlGapBelow (area, 4);
    auto row2 = takeControlTop (area, 44);

    // Octave and glide take 96 px each with 8 px gaps, and legato gets its measured width.
    const auto voiceWidth = 96 + 8 + 96 + 8 + legatoChipWidth();

    {
        auto voice = takeControlLeft (row1, voiceWidth);
        octaveChip.setBounds (takeControlLeft (voice, 96));
        takeControlLeft (voice, 8);
        glideChip.setBounds (takeControlLeft (voice, 96));
        takeControlLeft (voice, 8);
        legatoChip.setBounds (voice);
        takeControlLeft (row1, 16);

        auto phrase = takeControlLeft (row1, 200);
        playTab.setBounds (takeControlLeft (phrase, 96));
        takeControlLeft (phrase, 8);
        holdTab.setBounds (phrase);
        takeControlLeft (row1, 16);

        auto playback = takeControlLeft (row1, 148);
        offTab.setBounds (takeControlLeft (playback, 44));
        takeControlLeft (playback, 8);
        seqTab.setBounds (takeControlLeft (playback, 44));
        takeControlLeft (playback, 8);
        arpTab.setBounds (playback);
        takeControlLeft (row1, 16);

        // The retrigger tab and release box sit after the playback group in row 1, but their
        // captions are not placed in the 16 px-gap sequence below.
        retrigTab.setBounds (takeControlLeft (row1, 96));
        gapBefore (row1, 8);
        releaseModeBox.setBounds (takeControlLeft (row1, 148));
    }

    voiceCaption = takeControlLeft (captions1, voiceWidth);
    takeControlLeft (captions1, 16);
    phraseCaption = takeControlLeft (captions1, 200);
    takeControlLeft (captions1, 16);
    playbackCaption = takeControlLeft (captions1, 148);
    takeControlLeft (captions1, 16);
    // The status text takes up to 200 px from the right of the first caption strip.
    statusArea = captions1.removeFromRight (juce::jmin (200, captions1.getWidth()));

    // Over the box it names, not over the retrigger tab beside it.
    releaseCaption = captions1.getIntersection (captions1.withX (releaseModeBox.getX()).withWidth (releaseModeBox.getWidth()));

    keyRootBox.setBounds (takeControlLeft (row2, 96));
    gapBefore (row2, 8);
    keyScaleBox.setBounds (takeControlLeft (row2, 148));
    takeControlLeft (row2, 16);
    arpModeBox.setBounds (takeControlLeft (row2, 148));
    takeControlLeft (row2, 8);
    arpRateBox.setBounds (takeControlLeft (row2, 96));

    // 252 = 96 + 8 + 148, so the KEY caption spans both the root box and the scale box.
    keyCaption = takeControlLeft (captions2, 252);
    takeControlLeft (captions2, 16);
    arpCaption = captions2;
}
} // namespace lantern::ui::widgets

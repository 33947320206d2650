/*
 * Builds and lays out the Perform page: a header with edit-targets and reset actions, the live
 * controls, the voice scope, a macro row with dice and amount buttons, four macro cards and the
 * target inspector. The page itself holds only two pieces of state. editTargetsMode is flipped by
 * the header button; it swaps the controls and scope for the targets label and inspector through
 * applyEditTargetsPresentation, then reruns resized. variationAmount is cycled by the amount
 * button and pushed to every card. Macro values live in the processor: dice and reset call into
 * it, and refreshMacros re-reads the cards and inspector on each 24 Hz tick and on each macro
 * broadcast.
 */
#include "ui/widgets/perform/PerformPage.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/IconSet.h"
#include "ui/ThemedLabel.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "wicker/typography/Typography.h"

#include <cmath>

namespace lantern::ui::widgets
{
namespace
{
// Clamps the request to the height that remains, so an undersized area yields a shorter strip
// rather than a negative leftover; area shrinks by exactly what is returned.
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

// A gap after a strip is only taken while more than the gap remains.
void gapBelow (juce::Rectangle<int>& area, int gap)
{
    if (area.getHeight() > gap)
        area.removeFromTop (gap);
}

// The same clamp applied across the width, used for the card row.
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int width)
{
    return area.removeFromLeft (juce::jmin (width, area.getWidth()));
}

constexpr int performPageMargin = 16;
constexpr int headerTopMargin = 8;
// Fixed height of the target table; in edit-targets mode resized reserves it plus the label and
// gaps (16 + 22 + 8 + 282 = 328 px) below the cards.
constexpr int inspectorHeight = 282;
} // namespace

MacrosSlideOut::MacrosSlideOut (LanternAudioProcessor& p)
    : processor (p),
      editTargetsButton ({}, 0),
      variateButton ("Variate all macros", iconDrawable (IconId::dice, 14)),
      amountButton ({}, 0),
      resetButton ({}, 0),
      voiceScope (p),
      inspector (p)
{
    applyHierarchyTier (*this, 0);
    setInset (0);

    header.setTitle ("Perform");
    header.setSubtitle ("Macro shaping and phrase performance");
    header.setStatus ("LIVE CONTROLS");
    addAndMakeVisible (header);

    styleThemedLabel (macrosLabel, "MACROS", fontForStyle (TextStyle::label), palette::textSecondary);
    styleThemedLabel (targetsLabel, "WHAT THIS CHANGES", fontForStyle (TextStyle::label), palette::textSecondary);
    addAndMakeVisible (macrosLabel);
    addAndMakeVisible (targetsLabel);

    editTargetsButton.setButtonText ("EDIT TARGETS");
    editTargetsButton.setIcon (iconDrawable (IconId::pencil, 16), 16);
    editTargetsButton.setTone (0);
    editTargetsButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    editTargetsButton.setTitle ("Show macro target editing");
    editTargetsButton.setTooltip ("Show or hide the macro target assignments");
    editTargetsButton.onClick = [this]
    {
        // Flip first, then restyle the button, swap the visible children and re-lay out in one
        // step.
        editTargetsMode = ! editTargetsMode;
        applyEditTargetsMode();
    };
    addAndMakeVisible (editTargetsButton);

    variateButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    variateButton.setTitle ("Variate all macros");
    variateButton.setTooltip ("Move all macro values within the selected variation amount");
    variateButton.onClick = [this] { processor.randomiseMacros (variationAmount); };
    addAndMakeVisible (variateButton);

    amountButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    amountButton.setTitle ("Variate amount");
    amountButton.setTooltip ("Cycle how far dice variation can move each macro");
    amountButton.onClick = [this]
    {
        // Cycles 0.15 → 0.3 → 0.6 → 0.15: below 0.2 goes to 0.3, below 0.45 goes to 0.6, anything
        // else wraps to 0.15, so the default 0.3 becomes 0.6 on the first click.
        variationAmount = variationAmount < 0.2f ? 0.3f : variationAmount < 0.45f ? 0.6f : 0.15f;
        applyVariationAmount();
    };
    addAndMakeVisible (amountButton);

    resetButton.setButtonText ("RESET");
    resetButton.setIcon (iconDrawable (IconId::refresh, 16), 16);
    resetButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    resetButton.setTitle ("Reset macro values");
    resetButton.setTooltip ("Snap all four macros back to zero");
    resetButton.setHelpText ("Set every macro value to zero. Routing and depth are preserved.");
    resetButton.onClick = [this] { processor.resetMacroValues(); };
    addAndMakeVisible (resetButton);

    // Wide enough for the longer of the button's two texts beside its icon (8 px insets, 4 px gap).
    const auto textWidth = [] (const char* text)
    { return (int) std::ceil (wicker::typography::glyphBoundsWidth (wicker::typography::font (wicker::typography::TextStyle::valueSmall), text)); };
    // 16 px icon + 16 px of insets + 4 px gap + the wider label + 2 px slack, never under 96; with
    // a 60 px widest text this gives 98 px.
    const auto editWidth = juce::jmax (96, 16 + 16 + 4 + juce::jmax (textWidth ("EDIT TARGETS"), textWidth ("HIDE EDIT")) + 2);
    header.setActions ({ { &editTargetsButton, editWidth }, { &resetButton, 96 } });

    // Created after the header is set up; applyEditTargetsPresentation and resized both check it
    // for null, because they can run before it exists.
    controls = std::make_unique<PerformControls> (processor);
    addAndMakeVisible (*controls);

    addAndMakeVisible (voiceScope);

    for (int i = 0; i < 4; ++i)
    {
        auto card = std::make_unique<MacroPerformanceCard> (processor, i);
        // Each card starts with the page's amount; applyVariationAmount below sets it again
        // together with the button label.
        card->setVariationAmount (variationAmount);
        addAndMakeVisible (*card);
        cards[(size_t) i] = std::move (card);
    }

    addAndMakeVisible (inspector);

    // Run once all children exist so the amount label, edit-mode visibility and bounds match the
    // default state before the page is first shown.
    applyVariationAmount();
    applyEditTargetsPresentation();
    resized();
    repaint();

    // Broadcasts refresh straight away; the 24 Hz timer also refreshes, which catches changes made
    // without a broadcast.
    macroListener = wicker::widgets::AsyncChangeListener::forComponent (processor.getMacroBroadcaster(), *this,
                                                                        [] (MacrosSlideOut& page) { page.refreshMacros(); });
    startTimerHz (24);
}

MacrosSlideOut::~MacrosSlideOut()
{
    // Unregister from the broadcaster before anything it could call back into goes away.
    macroListener.reset();
    stopTimer();
}

void MacrosSlideOut::applyEditTargetsPresentation()
{
    // Styling and visibility only; applyEditTargetsMode adds the relayout and repaint.
    editTargetsButton.setButtonText (editTargetsMode ? "HIDE EDIT" : "EDIT TARGETS");
    editTargetsButton.setTone (editTargetsMode ? 1 : 0);
    voiceScope.setVisible (! editTargetsMode);

    // The target table needs the live controls' height too: at the page's size it, the cards
    // with their four target rows and the controls cannot all keep their room.
    if (controls != nullptr)
        controls->setVisible (! editTargetsMode);

    targetsLabel.setVisible (editTargetsMode);
    inspector.setVisible (editTargetsMode);
}

void MacrosSlideOut::applyEditTargetsMode()
{
    applyEditTargetsPresentation();
    resized();
    repaint();
}

void MacrosSlideOut::applyVariationAmount()
{
    // Shown as a whole percentage, e.g. 0.3 → "30%", 0.15 → "15%".
    amountButton.setButtonText (juce::String (juce::roundToInt (variationAmount * 100.0f)) + "%");

    for (auto& card : cards)
        if (card != nullptr)
            card->setVariationAmount (variationAmount);
}

void MacrosSlideOut::refreshMacros()
{
    for (auto& card : cards)
        if (card != nullptr)
            card->refresh();

    inspector.refresh();
}

void MacrosSlideOut::timerCallback()
{
    refreshMacros();
}

void MacrosSlideOut::resized()
{
    // The same inner margin as the cards and frames of the other pages, so nothing touches the
    // frame's edges; at the top it keeps the header's 44 px actions off the frame's border.
    auto area = getContentBounds().reduced (performPageMargin, 0).withTrimmedBottom (performPageMargin).withTrimmedTop (headerTopMargin);

    header.setBounds (takeTop (area, 44));
    gapBelow (area, 8);

    if (editTargetsMode)
    {
        // Hidden children also get empty bounds, so none of their old area stays claimed in
        // edit-targets mode.
        if (controls != nullptr)
            controls->setBounds ({});

        voiceScope.setBounds ({});
    }
    else
    {
        if (controls != nullptr)
            controls->setBounds (takeTop (area, 148));
        gapBelow (area, 16);

        // The scope gives up height first: the macro row and the cards keep 261 px while they can.
        voiceScope.setBounds (takeTop (area, juce::jmax (96, area.getHeight() - 261)));
        gapBelow (area, 16);
    }

    {
        // From the right: amount button, 8 px gap, dice button, 8 px gap; the label takes whatever
        // is left on the left. Each piece is clamped so a narrow row never goes negative.
        auto row = takeTop (area, 44);
        gapBelow (area, 8);
        const auto buttonHeight = juce::jmin (44, row.getHeight());
        auto amount = row.removeFromRight (juce::jmin (44, row.getWidth()));
        row.removeFromRight (juce::jmin (8, row.getWidth()));
        auto variate = row.removeFromRight (juce::jmin (44, row.getWidth()));
        row.removeFromRight (juce::jmin (8, row.getWidth()));
        amountButton.setBounds (amount.withSizeKeepingCentre (amount.getWidth(), buttonHeight));
        variateButton.setBounds (variate.withSizeKeepingCentre (variate.getWidth(), buttonHeight));
        macrosLabel.setBounds (row);
    }

    {
        // In edit-targets mode the table below keeps its full height; the cards take what is left.
        const auto tableHeight = 16 + 22 + 8 + inspectorHeight;
        // In edit-targets mode the cards get everything above the table's reserved height, never
        // negative; otherwise they fill all that remains.
        auto row = editTargetsMode ? takeTop (area, juce::jmax (0, area.getHeight() - tableHeight)) : takeTop (area, area.getHeight());
        gapBelow (area, 16);
        // 36 px is the three 12 px gaps between four cards; a 1000 px row gives 241 px per card.
        const auto cardWidth = (row.getWidth() - 36) / 4;

        for (size_t i = 0; i < cards.size(); ++i)
        {
            // The first three cards take cardWidth each and the last takes the rest, which absorbs
            // the rounding remainder (a 1001 px row gives 241, 241, 241, 242).
            const auto bounds = i < 3 ? takeLeft (row, juce::jmax (0, cardWidth)) : row;

            if (cards[i] != nullptr)
                cards[i]->setBounds (bounds);

            if (i < 3)
                takeLeft (row, 12);
        }
    }

    if (editTargetsMode)
    {
        // Label 22 px, 8 px gap, then the table at its fixed height, matching the height reserved
        // above.
        targetsLabel.setBounds (takeTop (area, 22));
        gapBelow (area, 8);
        inspector.setBounds (takeTop (area, inspectorHeight));
    }
    else
    {
        targetsLabel.setBounds ({});
        inspector.setBounds ({});
    }
}
} // namespace lantern::ui::widgets

/*
 * Builds and lays out the editor's bottom bar: five page buttons, five modulation source chips,
 * the audio status chip and the help button, all at fixed pixel positions in one 44 px row centred
 * vertically. A page click goes through selectPage, which toggles the buttons and reports through
 * onPageSelected, while setActivePage makes the same toggle change for the editor without calling
 * back. The editor's setters return early on values equal to those held, so an unchanged poll
 * triggers no repaint. paint and resized share the same hard-coded x positions, so the strip,
 * dividers and children move only together.
 */
#include "ui/StatusFooter.h"

#include "compat/JuceCompat.h"

#include "ui/IconSet.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/FocusRing.h"
#include "wicker/widgets/KeyboardNavigation.h"

namespace lantern::ui::widgets
{
namespace
{
// Indexed by page number, in the same order as the buttons declared in the header.
const char* const pageNames[numMainPages] = { "Sound", "Perform", "Pattern", "Effects", "Matrix" };

// Any page outside 1 to numMainPages - 1 falls back to the first name, so pageName (-1) and
// pageName (7) both give "Sound".
juce::String pageName (int page)
{
    return page >= 1 && page < numMainPages ? pageNames[page] : pageNames[0];
}

// The chip band runs from 550 to 958, between the dividers that paint draws at 534 and 966.
constexpr int chipBandX = 550;
constexpr int chipBandWidth = 408;
} // namespace

//==============================================================================
StatusFooter::FooterButton::FooterButton (const juce::String& name)
    : wicker::widgets::Tab (name)
{
    // The footer owns the toggle state: it always names the shown page.
    setClickingTogglesState (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Until the footer overrides it, the tooltip is just "<name> workspace" with no captions; page
    // 0 keeps this default.
    setDescriptions (name + " workspace", {}, {});
}

void StatusFooter::FooterButton::setDescriptions (const juce::String& newDescription, const juce::String& newActive,
                                                  const juce::String& newIdle)
{
    description = newDescription;
    activeCaption = newActive;
    idleCaption = newIdle;
    refreshTooltip();
}

void StatusFooter::FooterButton::setActiveState (bool active)
{
    // Skipping an unchanged state keeps a polled call from repainting the button.
    if (active == activeState)
        return;

    activeState = active;
    refreshTooltip();
    repaint();
}

// Tooltip and help text read "description - caption" for the current state, e.g. "Effects
// workspace - effects empty"; with an empty caption only the description remains, and the title is
// always the bare description.
void StatusFooter::FooterButton::refreshTooltip()
{
    auto tip = description;
    const auto& caption = activeState ? activeCaption : idleCaption;

    if (caption.isNotEmpty())
        tip << " - " << caption;

    setTooltip (tip);
    setHelpText (tip);
    setTitle (description);
}

void StatusFooter::FooterButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = getLocalBounds().toFloat();
    const auto toggled = getToggleState();
    const auto& theme = wicker::theme::current();
    using wicker::theme::ColourRole;

    // The background shows only when the button is shown, hovered or pressed; pressed outranks
    // shown (0.62 over 0.48), hover alone gets 0.3, and the 1 px inset is clamped so a tiny button
    // draws nothing negative.
    if (toggled || highlighted || down)
    {
        const auto fill = theme.colour (toggled ? ColourRole::surfaceOverlay : ColourRole::surfaceRaised);
        const auto alpha = down ? 0.62f : toggled ? 0.48f : 0.3f;
        g.setColour (fill.withMultipliedAlpha (alpha));
        g.fillRect (b.getX() + 1.0f, b.getY() + 1.0f, juce::jmax (0.0f, b.getWidth() - 2.0f), juce::jmax (0.0f, b.getHeight() - 2.0f));
    }

    if (toggled)
    {
        g.setColour (theme.colour (ColourRole::accentPrimary).withMultipliedAlpha (0.86f));
        // The accent underline marks the shown page: 2 px high at the bottom edge, inset 12 px on
        // each side.
        g.fillRoundedRectangle (b.getX() + 12.0f, b.getBottom() - 2.0f, juce::jmax (0.0f, b.getWidth() - 24.0f), 2.0f, 1.0f);
    }

    const auto textColour = ! isEnabled()             ? palette::textDisabled
                            : toggled || highlighted  ? palette::textPrimary
                            : activeState             ? palette::textSecondary
                                                      : palette::textTertiary;

    // Text gets 8 px padding on each side, none at all below 17 px width; an active page reserves
    // 8 px more for its dot, so a 104 px button gives 88 px of text, or 80 when active.
    auto textWidth = b.getWidth() < 17.0f ? 0.0f : b.getWidth() - 16.0f;
    if (activeState)
        textWidth = juce::jmax (0.0f, textWidth - 8.0f);

    g.setFont (fontForStyle (TextStyle::chip));
    g.setColour (textColour);
    g.drawText (getButtonText(), juce::Rectangle<float> (b.getX() + 8.0f, b.getY(), textWidth, b.getHeight()),
                juce::Justification::centred, true);

    // The last button draws no divider on its right edge.
    if (! last)
    {
        g.setColour (palette::borderHair.withMultipliedAlpha (toggled || highlighted ? 0.3f : 0.18f));
        g.fillRect (b.getRight() - 1.0f, b.getY() + 6.0f, 1.0f, juce::jmax (0.0f, b.getHeight() - 12.0f));
    }

    if (wicker::widgets::showsFocusOutline (*this))
        wicker::widgets::paintFocusRing (g, b.reduced (2.0f), 0, 4.0f);

    // The content mark is a 4 px dot 7 to 11 px in from the right edge, brighter on the shown
    // page.
    if (activeState)
    {
        g.setColour (palette::accentLive.withMultipliedAlpha (toggled ? 0.72f : 0.42f));
        g.fillEllipse (b.getRight() - 11.0f, b.getY() + 6.0f, 4.0f, 4.0f);
    }
}

//==============================================================================
StatusFooter::StatusFooter (juce::AudioProcessorValueTreeState& s)
    : helpButton ("Help", iconDrawable (IconId::info, 16)),
      state (s)
{
    for (auto& button : pageButtons)
        addAndMakeVisible (button);

    addAndMakeVisible (helpButton);

    pageButtons[1].setDescriptions ("Set how patterns, arp, latch, and macros respond while playing",
                                    "performance controls active", "performance controls idle");
    pageButtons[2].setDescriptions ("Write the sequence. Preview it here; enable Seq on Perform for playable triggering",
                                    "pattern programmed", "pattern empty");
    pageButtons[3].setDescriptions ("Effects workspace", "effects enabled", "effects empty");
    pageButtons[4].setDescriptions ("Matrix workspace", "matrix has routes", "matrix empty");

    helpButton.setTitle ("Help");
    helpButton.setTooltip ("Open help for the current page.");
    helpButton.setHelpText ("Open help for the current page.");
    // This replaces the tooltip and help text set just above with "Help for Sound", since
    // activePage starts at 0; the title stays "Help".
    setHelpTooltip (activePage);
    helpButton.onClick = [this] { if (onHelp) onHelp(); };

    // Each click captures its own index and runs through selectPage, so the callback fires on
    // every click, even on the page already shown.
    for (int i = 0; i < numMainPages; ++i)
        pageButtons[(size_t) i].onClick = [this, i] { selectPage (i); };

    // The initial toggle matches activePage 0 without sending a notification.
    pageButtons[0].setToggleState (true, juce::dontSendNotification);
    pageButtons[4].setLast (true);

    addAndMakeVisible (audioChip);
    // Fills the audio chip from the defaults: running, 48 kHz, 0% CPU.
    refreshAudioStatus();

    // Chip slots take table rows 5, 1, 2, 3, 4 in that order; slot 0 is the chip whose bounds
    // lfoSourceChipBounds reports, and slot 2 shows "Keytrack" instead of its row's display name.
    sourceChips[0] = makeSourceChip (5, {});
    sourceChips[1] = makeSourceChip (1, {});
    sourceChips[2] = makeSourceChip (2, "Keytrack");
    sourceChips[3] = makeSourceChip (3, {});
    sourceChips[4] = makeSourceChip (4, {});

    for (auto& chip : sourceChips)
        addAndMakeVisible (*chip);
}

StatusFooter::~StatusFooter()
{
    // The chips are destroyed last to first, before any member destructor runs.
    for (auto it = sourceChips.rbegin(); it != sourceChips.rend(); ++it)
        it->reset();
}

void StatusFooter::setRoutingRegistry (matrix::RoutingRegistry* registry)
{
    // Every slot holds a chip from the constructor on, so each is dereferenced without a check.
    for (auto& chip : sourceChips)
        chip->setRoutingRegistry (registry);
}

std::unique_ptr<SourceChip> StatusFooter::makeSourceChip (int source, const juce::String& description)
{
    // An out-of-range source is clamped to the table's first or last row.
    const auto& row = matrix::modulationSources[(size_t) juce::jlimit (0, matrix::numModulationSources - 1, source)];
    auto chip = std::make_unique<SourceChip> (row.id, row.chipLabel);
    chip->setSourceWithDescription (row.id, row.chipLabel, description.isNotEmpty() ? description : juce::String (row.displayName), false);
    chip->setCompact (true);
    chip->setValueTreeState (&state);
    return chip;
}

// Only this path calls onPageSelected; the help tooltip is left alone and must be updated through
// setHelpTooltip.
void StatusFooter::selectPage (int page)
{
    const auto changed = page != activePage;
    activePage = page;

    for (int i = 0; i < numMainPages; ++i)
        pageButtons[(size_t) i].setToggleState (i == page, juce::dontSendNotification);

    if (changed)
        repaint();

    if (onPageSelected)
        onPageSelected (static_cast<MainPage> (page));
}

void StatusFooter::setActivePage (int page)
{
    const auto changed = page != activePage;
    activePage = page;

    for (int i = 0; i < numMainPages; ++i)
        pageButtons[(size_t) i].setToggleState (i == page, juce::dontSendNotification);

    if (changed)
        repaint();
}

void StatusFooter::setHelpTooltip (int page)
{
    const auto text = "Help for " + pageName (page);
    helpButton.setTooltip (text);
    helpButton.setHelpText (text);
}

// An out-of-range or unchanged page is ignored; all states are then pushed, and each button's own
// equality check leaves unchanged buttons unrepainted.
void StatusFooter::setPageState (int page, bool active)
{
    if (page < 0 || page >= numMainPages || pageStates[(size_t) page] == active)
        return;

    pageStates[(size_t) page] = active;

    for (int i = 0; i < numMainPages; ++i)
        pageButtons[(size_t) i].setActiveState (pageStates[(size_t) i]);
}

void StatusFooter::setAudioRunning (bool running)
{
    if (running == audioRunning)
        return;

    audioRunning = running;
    refreshAudioStatus();
}

void StatusFooter::setSampleRate (double hz)
{
    if (compat::approximatelyEqual (hz, sampleRate))
        return;

    sampleRate = hz;
    refreshAudioStatus();
}

void StatusFooter::setCpuLoad (float percent)
{
    if (compat::approximatelyEqual (percent, cpuLoad))
        return;

    cpuLoad = percent;
    refreshAudioStatus();
}

// The rate shows whole kHz when it is near an integer and one decimal otherwise: 48000 gives "48
// kHz", 44100 gives "44.1 kHz". CPU is printed without decimals, while the warning colour compares
// the unrounded value with 70.
void StatusFooter::refreshAudioStatus()
{
    const auto kHz = sampleRate / 1000.0;
    const auto whole = std::round (kHz);
    const auto rate = compat::approximatelyEqual (kHz, whole) ? juce::String ((int) whole) + " kHz"
                                                            : juce::String (kHz, 1) + " kHz";
    const auto cpu = juce::String::formatted ("CPU %.0f%%", (double) cpuLoad);
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));

    // The status is the on/off word, the rate and the CPU text joined by the separator above.
    audioStatus = (audioRunning ? "On" : "Off") + dot + rate + dot + cpu;
    audioStatusColour = cpuLoad >= 70.0f ? palette::semanticWarn : palette::textTertiary;

    audioChip.setValueText (audioStatus);
    // The usual colour as a role, so that it follows theme changes between refreshes.
    if (cpuLoad >= 70.0f)
        audioChip.setValueColour (audioStatusColour);
    else
        audioChip.setValueRole (wicker::theme::ColourRole::textMuted);
    audioChip.setTitle ("Audio status");
    audioChip.setHelpText (audioStatus);
    audioChip.repaint();
}

// Returns an empty rectangle when the slot holds no chip.
juce::Rectangle<int> StatusFooter::lfoSourceChipBounds() const
{
    return sourceChips[0] != nullptr ? sourceChips[0]->getBounds() : juce::Rectangle<int>();
}

// Measures the label in the label style, rounds up and adds 18 px padding, with a floor of 44: a
// 30 px text gives 48, a 20 px text gives 44.
int StatusFooter::sourceChipWidth (const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (wicker::typography::font (wicker::typography::TextStyle::label), text, 0.0f, 0.0f);
    const auto width = (int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth());
    return juce::jmax (44, width + 18);
}

std::array<juce::Rectangle<int>, 5> StatusFooter::layoutSourceChips (std::array<int, 5> widths, int x, int y, int available)
{
    int sum = 0;
    for (auto w : widths)
        sum += w;

    // The 32 px are the four 8 px gaps between the five chips. Widths of 60 each in 408 px leave
    // 408 - 332 = 76 spare, shared as 15 each plus the remainder of 1 to the first chip, giving 76
    // + 4 × 75 + 32 = 408.
    const auto spare = juce::jmax (0, available - (32 + sum));

    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] += spare / 5 + ((int) i < spare % 5 ? 1 : 0);

    std::array<juce::Rectangle<int>, 5> bounds;
    auto left = available;

    for (size_t i = 0; i < widths.size(); ++i)
    {
        // Once the band is used up, the remaining chips keep empty rectangles.
        if (left <= 0)
            continue;

        const auto w = juce::jmin (widths[i], left);
        bounds[i] = { x, y, w, 44 };
        x += w;
        left -= w;

        // A gap goes only between chips and only when more than 8 px would remain, so a squeezed
        // chip runs up to the band's end.
        if (i < 4 && left > 8)
        {
            x += 8;
            left -= 8;
        }
    }

    return bounds;
}

void StatusFooter::paint (juce::Graphics& g)
{
    const auto y0 = (float) rowTop();
    // The 520 px strip sits behind the five 104 px page buttons; the dividers separate page
    // buttons, chip band, audio chip and help button.
    const auto strip = juce::Rectangle<float> (0.0f, y0, 520.0f, 44.0f);
    const auto& theme = wicker::theme::current();

    g.setColour (theme.colour (wicker::theme::ColourRole::surfaceRaised).withMultipliedAlpha (0.18f));
    g.fillRoundedRectangle (strip, 2.0f);
    g.setColour (palette::borderHair.withMultipliedAlpha (0.38f));
    g.drawRoundedRectangle (strip.getX() + 0.5f, strip.getY() + 0.5f, juce::jmax (0.0f, strip.getWidth() - 1.0f),
                            juce::jmax (0.0f, strip.getHeight() - 1.0f), 2.0f, 1.0f);

    g.setColour (palette::borderHair.withMultipliedAlpha (0.42f));
    for (const auto x : { 534.0f, 966.0f, 1182.0f })
        g.fillRect (x, y0 + 4.0f, 1.0f, 36.0f);
}

void StatusFooter::resized()
{
    const auto y0 = rowTop();

    // Buttons sit edge to edge at x = i × 104, filling exactly the 520 px strip that paint draws.
    for (int i = 0; i < numMainPages; ++i)
        pageButtons[(size_t) i].setBounds (i * 104, y0, 104, 44);

    std::array<int, 5> widths {};
    for (size_t i = 0; i < sourceChips.size(); ++i)
        widths[i] = sourceChips[i] != nullptr ? sourceChipWidth (sourceChips[i]->getLabel()) : 44;

    const auto bounds = layoutSourceChips (widths, chipBandX, y0, chipBandWidth);
    for (size_t i = 0; i < sourceChips.size(); ++i)
        if (sourceChips[i] != nullptr)
            sourceChips[i]->setBounds (bounds[i]);

    // The audio chip (980 to 1168) and help button (1240 to 1284) sit in the gaps between the
    // dividers drawn at 966 and 1182.
    audioChip.setBounds (980, y0, 188, 44);
    helpButton.setBounds (1240, y0, 44, 44);
}
} // namespace lantern::ui::widgets

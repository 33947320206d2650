/*
 * Draws the Effects page: a header line over two stacked racks, the voice rack holding the first
 * three effect cards and the master rack the last four. The constructor builds all seven cards
 * from the processor's parameter state and hands raw pointers to them to the racks, so the page
 * owns the cards while the racks only place them. resized() stacks header and racks top to bottom,
 * each capped by the height still left.
 */
#include "ui/widgets/FxPage.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"

namespace lantern::ui::widgets
{
namespace
{
constexpr int secondaryTier = 1;

// Nothing is drawn for empty text or a zero-sized area; text that does not fit ends in an
// ellipsis, and the style decides whether it is upper-cased.
void drawLine (juce::Graphics& g, TextStyle style, const juce::String& text, juce::Rectangle<int> area,
               juce::Colour colour, juce::Justification justification)
{
    if (text.isEmpty() || area.isEmpty())
        return;

    const auto upper = textStyleSpec (style).upper;
    g.setFont (fontForStyle (style));
    g.setColour (colour);
    g.drawText (upper ? text.toUpperCase() : text, area, justification, true);
}
} // namespace

FxPage::Header::Header()
{
    // The header takes no clicks itself, so clicks over it fall through to whatever lies beneath,
    // while its children would still receive theirs.
    setInterceptsMouseClicks (false, true);
}

FxPage::Header::~Header() = default;

void FxPage::Header::setTitle (const juce::String& text)
{
    if (text != title)
    {
        title = text;
        repaint();
    }
}

void FxPage::Header::setSubtitle (const juce::String& text)
{
    if (text != subtitle)
    {
        subtitle = text;
        repaint();
    }
}

void FxPage::Header::setStatus (const juce::String& text)
{
    if (text != status)
    {
        status = text;
        repaint();
    }
}

void FxPage::Header::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    auto area = getLocalBounds();
    const auto right = juce::Justification::centredRight;

    // Both right-hand labels are cut from the right edge, status first: status gets up to 148 px
    // at the far right, subtitle up to 200 px to its left, and the title gets whatever width
    // remains.
    if (status.isNotEmpty())
        drawLine (g, TextStyle::bodySmall, status, area.removeFromRight (juce::jmin (148, area.getWidth())), palette::textDisabled, right);

    if (subtitle.isNotEmpty())
        drawLine (g, TextStyle::bodySmall, subtitle, area.removeFromRight (juce::jmin (200, area.getWidth())), palette::textTertiary, right);

    drawLine (g, TextStyle::heading, title, area, palette::textPrimary, juce::Justification::centredLeft);

    g.setColour (palette::borderHair.withAlpha (0.36f));
    // The half-pixel offset puts the 1 px hairline fully inside the bottom row of pixels.
    g.drawLine (0.0f, (float) getHeight() - 0.5f, (float) getWidth(), (float) getHeight() - 0.5f, 1.0f);
}

FxPage::FxPage (LanternAudioProcessor& p)
    : processor (p),
      voiceRack ("VOICE"),
      masterRack ("MASTER")
{
    applyHierarchyTier (*this, secondaryTier);
    setInset (0);

    header.setTitle ("Effects");
    header.setSubtitle ("Voice rack into master rack");
    header.setStatus ("SERIAL FX");

    addAndMakeVisible (header);
    addAndMakeVisible (voiceRack);
    addAndMakeVisible (masterRack);

    auto& state = processor.getValueTreeState();
    multibandDriveCard = std::make_unique<MultibandDriveCard> (state, processor);
    modFxCard = std::make_unique<ModFxCard> (state, processor);
    postEqCard = std::make_unique<PostEqCard> (state, processor);
    delayCard = std::make_unique<DelayCard> (state, processor);
    reverbCard = std::make_unique<ReverbCard> (state, processor);
    bitCrushCard = std::make_unique<BitCrushCard> (state, processor);
    limiterCard = std::make_unique<LimiterCard> (state, processor);

    // All seven cards get the same tier and corner radius as the page.
    for (auto* card : std::initializer_list<wicker::widgets::SectionFrame*> { multibandDriveCard.get(), modFxCard.get(), postEqCard.get(),
                                                                               delayCard.get(), reverbCard.get(), bitCrushCard.get(),
                                                                               limiterCard.get() })
    {
        applyHierarchyTier (*card, secondaryTier);
        card->setCornerRadius (4.0f);
    }

    voiceRack.setCards ({ multibandDriveCard.get(), modFxCard.get(), postEqCard.get() });
    masterRack.setCards ({ delayCard.get(), reverbCard.get(), bitCrushCard.get(), limiterCard.get() });
}

// The cards are destroyed here, in the reverse of their creation order, before any member is
// destroyed, while the racks still hold pointers to them.
FxPage::~FxPage()
{
    limiterCard.reset();
    bitCrushCard.reset();
    reverbCard.reset();
    delayCard.reset();
    postEqCard.reset();
    modFxCard.reset();
    multibandDriveCard.reset();
}

void FxPage::resized()
{
    auto area = getContentBounds();

    header.setBounds (area.removeFromTop (juce::jmin (headerHeight, area.getHeight())));

    // The gaps are cut only when more than the gap remains: with 6 px left after the header, no
    // gap is taken and the voice rack gets those 6 px.
    if (area.getHeight() > 8)
        area.removeFromTop (8);

    voiceRack.setBounds (area.removeFromTop (juce::jmin (rackHeight, area.getHeight())));

    if (area.getHeight() > 16)
        area.removeFromTop (16);

    masterRack.setBounds (area.removeFromTop (juce::jmin (rackHeight, area.getHeight())));
}
} // namespace lantern::ui::widgets

/*
 * Lays out and draws the help overlay for one workspace page, looking up the page record and its
 * tutorial in the catalogue on every pass. computeLayout stacks rectangles down two Columns: a
 * header that stays clear of the close button, and a body below it. It measures wrapped text with
 * the same TextLayout and line cap that drawing uses, so each measured block matches what paint
 * draws. paint and resized both call computeLayout with the current bounds and page; paint draws
 * into the rectangles, and resized places the close and guide buttons. setPage refreshes the
 * title, the layout and the painting, while the buttons and Escape hand control to the onClose and
 * onStartTutorial callbacks.
 */
#include "ui/widgets/shared/HelpPanel.h"

#include "ui/IconSet.h"
#include "ui/StyledText.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "wicker/theme/Theme.h"

#include <cmath>

namespace lantern::ui::widgets
{
namespace
{
// Height of one label row and of a numbered badge, and the per-line allowance wrappedHeight uses
// to cap wrapped text.
constexpr int lineHeight = 22;

struct PageName
{
    const char* id;
    const char* name;
};

// In workspace page order; the learning document calls the Perform page "macros" and the Effects
// page "fx".
constexpr PageName helpPageNames[] = {
    { "sound", "Sound" }, { "macros", "Perform" }, { "pattern", "Pattern" }, { "fx", "Effects" }, { "matrix", "Matrix" }
};

// Any number outside the table, negatives included, falls back to entry 0; page 7 gives { "sound",
// "Sound" }, so the two public lookups never index past the five entries.
const PageName& pageNameOf (int page)
{
    return helpPageNames[page >= 0 && page < (int) std::size (helpPageNames) ? page : 0];
}

// The body text style with only its size replaced, so help text of every size shares the body
// style's other settings.
juce::Font bookFont (float size)
{
    auto spec = textStyleSpec (TextStyle::body);
    spec.size = size;
    return makeFont (spec, typeface (0));
}

// The display style at 28 px, drawn into the 38 px title row that computeLayout reserves.
juce::Font titleFont()
{
    auto spec = textStyleSpec (TextStyle::display);
    spec.size = 28.0f;
    return makeFont (spec, typeface (0));
}

// A single word-wrapped, top-left run; measuring and drawing both build their layout from this, so
// both break lines at the same places for a given width.
juce::AttributedString wrappedString (const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.setJustification (juce::Justification::topLeft);
    s.append (text, font, colour);
    return s;
}

// The layout height rounded up, capped at maxLines rows of 22 px; maxLines below 1 counts as 1. A
// layout 70.3 px tall with maxLines 2 gives min (71, 44) = 44.
int wrappedHeight (const juce::TextLayout& layout, int maxLines)
{
    return juce::jmin ((int) std::ceil (layout.getHeight()), juce::jmax (1, maxLines) * lineHeight);
}

void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                      juce::Colour colour, int maxLines)
{
    // Nothing is drawn for empty text or an empty area, matching the 0 height that
    // measureWrappedTextHeight gives those cases.
    if (text.isEmpty() || area.isEmpty())
        return;

    juce::TextLayout layout;
    layout.createLayout (wrappedString (text, font, colour), (float) area.getWidth());

    // The saved state restores the clip once drawing ends, so later blocks are not cut by this
    // one's clip; the reduced clip hides any lines past the cap even though the whole layout is
    // drawn.
    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.withHeight (juce::jmin (area.getHeight(), wrappedHeight (layout, maxLines))));
    layout.draw (g, area.toFloat());
}

// Walks a column downwards: every block gets at most the height left, and nothing at all once the
// width or the height is used up; a gap is only taken when more than the gap remains.
class Column
{
public:
    explicit Column (juce::Rectangle<int> area) : rest (area) {}

    // A negative request is treated as 0.
    juce::Rectangle<int> take (int height)
    {
        if (rest.getWidth() <= 0 || rest.getHeight() <= 0)
            return {};

        return rest.removeFromTop (juce::jmin (juce::jmax (0, height), rest.getHeight()));
    }

    void gap (int height)
    {
        if (rest.getHeight() > height)
            rest.removeFromTop (height);
    }

    int width() const { return rest.getWidth(); }

private:
    juce::Rectangle<int> rest;
};
} // namespace

// The guide button is added hidden; resized decides whether it shows. The panel takes keyboard
// focus so that keyPressed can receive Escape.
HelpPanel::HelpPanel (const learning::Catalogue& c)
    : catalogue (c),
      closeButton ("Close help",
                   [] (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour)
                   { paintIcon (g, IconId::close, area, colour, 10.0f); }),
      guideButton ("Guide me", 1)
{
    closeButton.setTitle ("Close help");
    closeButton.setTooltip ("Close help");
    closeButton.setHelpText ("Close the help panel.");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    guideButton.setTitle ("Guide me");
    guideButton.setTooltip ("Start the guided tutorial for this page.");
    guideButton.setHelpText ("Start the guided tutorial for this page.");
    guideButton.onClick = [this]
    {
        // The page is looked up again at click time, so the id sent belongs to whatever page is
        // shown then; with no tutorial id or no handler the click does nothing.
        if (const auto* shown = findShownPage(); shown != nullptr && shown->tutorial.isNotEmpty() && onStartTutorial)
            onStartTutorial (shown->tutorial);
    };
    addChildComponent (guideButton);

    setTitle (titleText());
    setWantsKeyboardFocus (true);
}

HelpPanel::~HelpPanel() = default;

juce::String HelpPanel::learningPageId (int p)
{
    return pageNameOf (p).id;
}

juce::String HelpPanel::pageDisplayName (int p)
{
    return pageNameOf (p).name;
}

void HelpPanel::setPage (int newPage)
{
    // Setting the same page again skips the relayout. No range check is made: an out-of-range
    // number is stored as is but shows Sound.
    if (newPage == page)
        return;

    page = newPage;
    setTitle (titleText());
    // The bounds have not changed, so resized is called directly to move the guide button and
    // update its visibility for the new page.
    resized();
    repaint();
}

const learning::Page* HelpPanel::findShownPage() const
{
    return catalogue.findPage (learningPageId (page));
}

const learning::Tutorial* HelpPanel::findShownTutorial() const
{
    const auto* shown = findShownPage();
    return shown != nullptr && shown->tutorial.isNotEmpty() ? catalogue.findTutorial (shown->tutorial) : nullptr;
}

juce::String HelpPanel::titleText() const
{
    return pageDisplayName (page) + " Help";
}

juce::String HelpPanel::relatedText (const learning::Page& p)
{
    juce::StringArray titles;

    for (const auto& topic : p.related)
        titles.add (topic.title.isNotEmpty() ? topic.title : topic.id);

    return titles.joinIntoString (" / ");
}

juce::Font HelpPanel::helpBodyFont()
{
    return bookFont (15.0f);
}

int HelpPanel::measureWrappedTextHeight (const juce::String& text, int width, const juce::Font& font, int maxLines)
{
    if (text.isEmpty() || width <= 0)
        return 0;

    juce::TextLayout layout;
    layout.createLayout (wrappedString (text, font, juce::Colours::black), (float) width);
    return wrappedHeight (layout, maxLines);
}

// The page is a parameter rather than the shown page, so the layout of any page can be worked out
// for any bounds.
HelpPanel::Layout HelpPanel::computeLayout (juce::Rectangle<int> bounds, const learning::Page* shownPage) const
{
    Layout l;
    // A 24 px margin on every side. Bounds of 400×600 at the origin give content (24, 24, 352,
    // 552) and a 44 px close button at x 332, y 24.
    l.content = { bounds.getX() + 24, bounds.getY() + 24, juce::jmax (0, bounds.getWidth() - 48),
                  juce::jmax (0, bounds.getHeight() - 48) };
    l.closeButton = { l.content.getRight() - 44, l.content.getY(), 44, 44 };

    // The header leaves the close button's column free.
    Column header (l.content.withTrimmedRight (juce::jmin (60, l.content.getWidth())));
    l.kicker = header.take (lineHeight);
    header.gap (4);
    l.title = header.take (38);
    header.gap (8);

    // The body starts 72 px down, below the header's kicker (22), gap (4), title (38) and gap (8).
    Column body (l.content.withTrimmedTop (juce::jmin (72, l.content.getHeight())));
    const auto width = body.width();
    const auto bodyFont = helpBodyFont();

    // The fallback text must match the one paint draws, or the measured height would not fit the
    // drawn text.
    const auto summary = shownPage != nullptr ? shownPage->summary : juce::String ("Help for this page is not available yet.");
    l.summary = body.take (measureWrappedTextHeight (summary, width, bodyFont, 4));
    body.gap (32);

    if (shownPage != nullptr && ! shownPage->tryThis.isEmpty())
    {
        l.tryThisLabel = body.take (lineHeight);
        body.gap (8);

        // At most maxActions items are laid out. Text is measured 38 px narrower because
        // drawTryThisItem keeps that column for the badge, and each row is at least one line tall
        // so the badge fits.
        for (int i = 0; i < juce::jmin (maxActions, shownPage->tryThis.size()); ++i)
        {
            const auto textHeight = measureWrappedTextHeight (shownPage->tryThis[i], width - 38, bodyFont, 3);
            l.actions.push_back (body.take (juce::jmax (lineHeight, textHeight)));
            body.gap (16);
        }

        body.gap (8);
    }

    const auto* tutorial = shownPage != nullptr && shownPage->tutorial.isNotEmpty()
                               ? catalogue.findTutorial (shownPage->tutorial)
                               : nullptr;

    if (tutorial != nullptr)
    {
        l.guidedLabel = body.take (lineHeight);
        body.gap (8);
        l.tutorialTitle = body.take (lineHeight);
        body.gap (4);
        l.tutorialSummary = body.take (measureWrappedTextHeight (tutorial->summary, width, bodyFont, 2));
        body.gap (24);
        l.guideButton = body.take (44);
        body.gap (24);
    }

    if (shownPage != nullptr && ! shownPage->related.empty())
    {
        l.relatedLabel = body.take (lineHeight);
        body.gap (8);
        // 44 px is two 22 px lines, the same cap paint gives the related text.
        l.relatedText = body.take (44);
    }

    return l;
}

void HelpPanel::paint (juce::Graphics& g)
{
    wicker::theme::paintSurfaceRole (g, getLocalBounds().toFloat(), wicker::theme::SurfaceRole::surfaceCard);

    const auto* shown = findShownPage();
    // The layout is rebuilt from the current bounds and page on every paint, so nothing can go
    // stale between resizes.
    const auto l = computeLayout (getLocalBounds(), shown);
    const auto kicker = [&g] (const juce::String& text, juce::Rectangle<int> area)
    {
        drawStyledText (g, TextStyle::overline, text, area.toFloat(), palette::textTertiary,
                        juce::Justification::centredLeft);
    };

    kicker ("HELP", l.kicker);

    g.setFont (titleFont());
    g.setColour (palette::textPrimary);
    g.drawText (titleText(), l.title, juce::Justification::centredLeft, true);

    const auto bodyFont = helpBodyFont();
    drawWrappedText (g, shown != nullptr ? shown->summary : juce::String ("Help for this page is not available yet."),
                     l.summary, bodyFont, palette::textSecondary, 4);

    // With no page record only the kicker, title and fallback summary are drawn.
    if (shown == nullptr)
        return;

    if (! shown->tryThis.isEmpty())
    {
        kicker ("TRY THIS", l.tryThisLabel);

        // Iterating the laid-out rectangles rather than tryThis keeps the drawn items to the count
        // computeLayout made room for.
        for (size_t i = 0; i < l.actions.size(); ++i)
            drawTryThisItem (g, (int) i, shown->tryThis[(int) i], l.actions[i]);
    }

    // The same lookup computeLayout made for this page, so the label, title and summary rectangles
    // have been filled.
    if (const auto* tutorial = findShownTutorial())
    {
        kicker ("GUIDED", l.guidedLabel);

        g.setFont (bookFont (15.0f).boldened());
        g.setColour (palette::textPrimary);
        g.drawText (tutorial->title, l.tutorialTitle, juce::Justification::centredLeft, true);

        drawWrappedText (g, tutorial->summary, l.tutorialSummary, bodyFont, palette::textSecondary, 2);
    }

    if (! shown->related.empty())
    {
        kicker ("RELATED", l.relatedLabel);
        drawWrappedText (g, relatedText (*shown), l.relatedText, bookFont (13.0f), palette::accentPrimaryText, 2);
    }
}

void HelpPanel::drawTryThisItem (juce::Graphics& g, int index, const juce::String& text, juce::Rectangle<int> area) const
{
    // The badge column is 38 px, or the whole area when narrower. When the row is shorter than a
    // line the badge is centred on it vertically; otherwise it sits level with the first text
    // line.
    auto column = area.removeFromLeft (juce::jmin (38, area.getWidth()));
    const auto badgeY = column.getHeight() < lineHeight ? column.getCentreY() - lineHeight / 2 : column.getY();
    const juce::Rectangle<int> badge (column.getCentreX() - lineHeight / 2, badgeY, lineHeight, lineHeight);

    g.setColour (palette::accentPrimary.withAlpha (0.18f));
    // An 18 px circle inset by 2 px, centred inside the 22 px badge square.
    g.fillEllipse ((float) badge.getX() + 2.0f, (float) badge.getY() + 2.0f, 18.0f, 18.0f);

    g.setFont (bookFont (textStyleSpec (TextStyle::bodySmall).size).boldened());
    g.setColour (palette::accentPrimaryText);
    g.drawText (juce::String (index + 1), badge, juce::Justification::centred, false);

    // What is left after the badge column gets the text, capped at three lines, the same width and
    // cap computeLayout measured it with.
    drawWrappedText (g, text, area, helpBodyFont(), palette::textSecondary, 3);
}

bool HelpPanel::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed only when a close handler exists; otherwise false lets the key reach
    // other components.
    if (key == juce::KeyPress::escapeKey && onClose)
    {
        onClose();
        return true;
    }

    return false;
}

void HelpPanel::resized()
{
    const auto l = computeLayout (getLocalBounds(), findShownPage());
    closeButton.setBounds (l.closeButton);

    // A squeezed panel may leave the button no room; it stays shown so that it reappears in place.
    guideButton.setBounds (l.guideButton);
    // Visibility follows whether the catalogue has the page's tutorial, independent of whether the
    // layout found room for the button.
    guideButton.setVisible (findShownTutorial() != nullptr);
}
} // namespace lantern::ui::widgets

/*
 * Shows the help for one of five workspace pages: a summary, up to three numbered "try this"
 * steps, the page's guided tutorial with a button that starts it, and its related topics, all
 * looked up in the learning catalogue by page id. computeLayout() is shared by paint() and
 * resized(), so the buttons are placed on the same rows the painted text uses. The rows depend on
 * the page's record, so changing the page lays the panel out again. The owner supplies onClose and
 * onStartTutorial; with neither set, close and escape do nothing.
 */
#include "ui/widgets/HelpPanel.h"

#include "ui/IconSet.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "wicker/theme/Theme.h"

#include <cmath>

namespace lantern::ui::widgets
{
namespace
{
const char* const pageIds[] = { "sound", "macros", "pattern", "fx", "matrix" };
const char* const pageNames[] = { "Sound", "Perform", "Pattern", "Effects", "Matrix" };
constexpr int lineHeight = 22;

// Any index outside 0..4 falls back to the first page.
int pageIndex (int page) { return page >= 0 && page < 5 ? page : 0; }

juce::Font bookFont (float size)
{
    return makeFont (textStyleSpec (TextStyle::body), typeface (0)).withHeight (size);
}

juce::Font helpBodyFont() { return bookFont (15.0f); }

juce::TextLayout layoutText (const juce::String& text, float width, const juce::Font& font, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setJustification (juce::Justification::topLeft);
    attributed.append (text, font, colour);

    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    return layout;
}

// The height is capped at maxLines rows of 22 px: text that lays out 100 px tall with maxLines 4
// measures min(100, 88) = 88.
int measureWrappedTextHeight (const juce::String& text, int width, const juce::Font& font, int maxLines)
{
    if (text.isEmpty() || width <= 0)
        return 0;

    const auto layout = layoutText (text, (float) width, font, juce::Colours::black);
    return juce::jmin ((int) std::ceil (layout.getHeight()), juce::jmax (1, maxLines) * lineHeight);
}

void drawWrappedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
                      juce::Colour colour, int maxLines)
{
    if (text.isEmpty() || area.isEmpty())
        return;

    const auto layout = layoutText (text, (float) area.getWidth(), font, colour);
    const auto height = juce::jmin ((int) std::ceil (layout.getHeight()), juce::jmax (1, maxLines) * lineHeight);

    juce::Graphics::ScopedSaveState saved (g);
    // The layout is drawn into the whole area but clipped to the capped height, so lines past
    // maxLines or past the area are hidden rather than spilling into the next row.
    g.reduceClipRegion (area.withHeight (juce::jmin (height, area.getHeight())));
    layout.draw (g, area.toFloat());
}

// Hands out rows from the top of a shrinking area: each block gets what is left, gaps only when
// more than the gap remains.
struct RowCutter
{
    juce::Rectangle<int> area;

    juce::Rectangle<int> take (int height)
    {
        const auto h = juce::jmin (height, area.getHeight());

        if (area.getWidth() <= 0 || h <= 0)
            return {};

        return area.removeFromTop (h);
    }

    void gap (int height)
    {
        if (area.getHeight() > height)
            area.removeFromTop (height);
    }
};

void drawKicker (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setFont (fontForStyle (TextStyle::overline));
    g.setColour (palette::textTertiary);
    g.drawText (textStyleSpec (TextStyle::overline).upper ? text.toUpperCase() : text, area,
                juce::Justification::centredLeft, true);
}
} // namespace

HelpPanel::HelpPanel (const learning::Catalogue& c)
    : catalogue (c),
      closeButton ("Close help",
                   [] (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour)
                   {
                       paintIcon (g, IconId::close, area, colour, 10.0f);
                   })
{
    closeButton.setTitle ("Close help");
    closeButton.setTooltip ("Close help");
    closeButton.setHelpText ("Close the help panel.");
    // The callback is read at click time, so it may be installed after construction.
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (closeButton);

    guideButton.setTitle ("Guide me");
    guideButton.setTooltip ("Start the guided tutorial for this page.");
    guideButton.setHelpText ("Start the guided tutorial for this page.");
    guideButton.onClick = [this]
    {
        // The record is looked up again when the button is clicked, and nothing starts if the page
        // has no tutorial id or no callback is set.
        if (const auto* record = currentRecord(); record != nullptr && record->tutorial.isNotEmpty() && onStartTutorial)
            onStartTutorial (record->tutorial);
    };
    // Added hidden; resized() shows it only when the current page has a tutorial.
    addChildComponent (guideButton);

    // This matches pageName (0) + " Help", the title setPage() would give the first page.
    setTitle ("Sound Help");
    setWantsKeyboardFocus (true);
}

HelpPanel::~HelpPanel() = default;

juce::String HelpPanel::pageId (int p) { return pageIds[pageIndex (p)]; }
juce::String HelpPanel::pageName (int p) { return pageNames[pageIndex (p)]; }

void HelpPanel::setPage (int newPage)
{
    if (newPage == page)
        return;

    page = newPage;
    setTitle (pageName (page) + " Help");
    // The layout depends on the new page's record, so the guide button's bounds and visibility
    // must be recomputed, not only repainted.
    resized();
    repaint();
}

const learning::Page* HelpPanel::currentRecord() const
{
    return catalogue.findPage (pageId (page));
}

const learning::Tutorial* HelpPanel::tutorialFor (const learning::Page* record) const
{
    // Null when there is no record or it names no tutorial; otherwise whatever the catalogue finds
    // for that id, which may itself be null.
    return record != nullptr && record->tutorial.isNotEmpty() ? catalogue.findTutorial (record->tutorial) : nullptr;
}

juce::String HelpPanel::relatedText (const learning::Page& record)
{
    juce::StringArray titles;
    for (const auto& topic : record.related)
        titles.add (topic.title.isNotEmpty() ? topic.title : topic.id);

    return titles.joinIntoString (" / ");
}

HelpPanel::Layout HelpPanel::computeLayout (juce::Rectangle<int> bounds, const learning::Page* record) const
{
    Layout layout;
    // Content is inset 24 px on every side, clamped to zero size when the panel is smaller than 48
    // px.
    layout.content = { bounds.getX() + 24, bounds.getY() + 24, juce::jmax (0, bounds.getWidth() - 48), juce::jmax (0, bounds.getHeight() - 48) };
    const auto& content = layout.content;
    layout.closeButton = { content.getRight() - 44, content.getY(), 44, 44 };

    // The header rows are 60 px narrower than the content so the kicker and title never run under
    // the 44 px close button at the top right.
    RowCutter header { content.withWidth (juce::jmax (0, content.getWidth() - 60)) };
    layout.kicker = header.take (22);
    header.gap (4);
    layout.title = header.take (38);
    header.gap (8);

    // The body starts 72 px below the content top, or at its bottom when the content is shorter.
    const auto bodyTop = juce::jmin (72, content.getHeight());
    RowCutter body { content.withTrimmedTop (bodyTop) };
    const auto width = content.getWidth();

    // This fallback text must stay the same as the one paint() draws, or the summary row would be
    // measured for different text.
    const auto summary = record != nullptr ? record->summary : juce::String ("Help for this page is not available yet.");
    layout.summary = body.take (measureWrappedTextHeight (summary, width, helpBodyFont(), 4));
    body.gap (32);

    if (record != nullptr && ! record->tryThis.isEmpty())
    {
        layout.tryThisLabel = body.take (22);
        body.gap (8);

        for (int i = 0; i < juce::jmin (3, record->tryThis.size()); ++i)
        {
            // Only the first three steps get rows; each is measured 38 px narrower to leave the
            // number badge's column, and is never shorter than one 22 px row.
            const auto h = juce::jmax (22, measureWrappedTextHeight (record->tryThis[i], width - 38, helpBodyFont(), 3));
            layout.actions.push_back (body.take (h));
            body.gap (16);
        }

        body.gap (8);
    }

    if (const auto* tutorial = tutorialFor (record))
    {
        layout.guidedLabel = body.take (22);
        body.gap (8);
        layout.tutorialTitle = body.take (22);
        body.gap (4);
        layout.tutorialSummary = body.take (measureWrappedTextHeight (tutorial->summary, width, helpBodyFont(), 2));
        body.gap (24);
        layout.guideButton = body.take (44);
        body.gap (24);
    }

    if (record != nullptr && ! record->related.empty())
    {
        layout.relatedLabel = body.take (22);
        body.gap (8);
        // Related topics get a fixed 44 px, two rows of 22, matching the two lines paint() allows.
        layout.relatedText = body.take (44);
    }

    return layout;
}

void HelpPanel::paint (juce::Graphics& g)
{
    wicker::theme::paintSurfaceRole (g, getLocalBounds().toFloat(), wicker::theme::SurfaceRole::surfaceCard);

    const auto* record = currentRecord();
    const auto layout = computeLayout (getLocalBounds(), record);

    drawKicker (g, "HELP", layout.kicker);

    g.setFont (makeFont (textStyleSpec (TextStyle::display), typeface (0)).withHeight (28.0f));
    g.setColour (palette::textPrimary);
    g.drawText (pageName (page) + " Help", layout.title, juce::Justification::centredLeft, true);

    drawWrappedText (g, record != nullptr ? record->summary : juce::String ("Help for this page is not available yet."),
                     layout.summary, helpBodyFont(), palette::textSecondary, 4);

    // Without a record only the header and the fallback summary are drawn.
    if (record == nullptr)
        return;

    if (! record->tryThis.isEmpty())
    {
        drawKicker (g, "TRY THIS", layout.tryThisLabel);

        // layout.actions holds at most three rows and never more than there are steps, so indexing
        // tryThis with i stays in range.
        for (size_t i = 0; i < layout.actions.size(); ++i)
        {
            auto area = layout.actions[i];
            auto column = area.removeFromLeft (juce::jmin (38, area.getWidth()));
            // The 22 px badge is centred on the step's first text row, 11 px down the column; a
            // column shorter than 22 px centres it instead.
            auto badge = juce::Rectangle<int> (22, 22).withCentre ({ column.getCentreX(), column.getY() + 11 });
            if (column.getHeight() < 22)
                badge.setCentre (column.getCentre());

            g.setColour (palette::accentPrimary.withMultipliedAlpha (0.18f));
            // The 18 px circle sits 2 px inside the 22 px badge on each side.
            g.fillEllipse ((float) badge.getX() + 2.0f, (float) badge.getY() + 2.0f, 18.0f, 18.0f);
            g.setFont (bookFont (textStyleSpec (TextStyle::bodySmall).size).boldened());
            g.setColour (palette::accentPrimaryText);
            g.drawText (juce::String ((int) i + 1), badge, juce::Justification::centred, false);

            drawWrappedText (g, record->tryThis[(int) i], area, helpBodyFont(), palette::textSecondary, 3);
        }
    }

    if (const auto* tutorial = tutorialFor (record))
    {
        drawKicker (g, "GUIDED", layout.guidedLabel);
        g.setFont (bookFont (15.0f).boldened());
        g.setColour (palette::textPrimary);
        g.drawText (tutorial->title, layout.tutorialTitle, juce::Justification::centredLeft, true);
        drawWrappedText (g, tutorial->summary, layout.tutorialSummary, helpBodyFont(), palette::textSecondary, 2);
    }

    if (! record->related.empty())
    {
        drawKicker (g, "RELATED", layout.relatedLabel);
        drawWrappedText (g, relatedText (*record), layout.relatedText, bookFont (13.0f), palette::accentPrimaryText, 2);
    }
}

bool HelpPanel::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed only when there is a close callback; otherwise it is left to the parent
    // components.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && onClose)
    {
        onClose();
        return true;
    }

    return false;
}

void HelpPanel::resized()
{
    const auto* record = currentRecord();
    const auto layout = computeLayout (getLocalBounds(), record);
    closeButton.setBounds (layout.closeButton);

    const auto hasTutorial = tutorialFor (record) != nullptr;
    // The button is hidden when the page has no tutorial the catalogue can find, so it never
    // starts a missing tutorial.
    guideButton.setVisible (hasTutorial);

    if (hasTutorial)
        guideButton.setBounds (layout.guideButton);
}
} // namespace lantern::ui::widgets

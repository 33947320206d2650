#include "ui/primitives/PageHeader.h"

#include "ui/StyledText.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"

#include <algorithm>
#include <cmath>

namespace lantern::ui::primitives
{
PageHeader::PageHeader()
{
    setInterceptsMouseClicks (false, true);
}

PageHeader::~PageHeader() = default;

void PageHeader::setTitle (const juce::String& text)
{
    if (text != title)
    {
        title = text;
        repaint();
    }
}

void PageHeader::setSubtitle (const juce::String& text)
{
    if (text != subtitle)
    {
        subtitle = text;
        repaint();
    }
}

void PageHeader::setStatus (const juce::String& text)
{
    if (text != status)
    {
        status = text;
        repaint();
    }
}

void PageHeader::setActions (std::vector<Action> newActions)
{
    for (const auto& old : actions)
    {
        const auto stillListed = std::any_of (newActions.begin(), newActions.end(),
                                              [&old] (const Action& a) { return a.component == old.component; });

        if (old.component != nullptr && ! stillListed && old.component->getParentComponent() == this)
            removeChildComponent (old.component);
    }

    actions = std::move (newActions);

    for (const auto& action : actions)
        if (action.component != nullptr)
            addAndMakeVisible (action.component);

    resized();
}

int PageHeader::actionRowWidth() const
{
    int total = 0;
    int listed = 0;

    for (const auto& action : actions)
    {
        if (action.component == nullptr)
            continue;

        total += juce::jmax (0, action.width);
        ++listed;
    }

    return listed > 0 ? total + actionGap * (listed - 1) : 0;
}

namespace
{
int textWidth (TextStyle style, const juce::String& text)
{
    const auto shown = textStyleSpec (style).upper ? text.toUpperCase() : text;
    return (int) std::ceil (fontForStyle (style).getStringWidthFloat (shown));
}
} // namespace

PageHeader::TextAreas PageHeader::textAreas() const
{
    auto text = getLocalBounds();
    text.removeFromRight (juce::jmin (actionRowWidth(), text.getWidth()));

    // The gap follows the list, not the row: a list of empty slots still keeps the texts clear.
    if (! actions.empty())
        text.removeFromRight (juce::jmin (actionGap, text.getWidth()));

    TextAreas areas;

    // The status gets the width its text needs beyond the usual 148 px (a count of routes grows
    // with the words in it), and a gap keeps it apart from the subtitle.
    if (status.isNotEmpty())
    {
        areas.status = text.removeFromRight (juce::jmin (juce::jmax (statusWidth, textWidth (TextStyle::bodySmall, status) + 2),
                                                         text.getWidth()));

        if (subtitle.isNotEmpty())
            text.removeFromRight (juce::jmin (textGap, text.getWidth()));
    }

    // The subtitle gets the usual 200 px, or the width its text needs beyond that, as long as the
    // title keeps the width its own text needs: in a narrow header the subtitle gives way first.
    if (subtitle.isNotEmpty())
    {
        const auto titleNeeds = textWidth (TextStyle::heading, title) + actionGap;
        const auto room = juce::jmax (0, text.getWidth() - titleNeeds);
        const auto wanted = juce::jmin (juce::jmax (subtitleWidth, textWidth (TextStyle::bodySmall, subtitle)), room);
        areas.subtitle = text.removeFromRight (wanted);
    }

    areas.title = text;
    return areas;
}

void PageHeader::resized()
{
    const auto bounds = getLocalBounds();
    auto remaining = bounds;
    remaining.removeFromLeft (juce::jmin (leftInset, remaining.getWidth()));

    const auto row = remaining.removeFromRight (juce::jmin (actionRowWidth(), remaining.getWidth()));
    const auto h = bounds.getHeight();

    auto rowHeight = h;
    auto y = bounds.getY();

    if (row.getWidth() > 0 && h > 0)
    {
        rowHeight = juce::jmin (maxActionHeight, h);
        y = bounds.getY() + (h - rowHeight) / 2;
    }

    auto x = row.getX();
    auto left = row.getWidth();

    for (const auto& action : actions)
    {
        if (action.component == nullptr)
            continue;

        const auto w = juce::jmin (juce::jmax (0, action.width), left);
        action.component->setBounds (x, y, w, juce::jmax (0, rowHeight));
        x += w;
        left -= w;

        const auto gap = juce::jmin (actionGap, left);
        x += gap;
        left -= gap;
    }
}

void PageHeader::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    const auto areas = textAreas();

    drawStyledText (g, TextStyle::heading, title, areas.title.toFloat(), palette::textPrimary,
                    juce::Justification::centredLeft);

    if (subtitle.isNotEmpty())
        drawStyledText (g, TextStyle::bodySmall, subtitle, areas.subtitle.toFloat(), palette::textTertiary,
                        juce::Justification::centredRight);

    if (status.isNotEmpty())
        // text.tertiary: the disabled grey does not read on the framed pages' surfaces.
        drawStyledText (g, TextStyle::bodySmall, status, areas.status.toFloat(), palette::textTertiary,
                        juce::Justification::centredRight);

    g.setColour (palette::borderHair.withAlpha (0.36f));
    g.drawLine (0.0f, (float) h - 0.5f, (float) w, (float) h - 0.5f, 1.0f);
}
} // namespace lantern::ui::primitives

/*
 * A full-page preset browser in three columns: a category rail, a results list with a search field
 * laid over its top, and a detail panel for the selected candidate with preview, load and
 * favourite controls. BrowseView::Impl owns a PresetBrowserModel and wires both ways: user actions
 * on the columns call into the model, and the model's callbacks push categories, results and the
 * candidate back to the columns. The rail and the list draw their own rows from a pixel scroll
 * offset. Impl's keepListPosition flag decides whether a results update replaces the list or keeps
 * its place. BrowseView adds keyboard handling and stops the preview when the browser is closed or
 * hidden.
 */
#include "ui/views/BrowseView.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/SettingsFile.h"
#include "ui/IconSet.h"
#include "ui/StyledText.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SurfacePainter.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/views/PresetAudition.h"
#include "ui/views/PresetBrowserModel.h"
#include "wicker/theme/Theme.h"
#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/EmptyState.h"
#include "wicker/widgets/SectionFrame.h"
#include "wicker/widgets/TextEditorStyle.h"

#include <cmath>

namespace lantern::ui::views
{
namespace
{
using lantern::presets::Entry;
using wicker::theme::ColourRole;
using wicker::theme::SurfaceRole;

// Fixed row pitches in pixels; hit tests and scrolling divide by these, so rows must be painted at
// the same pitch.
constexpr int railRowHeight = 44;
constexpr int resultRowHeight = 76;
// The top of the first row in both lists. Each list's view runs from here to 24 px above its
// bottom, which is why viewHeight is height − 108.
constexpr int listTop = 84;
// The bottom edge of the search field, which Impl lays at y 24 with a height of 44; the results
// header fills the 16 px band from here down to listTop.
constexpr int searchBottom = 24 + 44;

// Detail status block: name line 44, gap 8, state word 22, state text 22, gap 8, one line of tag
// chips 22.
constexpr float statusHeight = 126.0f;

// The colour is looked up on every call, so each paint follows the palette as the last theme
// change left it.
juce::Colour token (const char* path)
{
    return paletteColourForToken (path);
}

// Takes colours from the widget theme installed now, not from the palette tokens above.
juce::Colour role (ColourRole r)
{
    return wicker::theme::current().colour (r);
}

void text (juce::Graphics& g, TextStyle style, const juce::String& s, juce::Rectangle<float> area, juce::Colour colour,
           juce::Justification justification = juce::Justification::centredLeft)
{
    drawStyledText (g, style, s, area, colour, justification);
}

// Sets only the variant and enabled; callers add hover, selection and the other flags.
SurfaceState surface (int variant, bool enabled)
{
    SurfaceState state;
    state.variant = variant;
    state.enabled = enabled;
    return state;
}

// Ten points between an outer and an inner radius, starting straight up.
void paintStar (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool filled)
{
    // Vertex i lies i × 36 degrees clockwise from straight up, with even vertices on the outer
    // radius. In a 34 × 60 area the outer radius is 8.16 and the inner one 3.43.
    const auto outer = std::min (area.getWidth(), area.getHeight()) * 0.24f;
    const auto inner = outer * 0.42f;
    const auto centre = area.getCentre();
    juce::Path star;

    for (int i = 0; i < 10; ++i)
    {
        const auto radius = (i % 2 == 0) ? outer : inner;
        const auto angle = (float) i * 0.2f * juce::MathConstants<float>::pi;
        const juce::Point<float> p { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };

        if (i == 0)
            star.startNewSubPath (p);
        else
            star.lineTo (p);
    }

    star.closeSubPath();
    g.setColour (colour);

    if (filled)
        g.fillPath (star);
    else
        g.strokePath (star, juce::PathStrokeType (1.4f));
}

// Scroll offset that brings the row into a view of the given height, within the content's range.
int scrollToShow (int offset, int row, int rowHeight, int rowCount, int viewHeight)
{
    // A row above the view snaps to the view's top and a row below snaps to its bottom. With
    // offset 0, row height 76 and a 300 px view, row 5 (top 380) gives offset 156.
    const auto top = row * rowHeight;

    if (top < offset)
        offset = top;
    else if (top + rowHeight > offset + viewHeight)
        offset = top + rowHeight - viewHeight;

    // The result is clamped to the content's range; content shorter than the view always yields 0.
    return juce::jlimit (0, std::max (rowCount * rowHeight - viewHeight, 0), offset);
}

int wheelScroll (int offset, const juce::MouseWheelDetails& wheel, int rowHeight, int rowCount, int viewHeight)
{
    // Each unit of wheel delta moves 160 px, and a positive delta scrolls towards the top: a delta
    // of 0.25 moves 40 px.
    const auto moved = offset - juce::roundToInt (wheel.deltaY * 160.0f);
    return juce::jlimit (0, std::max (rowCount * rowHeight - viewHeight, 0), moved);
}

//==============================================================================
class CategoryRail final : public juce::Component
{
public:
    using Item = PresetBrowserModel::CategoryItem;

    // Paints its own category rows under a BROWSE overline and scrolls them by a pixel offset;
    // onSelect reports a changed selection by its index.
    CategoryRail() { setComponentID ("categoryRail"); }
    ~CategoryRail() override = default;

    std::function<void (int)> onSelect;

    // Keeps the caller's selection as given and only clamps the scroll, because a shorter item
    // list can lower the maximum.
    void setItems (std::vector<Item> newItems, int newSelected)
    {
        items = std::move (newItems);
        selected = newSelected;
        scroll = juce::jlimit (0, maxScroll(), scroll);
        repaint();
    }

    // Neither scrolls nor calls onSelect.
    void setSelected (int index)
    {
        selected = index;
        repaint();
    }

    int getSelected() const noexcept { return selected; }
    int getScroll() const noexcept { return scroll; }

    void mouseMove (const juce::MouseEvent& e) override
    {
        const auto row = rowAt (e.getPosition());

        // Repaints only when the pointer moves into another row or off every row.
        if (row != hovered)
        {
            hovered = row;
            repaint();
        }
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        if (hovered != -1)
        {
            hovered = -1;
            repaint();
        }
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        const auto row = rowAt (e.getPosition());

        // A click off the rows, or on the row already selected, does nothing, so onSelect fires
        // only when the selection changes.
        if (row < 0 || row == selected)
            return;

        selected = row;
        // A partly hidden row clicked at the view's edge is scrolled fully into view.
        scroll = scrollToShow (scroll, row, railRowHeight, (int) items.size(), viewHeight());
        repaint();

        if (onSelect)
            onSelect (row);
    }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        scroll = wheelScroll (scroll, wheel, railRowHeight, (int) items.size(), viewHeight());
        // Hover is cleared because another row now lies under the pointer; the next mouseMove sets
        // it again.
        hovered = -1;
        repaint();
    }

    juce::MouseCursor getMouseCursor() override
    {
        return rowAt (getMouseXYRelative()) >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
    }

    void paint (juce::Graphics& g) override
    {
        wicker::theme::paintSurfaceRole (g, getLocalBounds().toFloat(), SurfaceRole::surfaceCard);
        text (g, TextStyle::overline, "BROWSE", { 24.0f, 24.0f, (float) getWidth() - 48.0f, 22.0f }, token ("text.tertiary"));

        const auto listArea = juce::Rectangle<int> (24, listTop, getWidth() - 48, viewHeight());
        // The clip stops rows scrolled past either end from drawing over the overline or the
        // bottom margin, and it is restored when paint returns.
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (listArea);

        for (int i = 0; i < (int) items.size(); ++i)
        {
            const juce::Rectangle<int> row (24, listTop + railRowHeight * i - scroll, getWidth() - 48, railRowHeight);

            // Rows that lie wholly outside the view are skipped.
            if (! row.intersects (listArea))
                continue;

            const auto isSelected = i == selected;

            if (isSelected || i == hovered)
            {
                // Variant 15 is SurfaceVariant::row. Only hovered or selected rows get a plate;
                // the others draw on the card alone.
                auto state = surface (15, true);
                state.hovered = i == hovered;
                state.selected = isSelected;
                paintSurface (g, row.toFloat(), state);
            }

            if (isSelected)
            {
                g.setColour (role (ColourRole::accentSelection));
                // A 6 px square centred in the 44 px row (19 + 6 + 19), near the plate's left
                // edge.
                g.fillRect (29, row.getY() + 19, 6, 6);
            }

            // A selected label shifts 8 px right to clear the square and loses 8 px of width. 42
            // px stay free on the right for the count, which ends 32 px from the edge.
            const auto labelX = isSelected ? 40 : 32;
            const auto labelWidth = (getWidth() - 64 - (isSelected ? 8 : 0)) - 42;
            text (g, TextStyle::body, items[(size_t) i].label,
                  { (float) labelX, (float) row.getY(), (float) labelWidth, (float) railRowHeight },
                  token (isSelected ? "text.primary" : "text.secondary"));
            text (g, TextStyle::bodySmall, juce::String (items[(size_t) i].count),
                  { (float) getWidth() - 32.0f - 42.0f, (float) row.getY(), 42.0f, (float) railRowHeight },
                  token (isSelected ? "accent.primaryText" : "text.tertiary"), juce::Justification::centredRight);
        }
    }

    int rowAt (juce::Point<int> p) const
    {
        if (p.x < 24 || p.x >= getWidth() - 24 || p.y < listTop || p.y >= getHeight() - 24)
            return -1;

        // This uses the same bounds as the painted list area. For example, y 150 with scroll 20
        // gives (150 + 20 − 84) / 44 = row 1; a point past the last item gives -1.
        const auto row = (p.y + scroll - listTop) / railRowHeight;
        return juce::isPositiveAndBelow (row, (int) items.size()) ? row : -1;
    }

private:
    // The height minus the 84 px top and the 24 px bottom margin, never negative.
    int viewHeight() const { return std::max (getHeight() - 108, 0); }
    int maxScroll() const { return std::max ((int) items.size() * railRowHeight - viewHeight(), 0); }

    std::vector<Item> items;
    int selected = 0;
    // -1 while the pointer is over no row.
    int hovered = -1;
    // Pixels scrolled from the top, kept within 0..maxScroll.
    int scroll = 0;
};

//==============================================================================
class ResultsList final : public juce::Component
{
public:
    // Lists results as numbered rows with a name, a description, a favourite star and a CURRENT or
    // CANDIDATE badge. When there are no results, an empty state covers the list area.
    ResultsList()
    {
        setComponentID ("resultsList");
        empty.setTitle ("No matching presets");
        empty.setMessage ("Clear the search or choose another category.");
        empty.setIcon (iconDrawable (IconId::search, 32));
        addChildComponent (empty);
    }

    ~ResultsList() override = default;

    std::function<void (int)> onSelect;
    std::function<void (int)> onActivate;
    std::function<bool (juce::StringRef key)> isFavourite;

    // Takes a new result set with its selection, back at the top.
    void setResults (std::vector<const Entry*> newResults, int newSelected)
    {
        results = std::move (newResults);
        // A selection out of range, such as -1 for none, leaves no row selected.
        selected = juce::isPositiveAndBelow (newSelected, (int) results.size()) ? newSelected : -1;
        scroll = 0;
        empty.setVisible (results.empty());
        placeEmptyState();
        repaint();
    }

    // True when other holds the same entry pointers in the same order.
    bool hasResults (const std::vector<const Entry*>& other) const { return other == results; }

    // Ignores indices out of range, scrolls the row into view and reports it through onSelect,
    // even when that row was already selected.
    void select (int index)
    {
        if (! juce::isPositiveAndBelow (index, (int) results.size()))
            return;

        selected = index;
        scroll = scrollToShow (scroll, index, resultRowHeight, (int) results.size(), viewHeight());
        repaint();

        if (onSelect)
            onSelect (index);
    }

    // Follows a selection made elsewhere, without reporting it back.
    void showSelection (int index)
    {
        // An index out of range clears the selection and leaves the scroll where it was.
        selected = juce::isPositiveAndBelow (index, (int) results.size()) ? index : -1;

        if (selected >= 0)
            scroll = scrollToShow (scroll, selected, resultRowHeight, (int) results.size(), viewHeight());

        repaint();
    }

    void setCurrentKey (const juce::String& key)
    {
        currentKey = key;
        repaint();
    }

    void setHeader (const juce::String& header)
    {
        headerText = header;
        repaint();
    }

    int getSelected() const noexcept { return selected; }
    int getScroll() const noexcept { return scroll; }
    int getResultCount() const noexcept { return (int) results.size(); }
    const wicker::widgets::EmptyState& getEmptyState() const noexcept { return empty; }

    void mouseDown (const juce::MouseEvent& e) override
    {
        const auto p = e.getPosition();

        if (p.x < 24 || p.x >= getWidth() - 24 || p.y < listTop || p.y >= getHeight() - 24)
            return;

        const auto row = (p.y + scroll - listTop) / resultRowHeight;

        if (! juce::isPositiveAndBelow (row, (int) results.size()))
            return;

        // The selection is reported first, so the model already holds this row when a double click
        // loads it.
        select (row);

        if (e.getNumberOfClicks() >= 2 && onActivate)
            onActivate (row);
    }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        scroll = wheelScroll (scroll, wheel, resultRowHeight, (int) results.size(), viewHeight());
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        wicker::theme::paintSurfaceRole (g, getLocalBounds().toFloat(), SurfaceRole::surfaceCard);
        // The search field lies over the list's top; the header takes the band between it and
        // the first row.
        text (g, TextStyle::overline, headerText, headerArea().toFloat(), token ("text.tertiary"));

        const auto listArea = juce::Rectangle<int> (24, listTop, getWidth() - 48, viewHeight());
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (listArea);

        for (int i = 0; i < (int) results.size(); ++i)
        {
            const juce::Rectangle<int> row (24, listTop + resultRowHeight * i - scroll, getWidth() - 48, resultRowHeight);

            if (row.intersects (listArea))
                paintRow (g, i, row.toFloat());
        }
    }

    void resized() override { placeEmptyState(); }

private:
    void paintRow (juce::Graphics& g, int index, juce::Rectangle<float> row)
    {
        const auto& entry = *results[(size_t) index];
        const auto isSelected = index == selected;
        // An empty current key never matches, not even an entry whose xml is empty.
        const auto isCurrent = currentKey.isNotEmpty() && entry.xml == currentKey;
        // A 68 px plate inside the 76 px row leaves 4 px above and below it, so neighbouring
        // plates stand 8 px apart.
        const juce::Rectangle<float> plate (row.getX(), row.getY() + 4.0f, row.getWidth(), 68.0f);

        // Variant 15 is the row surface; an unavailable entry draws it disabled.
        auto state = surface (15, entry.available);
        state.selected = isSelected;
        // The selected look wins: a row that is both selected and current is painted as selected
        // and carries the CURRENT badge.
        state.current = isCurrent && ! isSelected;
        paintSurface (g, plate, state);

        if (isSelected)
        {
            g.setColour (role (ColourRole::accentSelection));
            g.fillRect (plate.withWidth (4.0f));
        }

        auto content = juce::Rectangle<float> (row.getX() + 16.0f, row.getY() + 8.0f, row.getWidth() - 32.0f, 60.0f);
        // The number is one-based and padded to two digits: row 0 shows "01" and row 11 shows
        // "12"; longer numbers show in full.
        text (g, TextStyle::bodySmall, juce::String (index + 1).paddedLeft ('0', 2), content.removeFromLeft (36.0f),
              token ("text.tertiary"));

        const auto starArea = content.removeFromRight (34.0f);
        // Without an isFavourite callback every star is drawn as an outline.
        const auto favourite = isFavourite != nullptr && isFavourite (entry.xml);
        paintStar (g, starArea, token (favourite ? "accent.primary" : "text.disabled"), favourite);

        if (isCurrent || isSelected)
        {
            // The badge column is taken only when it is needed, so other rows give those 82 px to
            // the name and description.
            const auto badgeColumn = content.removeFromRight (82.0f);
            const juce::Rectangle<float> badge (badgeColumn.getX() + 4.0f, content.getY() + 8.0f, 74.0f, 44.0f);
            // Variant 14 is SurfaceVariant::statusChip, drawn active.
            auto badgeState = surface (14, true);
            badgeState.active = true;
            paintSurface (g, badge, badgeState);
            // CURRENT takes precedence when the row is both current and selected.
            text (g, TextStyle::bodySmall, isCurrent ? "CURRENT" : "CANDIDATE", badge.reduced (4.0f, 0.0f),
                  token (isCurrent ? "accent.primaryText" : "text.secondary"), juce::Justification::centred);
        }

        const auto name = content.removeFromTop (26.0f);
        text (g, TextStyle::body, entry.displayName, name, token (entry.available ? "text.primary" : "text.disabled"));
        // When an entry has no description, its xml key fills the second line.
        text (g, TextStyle::bodySmall, entry.description.isNotEmpty() ? entry.description : entry.xml, content,
              token (entry.available ? "text.secondary" : "text.disabled"), juce::Justification::topLeft);
    }

    int viewHeight() const { return std::max (getHeight() - 108, 0); }
    // The 16 px band between the search field and the first row.
    juce::Rectangle<int> headerArea() const { return { 24, searchBottom, std::max (getWidth() - 48, 0), listTop - searchBottom }; }
    void placeEmptyState() { empty.setBounds (24, listTop, std::max (getWidth() - 48, 0), viewHeight()); }

    std::vector<const Entry*> results;
    int selected = -1;
    int scroll = 0;
    juce::String currentKey;
    juce::String headerText { "RESULTS" };
    wicker::widgets::EmptyState empty;
};

//==============================================================================
class TextButton final : public wicker::widgets::CommandButton
{
public:
    // A command button with a 16 px icon; the tone is passed on unchanged.
    TextButton (const juce::String& buttonText, int buttonTone, IconId buttonIcon)
        : CommandButton (buttonText, buttonTone)
    {
        setIcon (iconDrawable (buttonIcon, 16), 16);
    }

    ~TextButton() override = default;
};

class FavouriteButton final : public wicker::widgets::IconButton
{
public:
    // The paint callback reads on each time it paints, so whoever changes on must repaint the
    // button.
    FavouriteButton()
        : IconButton ("Favourite", [this] (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour)
                                   { paintStar (g, area, colour, on); })
    {
    }

    ~FavouriteButton() override = default;

    bool on = false;
};

class PreviewPlayButton final : public wicker::widgets::IconButton
{
public:
    PreviewPlayButton()
        : IconButton ("Preview", [this] (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour)
                                 {
                                     // Shows pause while the preview plays and play in every other
                                     // state.
                                     paintIcon (g, state == PresetPreviewController::State::playing ? IconId::pause : IconId::play,
                                                area, colour, 0.0f);
                                 })
    {
    }

    ~PreviewPlayButton() override = default;

    PresetPreviewController::State state = PresetPreviewController::State::none;
};

//==============================================================================
class DetailPanel final : public juce::Component
{
public:
    // Shows the model's candidate: a status block, a preview strip and descriptive sections
    // painted from top to bottom, with close, favourite, load and preview buttons. Tag chips
    // painted here become clickable through onChip. The audition member, built from the processor,
    // plays the preview.
    explicit DetailPanel (LanternAudioProcessor& processor)
        : audition (processor)
    {
        setComponentID ("detailPanel");

        closeButton.onClick = [this] { if (onClose) onClose(); };
        favouriteButton.onClick = [this] { if (onFavourite) onFavourite(); };
        loadButton.onClick = [this] { if (onLoad) onLoad(); };
        // The toggle can change the state at once, so the button is mirrored straight after.
        // Changes the audition makes on its own arrive through onStateChanged.
        previewButton.onClick = [this]
        {
            audition.toggle();
            mirrorAudition();
        };
        audition.onStateChanged = [this] { mirrorAudition(); };

        empty.setTitle ("Select a preset");
        empty.setMessage ("Choose a preset from the results list to inspect it.");
        empty.setIcon (iconDrawable (IconId::folderOpen, 32));

        addAndMakeVisible (closeButton);
        addAndMakeVisible (favouriteButton);
        addAndMakeVisible (loadButton);
        addAndMakeVisible (previewButton);
        addChildComponent (empty);
        // The panel starts with no candidate: the empty state shows, and load and favourite are
        // disabled.
        setCandidate (nullptr, {}, false, false);
    }

    ~DetailPanel() override
    {
        // The audition's last stop would otherwise call back into a half-destroyed panel.
        audition.onStateChanged = nullptr;
    }

    std::function<void()> onClose, onLoad, onFavourite;
    std::function<void (juce::String)> onChip;

    void setCandidate (const Entry* entry, const juce::String& categoryLabel, bool isFavourite, bool isCurrent)
    {
        candidate = entry;
        category = categoryLabel;
        favourite = isFavourite;
        current = isCurrent;
        // The detail is built from the entry here, so paint only reads the cached copy.
        detail = buildPresetDetail (entry);

        // The audition follows the new entry before the preview button is mirrored from its state.
        audition.setEntry (entry);
        mirrorAudition();

        favouriteButton.on = favourite;
        favouriteButton.repaint();

        // Loading needs an entry that is available and not already loaded; for a current preset
        // the button shows CURRENTLY LOADED and stays disabled.
        const auto loadable = entry != nullptr && entry->available && ! current;
        loadButton.setButtonText (current ? "CURRENTLY LOADED" : "LOAD CANDIDATE");
        loadButton.setTooltip (current ? "This preset is already loaded." : "Commit the selected browser candidate.");
        loadButton.setEnabled (loadable);

        favouriteButton.setEnabled (entry != nullptr);
        empty.setVisible (entry == nullptr);
        repaint();
    }

    void setFavourite (bool isFavourite)
    {
        favourite = isFavourite;
        favouriteButton.on = isFavourite;
        favouriteButton.repaint();
        repaint();
    }

    PresetPreviewController& getAudition() noexcept { return audition; }

    void mouseDown (const juce::MouseEvent& e) override
    {
        // Chip areas are the ones recorded by the last paint; the first chip hit is reported and
        // the click goes no further.
        for (const auto& [area, chip] : chips)
        {
            if (area.contains (e.position))
            {
                if (onChip)
                    onChip (chip);

                return;
            }
        }
    }

    juce::MouseCursor getMouseCursor() override
    {
        const auto p = getMouseXYRelative().toFloat();

        for (const auto& chip : chips)
            if (chip.first.contains (p))
                return juce::MouseCursor::PointingHandCursor;

        return juce::MouseCursor::NormalCursor;
    }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void mirrorAudition()
    {
        previewButton.state = audition.getState();
        // In State::none there is nothing to preview, so the button is disabled.
        previewButton.setEnabled (audition.getState() != PresetPreviewController::State::none);
        previewButton.repaint();
        repaint();
    }

    juce::Rectangle<int> contentArea() const
    {
        const auto inner = std::max (getHeight() - 48, 0);
        // The margins are 24 px, and 52 px at the bottom stay free for the 44 px button row and
        // its 8 px gap. A 700 px panel gives 600 px of content; below 100 px of height the content
        // collapses to 0.
        return { 24, 24, getWidth() - 48, inner - std::min (inner, 52) };
    }

    void paintStatus (juce::Graphics& g, juce::Rectangle<float> area);
    void paintPreviewStrip (juce::Graphics& g, juce::Rectangle<float> area);
    void paintSignalFlow (juce::Graphics& g, juce::Rectangle<float> area);
    void paintModulation (juce::Graphics& g, juce::Rectangle<float> area);
    void paintMacros (juce::Graphics& g, juce::Rectangle<float> area);

    PresetPreviewController audition;
    const Entry* candidate = nullptr;
    juce::String category;
    bool favourite = false, current = false;
    PresetDetail detail;

    TextButton closeButton { "CLOSE", 0, IconId::close };
    FavouriteButton favouriteButton;
    TextButton loadButton { "LOAD SELECTED", 1, IconId::folderOpen };
    PreviewPlayButton previewButton;
    wicker::widgets::EmptyState empty;
    // Hit areas of the tag chips painted last, rebuilt on every paint.
    std::vector<std::pair<juce::Rectangle<float>, juce::String>> chips;
};

void DetailPanel::resized()
{
    const auto content = contentArea();
    const auto cw = content.getWidth();
    const auto inner = getHeight() - 48;

    // Right-aligned, at most 96 px wide and 44 px tall, shrinking with a smaller panel.
    closeButton.setBounds (24 + cw - std::min (cw, 96), 24, std::min (cw, 96), std::max (std::min (inner, 44), 0));

    // The bottom button row ends at the inner bottom, with favourite at its right end.
    const auto bottom = 24 + inner - 44;
    favouriteButton.setBounds (24 + cw - 44, bottom, 44, 44);

    // The load button takes whichever is smaller: 82% of the content width, or what is left after
    // favourite and a 16 px gap. For a width of 360 that is min(300, 295) = 295.
    const auto loadWidth = std::max (std::min (cw - 44 - 16, juce::roundToInt (cw * 0.82)), 0);
    loadButton.setBounds (favouriteButton.getX() - 16 - loadWidth, bottom, loadWidth, 44);

    // Placed where paint's preview strip begins, after the status block and its 16 px gap;
    // paintPreviewStrip leaves the strip's first 52 px for this button.
    previewButton.setBounds (24, 24 + std::min (content.getHeight(), (int) statusHeight) + 16, 44, 44);

    // Leaves the two button rows and their gaps free.
    empty.setBounds (24, 84, std::max (getWidth() - 48, 0), std::max (getHeight() - 168, 0));
}

// Lays chips left to right, wrapping 26 px lower; stops at the first chip below the area.
template <typename PaintChip>
void layChips (const std::vector<juce::String>& texts, juce::Rectangle<float> area, float after, PaintChip&& paintChip)
{
    auto x = area.getX();
    auto y = area.getY();

    for (size_t i = 0; i < texts.size(); ++i)
    {
        // Each chip is at least 48 px wide and at most the full width of the area.
        const auto width = std::max (48.0f, std::min ((float) wicker::widgets::chipWidthForText (texts[i], false), area.getWidth()));
        // The gap after the last chip does not have to fit, so the last chip may end flush with
        // the right edge.
        const auto trailing = i + 1 < texts.size() ? after : 0.0f;

        // A chip at the start of a line never wraps, so an over-wide chip still lies alone on its
        // line. With a width of 200, a 4 px gap and three 80 px chips, the third chip (at x 168)
        // moves to the next line.
        if (x > area.getX() && x + width + trailing > area.getRight())
        {
            x = area.getX();
            y += 26.0f;
        }

        // Chips from here on are neither painted nor given hit areas.
        if (y + 22.0f > area.getBottom())
            return;

        paintChip (juce::Rectangle<float> (x, y, width, 22.0f), i);
        x += width + after;
    }
}

void paintChipSurface (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& chip, juce::Colour colour)
{
    // A flat chip: the status-chip surface carries a drop shadow, and with the chips 4 px apart
    // the shadows ran together into one slab below and right of the row.
    wicker::theme::paintFilledPanel (g, area, wicker::theme::ColourRole::surfaceRaised, 2.0f,
                                     wicker::theme::ColourRole::borderSubtle, 1.0f);
    text (g, TextStyle::bodySmall, chip, area.reduced (8.0f, 0.0f), colour, juce::Justification::centred);
}

void sectionTitle (juce::Graphics& g, juce::Rectangle<float>& area, const char* title)
{
    // Takes the 22 px title line and a 4 px gap off the caller's area, so the caller draws below
    // the title.
    text (g, TextStyle::overline, title, area.removeFromTop (22.0f), token ("text.tertiary"));
    area.removeFromTop (4.0f);
}

} // namespace

// Greedy line breaking: words, split on single spaces, join the current line until the next word
// would make it wider than width.
juce::StringArray wrapToWidth (const juce::Font& font, const juce::String& text, float width)
{
    juce::StringArray lines;
    juce::String line;

    for (const auto& word : juce::StringArray::fromTokens (text, " ", {}))
    {
        // Runs of spaces produce empty tokens, and these are dropped.
        if (word.isEmpty())
            continue;

        const auto candidate = line.isEmpty() ? word : line + " " + word;

        // A line never breaks before its first word, so a word wider than width sits alone on an
        // overlong line.
        if (line.isNotEmpty() && font.getStringWidthFloat (candidate) > width)
        {
            lines.add (line);
            line = word;
        }
        else
        {
            line = candidate;
        }
    }

    // Empty or blank text yields one empty line, so callers always get at least one line.
    if (line.isNotEmpty() || lines.isEmpty())
        lines.add (line);

    return lines;
}

namespace
{
void DetailPanel::paint (juce::Graphics& g)
{
    wicker::theme::paintSurfaceRole (g, getLocalBounds().toFloat(), SurfaceRole::surfaceCard);
    // Cleared before anything else, so with no candidate no chip stays clickable, and otherwise
    // only the chips painted this time are.
    chips.clear();

    if (candidate == nullptr)
        return;

    auto area = contentArea().toFloat();

    // A block of the given height, or what remains, then the gap when more than the gap remains.
    const auto take = [&area] (float height, float gap)
    {
        const auto block = area.removeFromTop (std::min (height, area.getHeight()));

        if (area.getHeight() > gap)
            area.removeFromTop (gap);

        return block;
    };

    // Blocks stack from the top, each taking what the blocks above left, so on a short panel the
    // later blocks are cut short or skipped.
    paintStatus (g, take (statusHeight, 16.0f));
    paintPreviewStrip (g, take (44.0f, 24.0f));

    {
        auto block = take (64.0f, 24.0f);
        sectionTitle (g, block, "DESCRIPTION");
        g.setFont (fontForStyle (TextStyle::body));
        g.setColour (token ("text.secondary"));
        // Up to three lines, shrunk or cut to fit; the xml key stands in when the description is
        // empty.
        g.drawFittedText (candidate->description.isNotEmpty() ? candidate->description : candidate->xml,
                          block.toNearestInt(), juce::Justification::topLeft, 3);
    }

    // Drawn only when there are actions and more than 75 px remain.
    if (! candidate->tryThis.isEmpty() && area.getHeight() > 75.0f)
    {
        // Each action wraps onto as many 16 px lines as it needs; a one-line action keeps its
        // 26 px row.
        const auto font = fontForStyle (TextStyle::bodySmall);
        const auto textWidth = area.getWidth() - 22.0f;
        std::vector<juce::StringArray> actions;
        auto height = 26.0f;

        for (int i = 0; i < std::min (3, candidate->tryThis.size()); ++i)
        {
            actions.push_back (wrapToWidth (font, candidate->tryThis[i], textWidth));
            // The height is the 26 px title band plus 10 + 16 px per line for each of up to three
            // actions: actions of one and two lines give 26 + 26 + 42 = 94.
            height += 10.0f + 16.0f * (float) actions.back().size();
        }

        auto block = take (height, 24.0f);
        sectionTitle (g, block, "TRY THIS");

        for (size_t i = 0; i < actions.size() && block.getHeight() > 0.0f; ++i)
        {
            // Each row has a 22 px number column and a 5 px top pad; a one-line action makes a row
            // of 5 + 16 + 5 = 26.
            auto row = block.removeFromTop (std::min (10.0f + 16.0f * (float) actions[i].size(), block.getHeight()));
            text (g, TextStyle::bodySmall, juce::String ((int) i + 1) + ".", row.removeFromLeft (22.0f).withHeight (26.0f),
                  token ("accent.primaryText"));
            row.removeFromTop (5.0f);

            for (const auto& line : actions[i])
                text (g, TextStyle::bodySmall, line, row.removeFromTop (16.0f), token ("text.secondary"));
        }
    }

    paintSignalFlow (g, take (58.0f, 24.0f));
    // 58 px holds the title and the no-routes line; with routes the block gets 124.
    paintModulation (g, take (detail.routes.empty() ? 58.0f : 124.0f, 24.0f));

    // Macros need more than 75 px left; metadata then needs a full 58.
    if (area.getHeight() > 75.0f)
        paintMacros (g, take (76.0f, 16.0f));

    if (area.getHeight() >= 58.0f)
    {
        auto block = take (58.0f, 0.0f);
        sectionTitle (g, block, "METADATA");
        // A missing author or date shows as Factory or DATE -, and a missing pack falls back to
        // the category label.
        text (g, TextStyle::bodySmall,
              (detail.author.isNotEmpty() ? detail.author : juce::String ("Factory")) + " / "
                  + (detail.date.isNotEmpty() ? detail.date : juce::String ("DATE -")),
              block.removeFromTop (22.0f), token ("text.secondary"));
        text (g, TextStyle::bodySmall, detail.pack.isNotEmpty() ? detail.pack : category, block.removeFromTop (22.0f),
              token ("text.tertiary"));
    }
}

void DetailPanel::paintStatus (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The name stops 8 px short of the CLOSE button above its right end; the state word gets a
    // line of its own, and the tag chips a whole line below the state text.
    auto first = area.removeFromTop (std::min (44.0f, area.getHeight()));
    // On a narrow panel the trim takes the whole width instead of going negative.
    text (g, TextStyle::display, candidate->displayName, first.withTrimmedRight (std::min (104.0f, first.getWidth())), token ("text.primary"));

    area.removeFromTop (std::min (8.0f, area.getHeight()));
    text (g, TextStyle::bodySmall, current ? "CURRENT" : "CANDIDATE", area.removeFromTop (std::min (22.0f, area.getHeight())),
          token (current ? "accent.primaryText" : "text.tertiary"));
    text (g, TextStyle::bodySmall, current ? "LOADED IN THE SYNTH" : "PREVIEWING ONLY - USE LOAD CANDIDATE TO COMMIT",
          area.removeFromTop (std::min (22.0f, area.getHeight())), token (current ? "accent.primaryText" : "text.secondary"));
    area.removeFromTop (std::min (8.0f, area.getHeight()));

    // Tag chips start after the 8 px gap, and each painted chip is recorded for mouseDown and for
    // the cursor.
    layChips (detail.tags, area, 4.0f, [&] (juce::Rectangle<float> chip, size_t i)
    {
        paintChipSurface (g, chip, detail.tags[i], token ("accent.primaryText"));
        chips.emplace_back (chip, detail.tags[i]);
    });
}

void DetailPanel::paintPreviewStrip (juce::Graphics& g, juce::Rectangle<float> area)
{
    using State = PresetPreviewController::State;
    wicker::theme::paintSurfaceRole (g, area, SurfaceRole::surfaceDisplayWell);

    struct Look { const char* label; juce::Colour text, bar, line; };
    const auto disabled = token ("text.disabled");
    // State none, and any state not listed, falls through to the disabled look.
    const auto look = [&]() -> Look
    {
        switch (audition.getState())
        {
            case State::ready:   return { "READY", token ("text.secondary"), token ("border.hair"), token ("accent.primary").withAlpha (0.38f) };
            case State::playing: return { "PLAYING PREVIEW", token ("accent.primary"), token ("border.hair"), token ("accent.primary").withAlpha (0.95f) };
            case State::error:   return { "PREVIEW ERROR", disabled, disabled.withAlpha (0.18f), disabled.withAlpha (0.24f) };
            case State::none:    break;
        }

        return { "NO PREVIEW AVAILABLE", disabled, disabled.withAlpha (0.18f), disabled.withAlpha (0.24f) };
    }();

    auto inner = area.reduced (8.0f, 4.0f);
    // The first 52 px (an 8 px inset plus the 44 px preview button) stay free for the button that
    // resized places.
    inner.removeFromLeft (std::min (52.0f, inner.getWidth()));
    text (g, TextStyle::bodySmall, look.label, inner.removeFromTop (std::min (22.0f, inner.getHeight())), look.text);
    inner.removeFromTop (std::min (2.0f, inner.getHeight()));

    // A 44 px strip has 36 px inside; taking 22 for the label and 2 for the gap leaves 12, so the
    // bar is min(12, 14) − 4 = 8 px tall.
    const auto barHeight = std::min (inner.getHeight(), 14.0f) - 4.0f;

    if (barHeight <= 0.0f)
        return;

    const auto bar = inner.withHeight (barHeight);
    g.setColour (look.bar);
    g.fillRoundedRectangle (bar, 3.0f);
    g.setColour (look.line);

    // Eighteen vertical lines in a fixed pattern that is not drawn from audio; each line's
    // half-height lies between 0.35 and 0.9 of half the bar. x is rounded so each 1 px line lands
    // on a whole pixel.
    for (int i = 0; i < 18; ++i)
    {
        const auto x = (float) juce::roundToInt (bar.getX() + 5.0f + (bar.getWidth() - 10.0f) * (float) i / 18.0f);
        const auto half = (std::abs (std::sin (0.83f * (float) i)) * 0.55f + 0.35f) * barHeight * 0.5f;
        g.drawLine (x, bar.getCentreY() - half, x, bar.getCentreY() + half, 1.0f);
    }
}

void DetailPanel::paintSignalFlow (juce::Graphics& g, juce::Rectangle<float> area)
{
    sectionTitle (g, area, "SIGNAL FLOW");
    // With no flow listed, a two-chip OSC 1 to AMP chain is shown.
    const auto flow = detail.flow.empty() ? std::vector<juce::String> { "OSC 1", "AMP" } : detail.flow;
    const auto arrow = token ("border.hair").withAlpha (0.62f);

    layChips (flow, area, 8.0f, [&] (juce::Rectangle<float> chip, size_t i)
    {
        paintChipSurface (g, chip, flow[i], token ("text.secondary"));

        // An arrow drawn in the 8 px gap follows every painted chip except the last.
        if (i + 1 == flow.size())
            return;

        const auto x = chip.getRight();
        const auto y = chip.getCentreY();
        g.setColour (arrow);
        g.drawLine (x, y, x + 4.0f, y, 1.0f);
        juce::Path head;
        head.startNewSubPath (x + 1.0f, y - 3.0f);
        head.lineTo (x + 5.0f, y);
        head.lineTo (x + 1.0f, y + 3.0f);
        g.strokePath (head, juce::PathStrokeType (1.0f));
    });
}

void DetailPanel::paintModulation (juce::Graphics& g, juce::Rectangle<float> area)
{
    sectionTitle (g, area, "MODULATION");

    if (detail.routes.empty())
    {
        text (g, TextStyle::bodySmall, "NO ACTIVE MATRIX ROUTES", area.removeFromTop (std::min (22.0f, area.getHeight())),
              token ("text.disabled"));
        return;
    }

    // At most four routes, in 30 px rows, while space remains.
    for (size_t i = 0; i < std::min<size_t> (4, detail.routes.size()) && area.getHeight() > 0.0f; ++i)
    {
        const auto& route = detail.routes[i];
        const auto row = area.removeFromTop (std::min (30.0f, area.getHeight()));
        text (g, TextStyle::bodySmall, route.source + " -> " + route.destination, row.withWidth (row.getWidth() - 46.0f),
              token ("text.primary"));

        const auto barWidth = std::min (row.getWidth(), 42.0f);
        const juce::Rectangle<float> bar (row.getRight() - barWidth, row.getCentreY() - 3.0f, barWidth, 6.0f);
        g.setColour (token ("border.hair"));
        g.fillRoundedRectangle (bar, 3.0f);
        g.setColour (token (route.depth >= 0.0f ? "accent.primary" : "accent.modRing"));
        // The fill width is |depth| times the 42 px bar, at least 3 px and at most the whole bar.
        // A depth of −0.5 gives 21 px in the mod-ring colour; positive depths use the primary
        // accent.
        g.fillRoundedRectangle (bar.withWidth (juce::jlimit (3.0f, barWidth, barWidth * std::abs (route.depth))), 3.0f);
    }
}

void DetailPanel::paintMacros (juce::Graphics& g, juce::Rectangle<float> area)
{
    sectionTitle (g, area, "MACRO SNAPSHOT");
    const auto rowHeight = area.getHeight() * 0.5f;
    const auto cellWidth = area.getWidth() * 0.5f - 8.0f;

    // A 2 × 2 grid: macros 0 and 1 on the top row, 2 and 3 below, each cell half the width less 8
    // px.
    for (int m = 0; m < 4; ++m)
    {
        const auto& macro = detail.macros[(size_t) m];
        const auto x = area.getX() + (m % 2 == 0 ? 0.0f : area.getWidth() * 0.5f + 8.0f);
        const auto y = area.getY() + rowHeight * (float) (m / 2) + 1.0f;
        auto cell = juce::Rectangle<float> (x, y, cellWidth, std::max (rowHeight - 1.0f, 0.0f));

        auto line = cell.removeFromTop (std::min (cell.getHeight() - 2.0f, 22.0f));
        const auto value = juce::jlimit (0.0f, 1.0f, macro.value);
        // The value is clamped to 0..1 and shown rounded, so 0.456 shows as 46%.
        text (g, TextStyle::bodySmall, juce::String (juce::roundToInt (value * 100.0f)) + "%",
              line.removeFromRight (std::min (36.0f, line.getWidth())), token ("text.tertiary"), juce::Justification::centredRight);
        text (g, TextStyle::bodySmall, macro.name, line, token (macro.assigned ? "text.primary" : "text.secondary"));

        cell.removeFromTop (std::min (4.0f, cell.getHeight()));
        const auto barHeight = std::min (cell.getHeight() - 4.0f, 6.0f);

        if (barHeight <= 0.0f)
            continue;

        const auto bar = cell.withHeight (barHeight).withTrimmedRight (2.0f);
        g.setColour (token ("border.hair"));
        g.fillRoundedRectangle (bar, 3.0f);

        // A value of zero draws the track alone. Any other value gets a fill of at least 3 px, in
        // the accent when assigned and in a faint disabled tone otherwise.
        if (value > 0.0f)
        {
            g.setColour (macro.assigned ? token ("accent.primary") : token ("text.disabled").withAlpha (0.4f));
            g.fillRoundedRectangle (bar.withWidth (juce::jlimit (3.0f, bar.getWidth(), bar.getWidth() * value)), 3.0f);
        }
    }
}

//==============================================================================
class SearchIcon final : public juce::Component
{
public:
    // Lies over the search field, and clicks pass through it to the editor beneath.
    SearchIcon() { setInterceptsMouseClicks (false, false); }
    ~SearchIcon() override = default;

    void paint (juce::Graphics& g) override
    {
        paintIcon (g, IconId::search, getLocalBounds().toFloat(), token (focused ? "accent.primary" : "text.tertiary"), 4.0f);
    }

    bool focused = false;
};

class SearchEditor final : public juce::TextEditor
{
public:
    SearchEditor() : juce::TextEditor ("search presets")
    {
        wicker::widgets::styleTextEditor (*this, 0);
        // The 40 px left indent clears the 22 px icon placed 8 px inside the field.
        setIndents (40, 8);
        setTooltip ("Search presets. Return loads the selected result.");

        // The theme pass writes the opaque token colour here on every theme change, which never
        // equals the field's translucent fill: colourChanged then takes all colours afresh.
        getProperties().set (editorBackgroundTokenProperty, "bg.surface2");
        applyThemeColours();
    }

    ~SearchEditor() override = default;

    void colourChanged() override
    {
        juce::TextEditor::colourChanged();

        // applyThemeColours calls setColour itself, which lands here again; the flag stops that
        // from recursing.
        if (! applyingColours)
            applyThemeColours();
    }

    std::function<void (bool)> onFocusChange;

    void paintOverChildren (juce::Graphics& g) override
    {
        juce::TextEditor::paintOverChildren (g);

        if (! focused)
            return;

        // Drawn over the editor's own painting, as a focus ring while the field has focus.
        g.setColour (role (ColourRole::accentDisplay).withAlpha (0.82f));
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 2.0f, 1.5f);
    }

    // Escape is the browser's, not the field's: it climbs to the browser and to whoever holds it,
    // which may have something to unwind first.
    bool keyPressed (const juce::KeyPress& key) override
    {
        return ! key.isKeyCode (juce::KeyPress::escapeKey) && juce::TextEditor::keyPressed (key);
    }

    void focusGained (FocusChangeType cause) override
    {
        juce::TextEditor::focusGained (cause);
        // setFocused repaints the ring and tells the owner, which recolours the icon.
        setFocused (true);
    }

    void focusLost (FocusChangeType cause) override
    {
        juce::TextEditor::focusLost (cause);
        setFocused (false);
    }

private:
    void applyThemeColours()
    {
        const juce::ScopedValueSetter<bool> guard (applyingColours, true);
        setColour (backgroundColourId, token ("bg.surface2").withAlpha (0.72f));
        setColour (outlineColourId, token ("border.hair").withAlpha (0.72f));
        setColour (highlightedTextColourId, token ("text.primary"));
        // Recolours the text already in the field as well as text typed later.
        applyColourToAllText (token ("text.primary"), true);
        setTextToShowWhenEmpty ("search presets", token ("text.tertiary"));
    }

    bool applyingColours = false;

    void setFocused (bool on)
    {
        focused = on;
        repaint();

        if (onFocusChange)
            onFocusChange (on);
    }

    bool focused = false;
};
} // namespace

//==============================================================================
class BrowseView::Impl final : public juce::Component
{
public:
    // Members start in declaration order: settings before model, which gets its pointer, so the
    // settings file outlives the model. Every later use of settings checks for null.
    Impl (BrowseView& o, LanternAudioProcessor& processor, const lantern::presets::Catalogue& catalogue)
        : owner (o),
          settings (openSettingsFile ("Lantern", "settings")),
          model (processor, catalogue, settings.get()),
          detail (processor)
    {
        addAndMakeVisible (rail);
        addAndMakeVisible (search);
        addAndMakeVisible (searchIcon);
        addAndMakeVisible (list);
        addAndMakeVisible (detail);

        // User actions go into the model, and the model answers through the callbacks wired below.
        rail.onSelect = [this] (int index) { model.selectCategory (index); };
        list.onSelect = [this] (int index) { model.selectResult (index); };
        list.onActivate = [this] (int index) { load (index); };
        list.isFavourite = [this] (juce::StringRef key) { return model.isFavouriteKey (key); };

        search.onTextChange = [this] { model.setSearchText (search.getText()); };
        search.onReturnKey = [this] { load (model.getSelectedResult()); };
        search.onFocusChange = [this] (bool focused)
        {
            searchIcon.focused = focused;
            searchIcon.repaint();
        };

        detail.onClose = [this] { close(); };
        detail.onLoad = [this] { load (model.getSelectedResult()); };
        detail.onFavourite = [this] { toggleFavourite(); };
        detail.onChip = [this] (juce::String chip) { model.filterByChip (chip); };

        // Model callbacks push state back into the columns; showResults and showCandidate sync the
        // list without echoing selections back.
        model.onCategoriesChanged = [this] { rail.setItems (model.getCategories(), model.getSelectedCategory()); };
        model.onResultsChanged = [this] { showResults(); };
        model.onCandidateChanged = [this] { showCandidate(); };
        // dontSendNotification stops the replaced text from firing onTextChange and filtering
        // again.
        model.onSearchTextReplaced = [this] (const juce::String& text) { search.setText (text, juce::dontSendNotification); };
        model.onStopAudition = [this] { detail.getAudition().stop(); };
        model.onPresetLoaded = [this] (const juce::String& key)
        {
            if (owner.onPresetLoaded)
                owner.onPresetLoaded (key);
        };
        model.onClose = [this] { close(); };

        // The model filtered once before these were wired.
        rail.setItems (model.getCategories(), model.getSelectedCategory());
        showResults();
        showCandidate();
    }

    ~Impl() override
    {
        // Children go before the model; nothing may call back into it on the way.
        model.onCategoriesChanged = nullptr;
        model.onResultsChanged = nullptr;
        model.onCandidateChanged = nullptr;
    }

    void close()
    {
        // The preview stops before the owner hears of the close, so no sound outlives the browser.
        detail.getAudition().stop();

        if (owner.onClose)
            owner.onClose();
    }

    // The list keeps its place while the CURRENT badge moves.
    void load (int index)
    {
        // The flag's previous value comes back on return, so a nested call keeps its own.
        const juce::ScopedValueSetter<bool> keep (keepListPosition, true);
        model.loadResult (index);
    }

    void refresh()
    {
        // Another instance may have starred presets since this browser last read the file.
        if (settings != nullptr)
            settings->readAgain();

        // A refresh always starts the list over at its first result.
        const juce::ScopedValueSetter<bool> reset (keepListPosition, false);
        model.refresh();
    }

    void toggleFavourite()
    {
        // Saving merges into what the editor and others saved meanwhile; reading first also
        // shows the star as another instance may have left it.
        if (settings != nullptr)
            settings->readAgain();

        // Outside FAVOURITES the results stay as they are; only the stars change.
        const juce::ScopedValueSetter<bool> keep (keepListPosition, true);
        model.toggleFavourite();
    }

    void showResults()
    {
        // The list is replaced, and so goes back to the top, unless its position is being kept and
        // it already shows these results with this selection. The header and the current key are
        // updated either way.
        const auto& results = model.getResults();

        // Every filter pass starts again at the first result, scrolled to the top.
        if (! keepListPosition || ! list.hasResults (results) || list.getSelected() != model.getSelectedResult())
            list.setResults (results, model.getSelectedResult());

        list.setHeader (model.getResultsHeader());
        list.setCurrentKey (model.getListCurrentKey());
    }

    void showCandidate()
    {
        // Only a differing selection is pushed, through showSelection, so the list does not report
        // it back to the model.
        if (list.getSelected() != model.getSelectedResult())
            list.showSelection (model.getSelectedResult());

        detail.setCandidate (model.getCandidate(), model.getCandidateCategory(), model.isCandidateFavourite(),
                             model.isCandidateCurrent());
    }

    void moveSelection (int delta)
    {
        // With nothing selected (-1), down selects row 0 and up is clamped to row 0; an empty list
        // ignores both.
        const auto count = list.getResultCount();

        if (count > 0)
            list.select (juce::jlimit (0, count - 1, list.getSelected() + delta));
    }

    void paint (juce::Graphics& g) override { g.fillAll (token ("bg.ground")); }

    void resized() override
    {
        // Fixed column widths: the rail spans 0..312, the list 324..864 and the detail 876..1284,
        // with 12 px gaps; the search field sits 24 px inside the list's top.
        const auto h = getHeight();
        rail.setBounds (0, 0, 312, h);
        list.setBounds (324, 0, 540, h);
        search.setBounds (348, 24, 492, 44);
        // Centred vertically in the 44 px field: (44 − 22) / 2 = 11.
        searchIcon.setBounds (search.getX() + 8, search.getY() + (44 - 22) / 2, 22, 22);
        detail.setBounds (876, 0, 408, h);
        // The list, added after the search field, would otherwise cover it; toFront(false) raises
        // both without taking focus.
        search.toFront (false);
        searchIcon.toFront (false);
    }

    BrowseView& owner;
    bool keepListPosition = false;
    std::unique_ptr<SettingsFile> settings;
    PresetBrowserModel model;
    CategoryRail rail;
    SearchEditor search;
    SearchIcon searchIcon;
    ResultsList list;
    DetailPanel detail;
};

//==============================================================================
BrowseView::BrowseView (LanternAudioProcessor& processor, const lantern::presets::Catalogue& catalogue)
    : impl (std::make_unique<Impl> (*this, processor, catalogue))
{
    // Keyboard focus lets the view receive the arrow, Return and Escape keys.
    setWantsKeyboardFocus (true);
    // The browser covers the page it opens over: opaque, it spares every paint the page beneath.
    setOpaque (true);
    addAndMakeVisible (*impl);
}

BrowseView::~BrowseView() = default;

void BrowseView::refresh()
{
    impl->refresh();
}

void BrowseView::stopAudition()
{
    impl->detail.getAudition().stop();
}

juce::String BrowseView::getSettingsSaveProblem() const
{
    // With no settings file there is no problem to report.
    return impl->settings != nullptr ? impl->settings->getSaveProblem() : juce::String();
}

PresetBrowserModel& BrowseView::getModel() noexcept
{
    return impl->model;
}

PresetPreviewController& BrowseView::getAudition() noexcept
{
    return impl->detail.getAudition();
}

void BrowseView::paint (juce::Graphics& g)
{
    // Nothing of the page beneath may show through, whatever alpha a custom theme gives the ground.
    g.fillAll (token ("bg.ground").withAlpha (1.0f));
}

bool BrowseView::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        // Without an onClose handler, Escape is left unhandled so a parent can take it.
        if (! onClose)
            return false;

        impl->close();
        return true;
    }

    if (key == juce::KeyPress::upKey)
    {
        impl->moveSelection (-1);
        return true;
    }

    if (key == juce::KeyPress::downKey)
    {
        impl->moveSelection (1);
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        // Return loads the model's selected result and keeps the list's place, as load does.
        impl->load (impl->model.getSelectedResult());
        return true;
    }

    return false;
}

void BrowseView::resized()
{
    impl->setBounds (getLocalBounds());
}

void BrowseView::visibilityChanged()
{
    // A hidden browser has no stop button: the user's sound comes back at once, not 1.7 s later
    // over whatever they did next.
    if (! isVisible())
        stopAudition();
}
} // namespace lantern::ui::views

/*
 * Tests the preset browser overlay end to end against a real processor harness and the factory
 * catalogue. The fixture builds a BrowseView at 1284 x 688 and records its load and close
 * callbacks in its own fields. Tests drive the view with synthetic mouse events at computed row
 * positions, key presses and text typed into the search field, then check the model, the
 * processor's parameters and the recorded callbacks. Audition timing is made deterministic: the
 * audition reads the fixture's `now` as its clock, and `runAuditionUntil` calls its timer callback
 * by hand. Layout tests compare a panel's own painting with a bare card surface, pixel by pixel.
 */
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ui/Editor.h"
#include "ui/UserPresetFiles.h"
#include "ui/views/BrowseView.h"
#include "ui/views/PresetAudition.h"
#include "ui/views/PresetBrowserModel.h"
#include "wicker/WidgetTestHost.h"
#include "ui/ThemeStateGuard.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/theme/ThemePublishing.h"
#include "wicker/theme/Theme.h"
#include "wicker/widgets/EmptyState.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using lantern::test::ProcessorHarness;
using lantern::ui::views::BrowseView;
using lantern::ui::views::PresetPreviewController;
using wicker::widget_test::findChild;
using wicker::widget_test::left;
using wicker::widget_test::mouseAt;
using AuditionState = PresetPreviewController::State;

// The browser at its overlay size over the real factory catalogue, with the user's own sound
// (init with the cutoff at 5 kHz) loaded in a real processor.
class PresetBrowserViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The user's sound is set before the view exists, so the first view already lists init
        // clean as the loaded, current candidate.
        host.setParameter ("filterCutoff", 5000.0f);
        host.processor.setPresetIdentity ("init clean", "factory:init_clean.xml");
        makeView();
    }

    void makeView()
    {
        // Calling this again replaces the previous view, and the unique_ptr destroys the old one;
        // several tests rely on this to rebuild under a new theme or after a teardown.
        view = std::make_unique<BrowseView> (host.processor, catalogue);
        view->setBounds (0, 0, 1284, 688);
        view->setVisible (true);
        view->onClose = [this] { ++closes; };
        view->onPresetLoaded = [this] (juce::String key)
        {
            loaded.add (key);
            // Recording how many closes had happened when the load was reported lets tests prove
            // the report comes before the close.
            closesAtLoad = closes;
        };
        // The audition reads time from `now`, so it only advances when a test moves that field.
        view->getAudition().clock = [this] { return now; };
    }

    juce::Component& part (const juce::String& id)
    {
        // Searches the whole subtree by component ID; a miss records a failure naming the ID.
        auto* c = findChild<juce::Component> (*view, [&] (juce::Component& x) { return x.getComponentID() == id; });
        EXPECT_NE (c, nullptr) << id;
        return *c;
    }

    juce::Button& button (const juce::String& textOrName)
    {
        // Matches either the visible caption or the component name, so captioned and named buttons
        // are found the same way.
        auto* b = findChild<juce::Button> (*view, [&] (juce::Button& x)
                                           { return x.getButtonText() == textOrName || x.getName() == textOrName; });
        EXPECT_NE (b, nullptr) << textOrName;
        return *b;
    }

    // Relies on the search field being the first TextEditor found in the view's tree.
    juce::TextEditor& searchField() { return *findChild<juce::TextEditor> (*view, [] (auto&) { return true; }); }

    void type (const juce::String& text)
    {
        // The change notification makes the view re-filter, and the pump delivers any asynchronous
        // updates before the caller inspects the model.
        searchField().setText (text, true);
        wicker::widget_test::pump();
    }

    void clickRail (int row, int clicks = 1)
    {
        auto& rail = part ("categoryRail");
        // Rail rows start at y 84 and are 44 px tall; adding 22 hits a row's centre, so row 3 is
        // clicked at y 238. This assumes the rail is not scrolled.
        const auto y = 84.0f + 44.0f * (float) row + 22.0f;
        rail.mouseDown (mouseAt (rail, { 100.0f, y }, left(), clicks));
    }

    void clickResult (int row, int clicks = 1)
    {
        auto& list = part ("resultsList");
        // Result rows start at y 84 and are 76 px tall; adding 38 hits the centre, so row 2 is
        // clicked at y 274 in unscrolled list coordinates.
        const auto y = 84.0f + 76.0f * (float) row + 38.0f;
        list.mouseDown (mouseAt (list, { 200.0f, y }, left(), clicks));
    }

    int resultIndexOf (const juce::String& key)
    {
        // Returns the index of the result whose xml key matches, or -1 when none does.
        const auto& results = model().getResults();
        for (size_t i = 0; i < results.size(); ++i)
            if (results[i]->xml == key)
                return (int) i;
        return -1;
    }

    lantern::ui::views::PresetBrowserModel& model() { return view->getModel(); }
    // Reads the raw parameter value in Hz, so it can be compared directly with 5000 or 1200.
    float cutoff() { return host.processor.getValueTreeState().getRawParameterValue ("filterCutoff")->load(); }

    float peak (int blocks)
    {
        auto level = 0.0f;
        // Renders blocks of 512 samples and keeps the loudest magnitude on channel 0 across all of
        // them.
        for (int i = 0; i < blocks; ++i)
            level = std::max (level, host.process (512).getMagnitude (0, 512));
        return level;
    }

    void runAuditionUntil (double ms)
    {
        auto& audition = view->getAudition();
        // Steps `now` in 30 Hz ticks of about 33.3 ms while the next tick stays at or below `ms`.
        // From 5000, a target of 6690 stops after 50 ticks at about 6666.7, and a target of 6734
        // stops after 52 ticks at about 6733.3. The clock persists between calls.
        while (now + 1000.0 / 30.0 <= ms)
        {
            now += 1000.0 / 30.0;
            // The callback only runs while the audition's timer is active, just as a real timer
            // would.
            if (audition.isTimerRunning())
                audition.timerCallback();
        }
    }

    // Narrows the list to the growl preset (cutoff 1200 Hz, first tag reese) and selects it.
    void selectGrowl()
    {
        // Typing the file stem leaves exactly one match, which becomes the candidate without a
        // click.
        type ("formant_growl");
        ASSERT_EQ (model().getResults().size(), 1u);
        ASSERT_EQ (model().getCandidate()->xml, "formant_growl.xml");
    }

    // Declared first, so it is constructed before the harness and the view and destroyed after
    // them.
    lantern::test::ScratchHome home;
    ProcessorHarness host;
    const lantern::presets::Catalogue catalogue;
    std::unique_ptr<BrowseView> view;
    juce::StringArray loaded;
    int closes = 0, closesAtLoad = -1;
    // The clock starts at 5000 ms, which is why audition deadlines are written as 5000 plus an
    // offset.
    double now = 5000.0;
};

TEST_F (PresetBrowserViewTest, RailAndListShowTheCatalogue)
{
    const auto& items = model().getCategories();
    // The first three rows are ALL, FAVOURITES and USER, followed by one row per factory category.
    ASSERT_EQ (items.size(), 3u + catalogue.getCategories().size());
    EXPECT_EQ (items[0].label, "ALL");
    EXPECT_EQ (items[0].count, catalogue.totalEntryCount());
    EXPECT_EQ ((int) model().getResults().size(), catalogue.totalEntryCount());
    EXPECT_EQ (model().getSelectedResult(), 0);

    // The fourth row is the first factory category.
    clickRail (3);
    EXPECT_EQ (model().getSelectedCategory(), 3);
    const auto& first = catalogue.getCategories().front();
    ASSERT_EQ (model().getResults().size(), first.entries.size());
    EXPECT_EQ (model().getResults().front(), &first.entries.front());

    // The selected row again, the title and the margin change nothing.
    auto& rail = part ("categoryRail");
    // Selects result 2 first, so the following clicks can show that the selection survives them.
    clickResult (2);
    clickRail (3);
    // The y of 30 lies above the first row, in the title area, and the x of 10 lies in the left
    // margin; neither may change the category.
    rail.mouseDown (mouseAt (rail, { 100.0f, 30.0f }, left()));
    rail.mouseDown (mouseAt (rail, { 10.0f, 84.0f + 22.0f }, left()));
    EXPECT_EQ (model().getSelectedCategory(), 3);
    EXPECT_EQ (model().getSelectedResult(), 2);

    // Row 1 is FAVOURITES: none yet, so both panels show their empty states.
    clickRail (1);
    EXPECT_TRUE (model().getResults().empty());
    // Counts the panels among the list and the detail panel that contain a visible EmptyState.
    const auto emptyStates = [this]
    {
        int visible = 0;
        for (auto* c : { &part ("resultsList"), &part ("detailPanel") })
            if (auto* e = findChild<wicker::widgets::EmptyState> (*c, [] (auto& x) { return x.isVisible(); }))
                visible += e != nullptr ? 1 : 0;
        return visible;
    };
    EXPECT_EQ (emptyStates(), 2);
    EXPECT_FALSE (button ("LOAD CANDIDATE").isEnabled());
    EXPECT_FALSE (button ("Favourite").isEnabled());
    EXPECT_FALSE (button ("Preview").isEnabled());

    // Only checks that the whole view renders to a valid image while both panels are empty.
    const auto image = wicker::widget_test::snapshot (*view);
    EXPECT_TRUE (image.isValid());
}

TEST_F (PresetBrowserViewTest, SearchNarrowsTheListAndTheHeaderCountsMatches)
{
    // The surrounding spaces and the capitals show that the query is trimmed and matched
    // case-insensitively.
    type ("  REESE ");
    const auto& results = model().getResults();
    ASSERT_FALSE (results.empty());
    EXPECT_LT ((int) results.size(), catalogue.totalEntryCount());

    // Every match must contain the query in at least one searchable field: name, description, file
    // key, try-this lines or tags.
    for (const auto* entry : results)
    {
        const auto detail = lantern::ui::views::buildPresetDetail (entry);
        juce::String text = entry->displayName + " " + entry->description + " " + entry->xml + " "
                          + entry->tryThis.joinIntoString (" ");
        for (const auto& tag : detail.tags)
            text << " " << tag;
        EXPECT_TRUE (text.containsIgnoreCase ("reese")) << entry->xml;
    }

    const auto dot = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    // The header is the scope label, the match count with MATCHES and the scope total with IN
    // SCOPE, joined by the `dot` separator.
    EXPECT_EQ (model().getResultsHeader(), "ALL" + dot + juce::String ((int) results.size()) + " MATCHES" + dot
                                               + juce::String (catalogue.totalEntryCount()) + " IN SCOPE");

    type ("no preset is called this");
    EXPECT_TRUE (model().getResults().empty());
    // With no matches there is no candidate.
    EXPECT_EQ (model().getCandidate(), nullptr);

    // An empty query brings back the full catalogue.
    type ("");
    EXPECT_EQ ((int) model().getResults().size(), catalogue.totalEntryCount());
}

TEST_F (PresetBrowserViewTest, SelectingAResultShowsItsDetailsAndKeysMoveTheSelection)
{
    // init clean is loaded and listed first.
    EXPECT_EQ (model().getCandidate()->xml, "init_clean.xml");
    EXPECT_TRUE (model().isCandidateCurrent());
    EXPECT_FALSE (button ("CURRENTLY LOADED").isEnabled());
    EXPECT_EQ (button ("CURRENTLY LOADED").getTooltip(), "This preset is already loaded.");

    clickResult (2);
    EXPECT_EQ (model().getSelectedResult(), 2);
    EXPECT_EQ (model().getCandidate(), model().getResults()[2]);
    EXPECT_EQ (model().getCandidateCategory(), catalogue.getCategories().front().name);
    auto& load = button ("LOAD CANDIDATE");
    EXPECT_TRUE (load.isEnabled());
    EXPECT_EQ (load.getTooltip(), "Commit the selected browser candidate.");
    EXPECT_TRUE (button ("Preview").isEnabled());

    struct Step { int key; int expected; };
    // Up from row 2 reaches 1 and then 0; a third up stays at 0 but still reports the key as
    // handled; down returns to 1.
    const Step steps[] = { { juce::KeyPress::upKey, 1 }, { juce::KeyPress::upKey, 0 }, { juce::KeyPress::upKey, 0 },
                           { juce::KeyPress::downKey, 1 } };
    for (const auto& s : steps)
    {
        EXPECT_TRUE (view->keyPressed (juce::KeyPress (s.key)));
        EXPECT_EQ (model().getSelectedResult(), s.expected);
        EXPECT_EQ (model().getCandidate(), model().getResults()[(size_t) s.expected]);
    }

    const auto last = (int) model().getResults().size() - 1;
    clickResult (0);
    // Pressing down three times more than needed shows that the selection clamps at the last row.
    for (int i = 0; i < last + 3; ++i)
        view->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (model().getSelectedResult(), last);

    type ("no preset is called this");
    // With an empty list, down is still consumed and the selection reads -1, while an unhandled
    // key like 'x' returns false so it can pass on.
    EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (model().getSelectedResult(), -1);
    EXPECT_FALSE (view->keyPressed (juce::KeyPress ('x')));
}

// What a panel draws itself (its children left out), over what its bare card surface draws.
juce::Image ownPaint (juce::Component& c, bool bare)
{
    // Starts fully transparent, so both renderings begin from the same pixels.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);

    if (bare)
        wicker::theme::paintSurfaceRole (g, c.getLocalBounds().toFloat(), wicker::theme::SurfaceRole::surfaceCard);
    else
        c.paint (g);

    return image;
}

bool drawsInside (const juce::Image& painted, const juce::Image& bare, juce::Rectangle<int> area)
{
    // Returns at the first pixel inside `area` where the panel's own painting differs from the
    // bare card.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (painted.getPixelAt (x, y) != bare.getPixelAt (x, y))
                return true;

    return false;
}

// Nothing the list or the detail panel draws lies under the search field or the CLOSE button, the
// list's header is drawn in the band between field and rows, and a tag chip can be clicked.
TEST_F (PresetBrowserViewTest, HeaderWordAndTagChipsHaveRoomOfTheirOwn)
{
    auto& list = part ("resultsList");
    auto& detail = part ("detailPanel");
    auto& close = button ("CLOSE");

    for (const auto row : { 0, 2 }) // the current preset, then a candidate
    {
        clickResult (row);
        const auto listImage = ownPaint (list, false);
        const auto listBare = ownPaint (list, true);
        // Maps the search field's bounds from the field to the view and then into list
        // coordinates, so both images can be tested over the same area.
        const auto search = list.getLocalArea (view.get(), view->getLocalArea (&searchField(), searchField().getLocalBounds()));
        EXPECT_FALSE (drawsInside (listImage, listBare, search)) << row;
        // The band spans the list's width minus 24 px margins on each side, from the field's
        // bottom edge down to y 84, where the first row begins.
        EXPECT_TRUE (drawsInside (listImage, listBare, { 24, search.getBottom(), list.getWidth() - 48, 84 - search.getBottom() }))
            << "the result count is drawn between the field and the first row";

        const auto detailImage = ownPaint (detail, false);
        // The CLOSE button's bounds are used as the area where the detail panel must not draw.
        EXPECT_FALSE (drawsInside (detailImage, ownPaint (detail, true), close.getBounds())) << row;
    }

    // Sweep the status block for a tag chip: a click on one filters the list by its text.
    const auto tags = lantern::ui::views::buildPresetDetail (model().getCandidate()).tags;
    ASSERT_FALSE (tags.empty()) << "the test needs a candidate with tags";
    ownPaint (detail, false);

    // Probes the status block on a 6 x 4 px grid from (24, 24) and stops at the first click that
    // sets a chip filter. Because the sweep runs row by row from the top left, the first chip it
    // hits is expected to be the first tag.
    for (int y = 24; y < 24 + 140 && model().getChipFilter().isEmpty(); y += 4)
        for (int x = 24; x < detail.getWidth() - 24 && model().getChipFilter().isEmpty(); x += 6)
            detail.mouseDown (mouseAt (detail, { (float) x, (float) y }, left()));

    EXPECT_EQ (model().getChipFilter(), tags.front());
}

// Built under the dark theme, the search field follows the editor's theme pass to light and back:
// bg.surface2 at alpha 0.72 behind text.primary, the typed text and the placeholder included.
TEST_F (PresetBrowserViewTest, SearchFieldTakesItsColoursFromTheCurrentTheme)
{
    // Puts the theme state back when the test ends, whatever the test changed.
    const lantern::test::ThemeStateGuard themeGuard;
    lantern::ui::applyBuiltInTheme ("dark", true);
    lantern::ui::publishPalette();
    // The view is rebuilt after the dark theme is applied, so it starts out dark.
    makeView();
    searchField().setText ("reese", false);

    // The first pass switches to light and the second switches back to dark, each followed by the
    // editor's theme pass over the view tree.
    for (const auto dark : { false, true })
    {
        lantern::ui::applyBuiltInTheme ("dark", dark);
        lantern::ui::publishPalette();
        lantern::ui::applyThemeToTree (*view);

        namespace palette = lantern::ui::palette;
        auto& field = searchField();
        EXPECT_EQ (field.findColour (juce::TextEditor::backgroundColourId), palette::bgSurface2.withAlpha (0.72f)) << dark;
        EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), palette::textPrimary) << dark;

        // The typed text itself is drawn in the new text.primary.
        juce::Image image (juce::Image::RGB, field.getWidth(), field.getHeight(), true);
        {
            juce::Graphics g (image);
            // Filling with the surface colour first composites the field's 72% alpha background
            // the way the editor would.
            g.fillAll (palette::bgSurface);
            field.paintEntireComponent (g, false);
        }

        const auto ink = palette::textPrimary;
        // 765 is 3 x 255, the largest possible summed RGB distance, so any pixel lowers it.
        int nearest = 765;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                nearest = std::min (nearest, std::abs (p.getRed() - ink.getRed()) + std::abs (p.getGreen() - ink.getGreen())
                                                 + std::abs (p.getBlue() - ink.getBlue()));
            }

        // A threshold of 60 leaves room for antialiased glyph edges while still requiring some
        // pixel close to text.primary.
        EXPECT_LT (nearest, 60) << dark;
        EXPECT_EQ (field.getTextToShowWhenEmpty(), "search presets");
    }
}

TEST (PresetBrowserWrap, LinesFitTheWidthAndKeepEveryWord)
{
    const auto font = lantern::ui::fontForStyle (lantern::ui::TextStyle::bodySmall);
    const juce::String text ("Raise Shape until the saw starts to bite, then pull the filter down to place it and listen again.");

    struct Case
    {
        float width;
        int minLines;
    };

    // At 10 px no two words fit on one line, so each of the text's 19 words gets a line of its
    // own.
    for (const auto& c : { Case { 1000.0f, 1 }, Case { 338.0f, 2 }, Case { 120.0f, 4 }, Case { 10.0f, 19 } })
    {
        const auto lines = lantern::ui::views::wrapToWidth (font, text, c.width);
        EXPECT_GE (lines.size(), c.minLines) << c.width;
        // Joining with single spaces must rebuild the text exactly, so no word is lost and lines
        // break only at spaces.
        EXPECT_EQ (lines.joinIntoString (" "), text) << c.width;

        for (const auto& line : lines)
        {
            // Only multi-word lines are held to the width, because a single word wider than the
            // width cannot be split.
            if (line.containsChar (' '))
            {
                EXPECT_LE (font.getStringWidthFloat (line), c.width) << c.width << " " << line;
            }
        }
    }
}

// Scrolling is clamped: after any amount of wheel the rows under the pointer are still rows of
// the list, and the first row never moves below the top of the list area.
TEST_F (PresetBrowserViewTest, WheelScrollingStopsAtBothEndsOfTheList)
{
    auto& list = part ("resultsList");
    const auto results = (int) model().getResults().size();
    const auto wheel = [&] (float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        // A hundred ticks is enough to reach either end, so overscrolling is exercised.
        for (int i = 0; i < 100; ++i)
            list.mouseWheelMove (mouseAt (list, { 200.0f, 300.0f }), details);
    };

    // A negative deltaY scrolls to the end of the list.
    wheel (-1.0f);
    // (688 - 108) / 76 gives 7 rows that fit without scrolling.
    const auto visibleRows = (688 - 108) / 76;
    // This is the centre of a row whose bottom sits 24 px above the list's bottom edge, taking the
    // list to span the view's full 688 px height.
    const auto lastRowY = 688.0f - 24.0f - 38.0f;
    list.mouseDown (mouseAt (list, { 200.0f, lastRowY }, left()));
    EXPECT_EQ (model().getSelectedResult(), results - 1);

    // Marking a favourite keeps the list where it is.
    button ("Favourite").triggerClick();
    wicker::widget_test::pump();
    ASSERT_TRUE (model().isCandidateFavourite());
    // One row above the last row's centre must still be the second-to-last result, so the
    // favourite toggle did not move the scroll position.
    list.mouseDown (mouseAt (list, { 200.0f, lastRowY - 76.0f }, left()));
    EXPECT_EQ (model().getSelectedResult(), results - 2);

    wheel (1.0f);
    // clickResult uses unscrolled coordinates, so these clicks land correctly only if scrolling
    // back reached the top exactly.
    clickResult (0);
    EXPECT_EQ (model().getSelectedResult(), 0);
    clickResult (visibleRows - 1);
    EXPECT_EQ (model().getSelectedResult(), visibleRows - 1);

    // The rail likewise, with its 44 px rows.
    auto& rail = part ("categoryRail");
    const auto railWheel = [&] (float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        for (int i = 0; i < 10; ++i)
            rail.mouseWheelMove (mouseAt (rail, { 100.0f, 200.0f }), details);
    };

    railWheel (-1.0f);
    // The last rail row's centre, 22 px above a 24 px bottom margin, must be the last category.
    rail.mouseDown (mouseAt (rail, { 100.0f, 688.0f - 24.0f - 22.0f }, left()));
    EXPECT_EQ (model().getSelectedCategory(), (int) model().getCategories().size() - 1);

    railWheel (1.0f);
    clickRail (2);
    EXPECT_EQ (model().getCategories()[(size_t) model().getSelectedCategory()].label, "USER");
}

TEST_F (PresetBrowserViewTest, LoadAppliesThePresetAndReportsThenCloses)
{
    const std::pair<const char*, std::function<void()>> ways[] = {
        { "load button", [this] { button ("LOAD CANDIDATE").triggerClick(); wicker::widget_test::pump(); } },
        { "double click", [this] { clickResult (0, 2); } },
        { "return", [this] { view->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); } },
        { "return in the search field", [this]
          {
              searchField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
              wicker::widget_test::pump();
          } },
    };

    for (const auto& [name, load] : ways)
    {
        SCOPED_TRACE (name);
        // The view persists across iterations, so the identity, the cutoff and the recorded
        // callbacks are reset before each way of loading.
        host.processor.setPresetIdentity ("init clean", "factory:init_clean.xml");
        host.setParameter ("filterCutoff", 5000.0f);
        loaded.clear();
        closes = 0;
        selectGrowl();

        load();
        // The growl preset's cutoff of 1200 Hz shows that the load reached the processor.
        EXPECT_NEAR (cutoff(), 1200.0f, 1.0f);
        EXPECT_EQ (loaded, juce::StringArray ({ "formant_growl.xml" }));
        EXPECT_EQ (closesAtLoad, 0) << "reported before closing";
        EXPECT_EQ (closes, 1);
    }

    // The editor records the identity; the already loaded preset then does nothing, and the
    // browser stays open.
    host.processor.setPresetIdentity ("vowel furnace", "factory:formant_growl.xml");
    // After the identity changes, refresh lets the model see growl as the current preset.
    view->refresh();
    selectGrowl();
    EXPECT_FALSE (button ("CURRENTLY LOADED").isEnabled());
    loaded.clear();
    closes = 0;
    // A double click on the current preset neither reports a load nor closes the browser.
    clickResult (0, 2);
    EXPECT_TRUE (loaded.isEmpty());
    EXPECT_EQ (closes, 0);
}

TEST_F (PresetBrowserViewTest, FavouriteTogglesAndKeepsTheEditorsSettings)
{
    const auto settingsFile = home.settings().getChildFile ("Lantern.settings");
    clickResult (1);
    const auto key = model().getCandidate()->xml;

    // The editor saves a key of its own after the browser read the file.
    {
        // Writes through a separate settings handle after the browser has already read the file,
        // so the favourite save must merge with the file rather than overwrite it.
        auto editorSettings = lantern::ui::openSettingsFile ("Lantern", "settings");
        editorSettings->setValue ("themeName", "phaseMatrix");
        editorSettings->saveIfNeeded();
    }

    button ("Favourite").triggerClick();
    wicker::widget_test::pump();
    EXPECT_TRUE (model().isCandidateFavourite());
    // Category 1 is FAVOURITES, and its count follows the toggle.
    EXPECT_EQ (model().getCategories()[1].count, 1);

    auto stored = lantern::ui::openSettingsFile ("Lantern", "settings");
    EXPECT_EQ (stored->getValue ("fav_" + key), "1");
    EXPECT_EQ (stored->getValue ("themeName"), "phaseMatrix") << "the favourite's save dropped the editor's key";

    // In FAVOURITES, toggling the candidate off removes it at once.
    clickRail (1);
    ASSERT_EQ (model().getResults().size(), 1u);
    button ("Favourite").triggerClick();
    wicker::widget_test::pump();
    EXPECT_TRUE (model().getResults().empty());
    EXPECT_EQ (model().getCategories()[1].count, 0);
    // Turning a favourite off stores "0" under its key rather than leaving the old value.
    EXPECT_EQ (lantern::ui::openSettingsFile ("Lantern", "settings")->getValue ("fav_" + key), "0");
}

TEST_F (PresetBrowserViewTest, ShowingTheBrowserReadsFavouritesAnotherInstanceStored)
{
    // A second instance's browser, open over the same settings file.
    BrowseView other (host.processor, catalogue);
    auto& otherModel = other.getModel();
    // Starts at zero, and stays so until refresh re-reads the file.
    EXPECT_EQ (otherModel.getCategories()[1].count, 0);

    clickResult (1);
    const auto key = model().getCandidate()->xml;
    button ("Favourite").triggerClick();
    wicker::widget_test::pump();
    ASSERT_TRUE (model().isCandidateFavourite());

    // The editor refreshes its browser whenever it shows it.
    other.refresh();
    EXPECT_EQ (otherModel.getCategories()[1].count, 1);
    EXPECT_TRUE (otherModel.isFavouriteKey (key));

    // And the other way round: un-starring there shows here at the next showing.
    otherModel.selectCategory (1);
    ASSERT_EQ (otherModel.getResults().size(), 1u);
    otherModel.selectResult (0);
    // Driven through the model API directly, with no clicks in the second view.
    otherModel.toggleFavourite();
    view->refresh();
    EXPECT_EQ (model().getCategories()[1].count, 0);
    EXPECT_FALSE (model().isFavouriteKey (key));
}

TEST_F (PresetBrowserViewTest, PreviewButtonAuditionsAndTheTimerRestoresTheSound)
{
    selectGrowl();
    auto& preview = button ("Preview");
    preview.triggerClick();
    wicker::widget_test::pump();
    // Previewing applies the candidate's sound straight away, in the playing state, with note 36
    // held.
    ASSERT_EQ (view->getAudition().getState(), AuditionState::playing);
    EXPECT_NEAR (cutoff(), 1200.0f, 1.0f);
    EXPECT_GT (peak (8), 0.01f) << "the audition note must sound";
    EXPECT_TRUE (host.processor.isNoteHeld (36));

    // At about 1666.7 ms the audition still plays; by about 1733.3 ms it has ended, so it stops
    // within that window.
    runAuditionUntil (5000.0 + 1690.0);
    EXPECT_EQ (view->getAudition().getState(), AuditionState::playing);
    runAuditionUntil (5000.0 + 1734.0);
    EXPECT_EQ (view->getAudition().getState(), AuditionState::ready);
    // Ending restores the user's cutoff and the loaded preset's source, not the auditioned one.
    EXPECT_NEAR (cutoff(), 5000.0f, 1.0f);
    EXPECT_EQ (host.processor.getPresetSource(), "factory:init_clean.xml");
    EXPECT_TRUE (preview.isEnabled());

    // A second click while it plays stops it at once.
    preview.triggerClick();
    wicker::widget_test::pump();
    ASSERT_EQ (view->getAudition().getState(), AuditionState::playing);
    preview.triggerClick();
    wicker::widget_test::pump();
    EXPECT_EQ (view->getAudition().getState(), AuditionState::ready);
    EXPECT_NEAR (cutoff(), 5000.0f, 1.0f);
    // Renders a couple of blocks so the note-off takes effect before the held note is checked.
    peak (2);
    EXPECT_FALSE (host.processor.isNoteHeld (36));
}

// Whatever ends the browser's part in an audition, the user's sound is back at once.
TEST_F (PresetBrowserViewTest, LeavingMidAuditionRestoresTheUserSound)
{
    const std::pair<const char*, std::function<void()>> leaves[] = {
        { "escape", [this] { EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "close button", [this] { button ("CLOSE").triggerClick(); wicker::widget_test::pump(); } },
        { "hidden", [this] { view->setVisible (false); } },
        { "another result", [this] { type ("init_reese"); } },
        { "destroyed", [this] { view.reset(); } },
    };

    for (const auto& [name, leave] : leaves)
    {
        SCOPED_TRACE (name);
        // A fresh view for each way of leaving, because earlier ways close, hide or destroy it.
        makeView();
        selectGrowl();
        button ("Preview").triggerClick();
        wicker::widget_test::pump();
        // Renders some audio so the audition is actually sounding before it is interrupted.
        peak (4);
        ASSERT_NEAR (cutoff(), 1200.0f, 1.0f);
        ASSERT_TRUE (host.processor.isNoteHeld (36));

        leave();
        EXPECT_NEAR (cutoff(), 5000.0f, 1.0f);
        EXPECT_EQ (host.processor.getPresetSource(), "factory:init_clean.xml");
        peak (2);
        EXPECT_FALSE (host.processor.isNoteHeld (36));

        // The "destroyed" case leaves no view to inspect.
        if (view != nullptr)
        {
            EXPECT_FALSE (view->getAudition().isTimerRunning());
        }
    }
}

// Loading the auditioned preset puts the user's state back first, so the load starts from it and
// no late restore undoes the load.
TEST_F (PresetBrowserViewTest, LoadingTheAuditionedPresetKeepsIt)
{
    host.processor.setMacroName (0, "MINE");
    selectGrowl();
    button ("Preview").triggerClick();
    wicker::widget_test::pump();

    // Loading while the audition plays: the callbacks must report growl, and the snapshot and the
    // timer must be cleared.
    button ("LOAD CANDIDATE").triggerClick();
    wicker::widget_test::pump();
    EXPECT_EQ (loaded, juce::StringArray ({ "formant_growl.xml" }));
    EXPECT_FALSE (view->getAudition().isTimerRunning());
    EXPECT_FALSE (view->getAudition().hasSnapshot());
    EXPECT_NEAR (cutoff(), 1200.0f, 1.0f);
    // The load leaves the preset clean.
    EXPECT_FALSE (host.processor.presetDirty.load());

    // Runs the clock 3000 ms past the start, beyond when an audition ends on its own, and the
    // loaded sound must stay.
    runAuditionUntil (5000.0 + 3000.0);
    EXPECT_NEAR (cutoff(), 1200.0f, 1.0f);
}
} // namespace

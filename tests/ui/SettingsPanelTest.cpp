/*
 * Tests the settings panel by driving its buttons, theme combo box and file-drag hooks the way a
 * user would, then checking what reaches each callback. Controls are found by accessibility title
 * through a recursive search, so every test depends on the exact title strings the panel gives its
 * children. The fixture sizes the panel and records each callback's argument in an optional or a
 * vector, so a test can tell "never called" from "called with this value". The setter tests check
 * the other direction: the panel's marks follow pushed-in state without calling anything back.
 */
#include "ui/theme/ThemeApplication.h"
#include "ui/widgets/shared/SettingsPanel.h"

#include "support/ScratchHome.h"
#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
using lantern::ui::widgets::SettingsPanel;

// Depth-first search over the component tree that returns the first descendant of the given type
// whose title matches. Each child is tested before its own subtree is searched, so a matching
// direct child wins over a deeper one. Returns nullptr when nothing matches, including when the
// root has no children.
template <typename Type>
Type* findByTitle (juce::Component& root, const juce::String& title)
{
    for (auto* child : root.getChildren())
    {
        // Title is compared only after the cast succeeds, so a same-titled component of another
        // type, such as a label, is passed over and the search still descends into it.
        if (auto* match = dynamic_cast<Type*> (child); match != nullptr && child->getTitle() == title)
            return match;

        if (auto* deeper = findByTitle<Type> (*child, title))
            return deeper;
    }

    return nullptr;
}

// The panel at the editor's size, with every callback recording what it was given.
class SettingsPanelFixture : public testing::Test
{
protected:
    SettingsPanelFixture()
    {
        // 420 x 708 is the size the expected rectangles in LayoutAtTheEditorSize were worked out
        // for; changing it changes every bound in that test.
        panel.setSize (420, 708);
        // Every callback only stores its argument, so a test resets the optional first and then
        // checks has_value to prove the call really happened.
        panel.onDisplayScaleChanged = [this] (float s) { scale = s; };
        panel.onTooltipsChanged = [this] (bool shown) { tooltips = shown; };
        panel.onAppearanceChanged = [this] (juce::String mode) { appearance = mode; };
        panel.onThemeChanged = [this] (juce::String id) { theme = id; };
        panel.onImportTheme = [this] { commands.push_back ("import"); };
        panel.onOpenThemesFolder = [this] { commands.push_back ("themes folder"); };
        panel.onOpenPresetFolder = [this] { commands.push_back ("preset folder"); };
        panel.onClose = [this] { commands.push_back ("close"); };
        panel.onThemeFileDropped = [this] (const juce::File& f) { dropped.push_back (f); };
    }

    juce::Button& button (const juce::String& title)
    {
        auto* b = findByTitle<juce::Button> (panel, title);
        // The title goes into the failure message so that a renamed control is easy to trace.
        EXPECT_NE (b, nullptr) << title;
        return *b;
    }

    void click (const juce::String& title)
    {
        // JUCE's triggerClick posts the click as a message instead of running it at once, so the
        // pump is what lets the click reach the panel's callback.
        button (title).triggerClick();
        lantern::test::pumpMessages (5);
    }

    juce::ComboBox& themeBox() { return panel.getThemeChoice(); }

    lantern::test::ScratchHome home;
    SettingsPanel panel;

    // Empty until the matching callback fires; the vectors collect every call in order.
    std::optional<float> scale;
    std::optional<bool> tooltips;
    std::optional<juce::String> appearance, theme;
    std::vector<juce::String> commands;
    std::vector<juce::File> dropped;
};

TEST_F (SettingsPanelFixture, ScaleTabsReportTheirScaleAndWaitForTheEditorToLight)
{
    const struct
    {
        const char* title;
        float value;
    } cases[] = { { "75% editor scale", 0.75f }, { "100% editor scale", 1.0f },
                  { "125% editor scale", 1.25f }, { "150% editor scale", 1.5f } };

    // Marks the 100% tab before any click. Clicks do not move the mark, so across all four cases
    // only the 100% tab stays toggled on while each click still reports its own scale.
    panel.setDisplayScale (1.0f);

    for (const auto& c : cases)
    {
        scale.reset();
        click (c.title);
        ASSERT_TRUE (scale.has_value()) << c.title;
        EXPECT_FLOAT_EQ (*scale, c.value) << c.title;
        // Only the editor's push-back moves the mark.
        EXPECT_EQ (button (c.title).getToggleState(), c.value == 1.0f) << c.title;
    }
}

// A tab the screen cannot hold is disabled and its tooltip says why; on a larger screen it is open
// again and the reason gone.
TEST_F (SettingsPanelFixture, ScaleTabsLargerThanTheScreenHoldsAreDisabledWithTheReason)
{
    // The limits are deliberately out of order, so each pass must re-enable tabs that an earlier,
    // smaller limit disabled (0.75 after 1.5, then 1.25).
    for (const auto largest : { 1.0f, 1.5f, 0.75f, 1.25f })
    {
        panel.setLargestDisplayScale (largest);

        for (const auto value : SettingsPanel::scaleTable)
        {
            // Titles are rebuilt from the panel's table, e.g. 1.25f gives roundToInt (125.0f) =
            // 125 and "125% editor scale", so the table and the tab titles must stay in step.
            const auto title = juce::String (juce::roundToInt (value * 100.0f)) + "% editor scale";
            auto& tab = button (title);
            // The comparison is <=, so a tab equal to the largest scale stays enabled; with
            // largest 1.25, only 1.5 is disabled.
            const auto fits = value <= largest;
            EXPECT_EQ (tab.isEnabled(), fits) << largest << " " << title;
            EXPECT_EQ (tab.getTooltip(), fits ? title : title + ": too large for this screen") << largest;
        }
    }
}

// Unlike the scale tabs, the tooltip tabs move their own mark on a click, without waiting for a
// setter call.
TEST_F (SettingsPanelFixture, TooltipTabsReportAndToggleAtOnce)
{
    panel.setTooltipsShown (true);

    click ("Hide tooltips");
    ASSERT_TRUE (tooltips.has_value());
    EXPECT_FALSE (*tooltips);
    EXPECT_FALSE (button ("Show tooltips").getToggleState());
    EXPECT_TRUE (button ("Hide tooltips").getToggleState());

    click ("Show tooltips");
    EXPECT_TRUE (*tooltips);
    EXPECT_TRUE (button ("Show tooltips").getToggleState());
    EXPECT_FALSE (button ("Hide tooltips").getToggleState());
}

TEST_F (SettingsPanelFixture, ModeTabsReportTheirMode)
{
    // Modes are lower case, and each tab is titled "<mode> appearance mode".
    for (const juce::String mode : { "auto", "light", "dark" })
    {
        appearance.reset();
        click (mode + " appearance mode");
        ASSERT_TRUE (appearance.has_value()) << mode;
        EXPECT_EQ (*appearance, mode);
    }
}

// Item ids are 1-based: selecting id i + 1 must report ids[i], and each item shows the display
// name, not the id.
TEST_F (SettingsPanelFixture, ThemeBoxReportsTheBuiltInIdOrEmpty)
{
    const char* ids[] = { "dark", "candyShell", "phaseMatrix", "puttyTerminal", "graphiteBloom", "sorrelBox" };
    const char* names[] = { "Lantern", "Candy Shell", "Phase Matrix", "Putty Terminal", "Graphite Bloom", "Sorrel Box" };

    ASSERT_EQ (themeBox().getNumItems(), 6);

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (themeBox().getItemText (i), names[i]);
        theme.reset();
        // sendNotificationSync makes the combo box notify before returning, so no message pump is
        // needed here.
        themeBox().setSelectedId (i + 1, juce::sendNotificationSync);
        ASSERT_TRUE (theme.has_value()) << ids[i];
        EXPECT_EQ (*theme, ids[i]);
    }

    theme.reset();
    // Text that names no built-in theme still calls back, but with an empty id.
    themeBox().setText ("Something typed", juce::sendNotificationSync);
    ASSERT_TRUE (theme.has_value());
    EXPECT_TRUE (theme->isEmpty());
}

TEST_F (SettingsPanelFixture, CommandButtonsReachTheirCallbacks)
{
    const struct
    {
        const char* title;
        const char* command;
    } cases[] = { { "Import theme JSON", "import" },
                  { "Open themes folder", "themes folder" },
                  { "Open user preset folder", "preset folder" },
                  { "Close settings", "close" } };

    for (const auto& c : cases)
    {
        commands.clear();
        click (c.title);
        ASSERT_EQ (commands.size(), 1u) << c.title;
        EXPECT_EQ (commands.front(), c.command);
    }
}

// No fixture here, so every callback stays unset. The test passes if firing each control, the
// theme box and a drop does not crash.
TEST (SettingsPanel, ControlsWithoutCallbacksDoNothing)
{
    SettingsPanel panel;
    panel.setSize (420, 708);

    for (const juce::String title : { "75% editor scale", "Show tooltips", "dark appearance mode", "Import theme JSON",
                                      "Open themes folder", "Open user preset folder", "Close settings" })
    {
        auto* b = findByTitle<juce::Button> (panel, title);
        ASSERT_NE (b, nullptr) << title;
        b->triggerClick();
    }

    lantern::test::pumpMessages (5);
    panel.getThemeChoice().setSelectedId (3, juce::sendNotificationSync);
    panel.filesDropped ({ "/tmp/theme.json" }, 1, 1);
}

// nextafter gives the smallest float above 1.0, which must still light the 100% tab, so the match
// tolerates at least that much. 1.1 and 0.0 match no tab and must clear every mark.
TEST_F (SettingsPanelFixture, SettersMarkWithoutCallingBack)
{
    const auto nextUp = std::nextafter (1.0f, 2.0f);
    const struct
    {
        float value;
        const char* lit; // nullptr: none
    } scales[] = { { 0.75f, "75% editor scale" }, { nextUp, "100% editor scale" }, { 1.5f, "150% editor scale" },
                   { 1.1f, nullptr }, { 0.0f, nullptr } };

    for (const auto& c : scales)
    {
        panel.setDisplayScale (c.value);

        for (const juce::String title : { "75% editor scale", "100% editor scale", "125% editor scale", "150% editor scale" })
            EXPECT_EQ (button (title).getToggleState(), c.lit != nullptr && title == c.lit) << c.value << " " << title;
    }

    // Mode matching is case-sensitive: "Dark" and the empty string fall back to the auto tab.
    const struct
    {
        const char* mode;
        const char* lit;
    } modes[] = { { "light", "light" }, { "dark", "dark" }, { "auto", "auto" }, { "Dark", "auto" }, { "", "auto" } };

    for (const auto& c : modes)
    {
        panel.setAppearanceMode (c.mode);

        for (const juce::String mode : { "auto", "light", "dark" })
            EXPECT_EQ (button (mode + " appearance mode").getToggleState(), mode == c.lit) << c.mode << " " << mode;
    }

    panel.setTooltipsShown (false);
    EXPECT_FALSE (button ("Show tooltips").getToggleState());
    EXPECT_TRUE (button ("Hide tooltips").getToggleState());

    // Lets any posted callback arrive before asserting that none did.
    lantern::test::pumpMessages (5);
    EXPECT_FALSE (scale.has_value());
    EXPECT_FALSE (appearance.has_value());
    EXPECT_FALSE (tooltips.has_value());
}

// Built-ins are selected by exact, case-sensitive id ("SorrelBox" misses). "custom" shows the text
// "Custom" with nothing selected, and unknown ids clear the text.
TEST_F (SettingsPanelFixture, SetThemeNameSelectsBuiltInsOnlyAndNamesCustom)
{
    const struct
    {
        const char* id;
        int selectedId;
        const char* text;
    } cases[] = { { "sorrelBox", 6, "Sorrel Box" }, { "dark", 1, "Lantern" }, { "custom", 0, "Custom" },
                  { "SorrelBox", 0, "" }, { "nonsense", 0, "" }, { "candyShell", 2, "Candy Shell" } };

    for (const auto& c : cases)
    {
        panel.setThemeName (c.id);
        EXPECT_EQ (themeBox().getSelectedId(), c.selectedId) << c.id;
        EXPECT_EQ (themeBox().getText(), c.text) << c.id;
    }

    // With the text cleared, the box falls back to this placeholder.
    EXPECT_EQ (themeBox().getTextWhenNothingSelected(), "Theme");
    // setThemeName must never call onThemeChanged.
    EXPECT_FALSE (theme.has_value());
}

// Only one file of the three reaches the import: notes.txt is not JSON, the .JSON extension
// matches regardless of case, and later.json, though valid, is not passed on once a theme file has
// been.
TEST_F (SettingsPanelFixture, DroppedJsonFileReachesTheImportWithItsText)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto notes = folder.getChildFile ("notes.txt");
    const auto themeFile = folder.getChildFile ("theme.JSON");
    const auto later = folder.getChildFile ("later.json");
    ASSERT_TRUE (notes.replaceWithText ("not a theme"));
    ASSERT_TRUE (themeFile.replaceWithText (R"({"bg": {"ground": "#101010"}})"));
    ASSERT_TRUE (later.replaceWithText ("{}"));

    // The editor's side of the drop: read the file and import its text.
    juce::StringArray imported;
    // Replaces the fixture's recorder, so dropped stays empty here. Reading the file proves the
    // real path was handed over, not just a name.
    panel.onThemeFileDropped = [&] (const juce::File& f) { imported.add (f.loadFileAsString()); };

    const juce::StringArray files { notes.getFullPathName(), themeFile.getFullPathName(), later.getFullPathName() };
    EXPECT_TRUE (panel.isInterestedInFileDrag (files));
    // Enter and move come before the drop, in the order a real drag delivers them.
    panel.fileDragEnter (files, 10, 10);
    panel.fileDragMove (files, 20, 20);
    panel.filesDropped (files, 20, 20);

    ASSERT_EQ (imported.size(), 1);
    EXPECT_EQ (imported[0], R"({"bg": {"ground": "#101010"}})");
}

TEST_F (SettingsPanelFixture, DragsWithoutJsonAreRefused)
{
    // Cases: an empty list, no JSON at all, a file named "json" with no extension, and
    // ".json.bak", whose extension is not .json.
    const juce::StringArray cases[] = { {}, { "/tmp/a.txt" }, { "/tmp/a.txt", "/tmp/b.xml", "/tmp/json" },
                                        { "/tmp/theme.json.bak" } };

    for (const auto& files : cases)
    {
        EXPECT_FALSE (panel.isInterestedInFileDrag (files)) << files.joinIntoString (",");
        // A refused list dropped anyway must still not call back.
        panel.filesDropped (files, 1, 1);
    }

    EXPECT_TRUE (dropped.empty());
}

// A directory whose name ends in .json is not a theme. Alone it is refused; beside a real file,
// the drag is accepted and only the file is passed on.
TEST_F (SettingsPanelFixture, FolderNamedLikeAThemeIsPassedOver)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("exports.json");
    const auto themeFile = folder.getSiblingFile ("mine.json");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (themeFile.replaceWithText ("{}"));

    EXPECT_FALSE (panel.isInterestedInFileDrag ({ folder.getFullPathName() }));

    const juce::StringArray files { folder.getFullPathName(), themeFile.getFullPathName() };
    EXPECT_TRUE (panel.isInterestedInFileDrag (files));
    panel.filesDropped (files, 1, 1);

    ASSERT_EQ (dropped.size(), 1u);
    EXPECT_EQ (dropped.front(), themeFile);
}

TEST_F (SettingsPanelFixture, LayoutAtTheEditorSize)
{
    // Close sits 16 px from the right edge: 420 - 16 - 44 = 360.
    EXPECT_EQ (button ("Close settings").getBounds(), juce::Rectangle<int> (360, 16, 44, 44));

    // The viewport is the only viewport, found by the empty title.
    auto* viewport = findByTitle<juce::Viewport> (panel, {});
    ASSERT_NE (viewport, nullptr);
    // Inset 16 on the left, right and bottom: width 420 - 32 = 388, height 708 - 98 - 16 = 594.
    EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (16, 98, 388, 594));

    auto* body = viewport->getViewedComponent();
    ASSERT_NE (body, nullptr);
    // The body is 952 high, taller than the 594 viewport, so the scroll bar shows and the body is
    // 8 px narrower than the viewport.
    EXPECT_EQ (body->getBounds(), juce::Rectangle<int> (0, 0, 380, 952));
    EXPECT_TRUE (viewport->isVerticalScrollBarShown());

    const struct
    {
        const char* title;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "75% editor scale", { 16, 68, 84, 44 } },   { "100% editor scale", { 104, 68, 84, 44 } },
        { "125% editor scale", { 192, 68, 84, 44 } }, { "150% editor scale", { 280, 68, 84, 44 } },
        { "Show tooltips", { 16, 142, 172, 44 } },    { "Hide tooltips", { 192, 142, 172, 44 } },
        { "auto appearance mode", { 16, 262, 113, 44 } }, { "light appearance mode", { 133, 262, 113, 44 } },
        { "dark appearance mode", { 250, 262, 114, 44 } }, { "Import theme JSON", { 16, 388, 229, 44 } },
        { "Open themes folder", { 249, 388, 115, 44 } }, { "Open user preset folder", { 16, 500, 348, 44 } },
    };

    // Rows span 16..364, 348 px. Four tabs: 4 x 84 + 3 x 4 gaps. The three mode tabs share 340 px
    // as 113, 113 and 114, the leftover pixel going last. Import and folder split 344 as 229 and
    // 115.
    for (const auto& c : cases)
        EXPECT_EQ (button (c.title).getBounds(), c.bounds) << c.title;

    EXPECT_EQ (themeBox().getBounds(), juce::Rectangle<int> (16, 336, 348, 44));
}

// Zero and tiny sizes must leave no negative child size. The body keeps at least minimumBodyHeight
// and a width of 1, so its content can still scroll.
TEST (SettingsPanel, TinyAndTallSizesKeepBoundsSane)
{
    SettingsPanel panel;

    for (const auto& size : { juce::Point<int> (20, 20), juce::Point<int> (0, 0), juce::Point<int> (60, 90),
                              juce::Point<int> (420, 1200) })
    {
        panel.setSize (size.x, size.y);

        // A std::function lets the lambda call itself to walk the whole tree.
        std::function<void (juce::Component&)> check = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                EXPECT_GE (child->getWidth(), 0);
                EXPECT_GE (child->getHeight(), 0);
                check (*child);
            }
        };
        check (panel);

        auto* viewport = findByTitle<juce::Viewport> (panel, {});
        ASSERT_NE (viewport, nullptr);
        EXPECT_GE (viewport->getViewedComponent()->getHeight(), SettingsPanel::minimumBodyHeight) << size.toString();
        EXPECT_GE (viewport->getViewedComponent()->getWidth(), 1) << size.toString();
    }

    // Taller than the body: no scroll bar, so the body takes the viewport's full width.
    auto* viewport = findByTitle<juce::Viewport> (panel, {});
    // The last size in the loop, 420 x 1200, is the one checked here.
    EXPECT_EQ (viewport->getViewedComponent()->getWidth(), viewport->getWidth());
}

// Finds the label reading "Scale" and the one starting "Lantern ", and reads the palette token
// stored in each label's properties. Tokens are collected in tree order, so the Scale label must
// come first, and the size check fails if either text matches more than one label.
TEST (SettingsPanel, LabelsFollowTheirPaletteTokens)
{
    SettingsPanel panel;
    std::vector<juce::String> tokens;

    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == "Scale")
                tokens.push_back (label->getProperties()[lantern::ui::labelTokenProperty].toString());
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().startsWith ("Lantern "))
                tokens.push_back (label->getProperties()[lantern::ui::labelTokenProperty].toString());
            collect (*child);
        }
    };
    collect (panel);

    ASSERT_EQ (tokens.size(), 2u);
    EXPECT_EQ (tokens[0], "text.secondary");
    EXPECT_EQ (tokens[1], "text.tertiary");
}
} // namespace

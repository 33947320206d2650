/*
 * Tests the editor's popup menus and the preset commands behind them, on an editor built for a
 * large screen over a ProcessorHarness processor. Most tests build a menu as a juce::PopupMenu
 * value, inspect it with findItem or topLevelTexts, and fire an item through run, so no menu
 * window is opened. The last two tests do open windows: every menu is checked for placement,
 * look-and-feel and row height at three display scales, and the init-preset alert for its font and
 * its warning mark. The fixture declares ScratchHome first, so it is built before the harness and
 * editor and destroyed after them.
 */
#include "support/IgnoreXErrors.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "support/TestScreen.h"
#include "ui/Editor.h"
#include "ui/theme/TokenTheme.h"
#include "ui/views/WorkspaceHost.h"
#include "ui/widgets/matrix/MatrixPage.h"
#include "ui/widgets/matrix/RoutingRow.h"
#include "ui/widgets/shared/SettingsPanel.h"
#include "ui/theme/Fonts.h"
#include "wicker/MessagePump.h"
#include "wicker/theme/Theme.h"

namespace
{
using lantern::ui::Editor;
using lantern::ui::MainPage;
using Overlay = lantern::ui::Editor::Overlay;

// Finds an item by its text, in submenus too.
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    // Passing true makes the iterator descend into submenus. The returned pointer points into the
    // menu, so it stays valid only while the menu lives. With duplicate texts, the first match in
    // iteration order wins.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();

    // No match returns null, which callers check with ASSERT_NE before using the item.
    return nullptr;
}

juce::StringArray topLevelTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    // Without the recursion flag, only top-level items are listed, and each separator becomes "--"
    // so a joined string shows the groups.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().isSeparator ? juce::String ("--") : it.getItem().text);
    return texts;
}

// A failed ASSERT here returns only from run, not from the calling test, which then carries on
// with its next steps.
void run (const juce::PopupMenu& menu, const juce::String& text)
{
    const auto* item = findItem (menu, text);
    ASSERT_NE (item, nullptr) << text;
    ASSERT_TRUE (item->action != nullptr) << text;
    item->action();
}

class EditorMenus : public testing::Test
{
protected:
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    // Declared after host, so the processor it wraps already exists when the editor is
    // constructed.
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (host.processor, lantern::test::largeScreen());
};
} // namespace

TEST_F (EditorMenus, SoundActionsListTheirItemsInOrder)
{
    const auto menu = editor->buildSoundActionsMenu();
    // Submenu items never appear in this top-level string, so the loop below finds them with the
    // recursive search.
    EXPECT_EQ (topLevelTexts (menu).joinIntoString ("|"),
               "Browse presets|Load init preset...|Randomise|--|Save preset|Save preset as...|Load preset from file...|--|"
               "Reveal user preset folder");

    for (const auto* text : { "Oscillators", "Filter", "Drive", "Movement", "Full preset" })
        EXPECT_NE (findItem (menu, text), nullptr) << text;
}

TEST_F (EditorMenus, FolderCommandsShowTheFoldersThemselves)
{
    std::vector<juce::File> shown;
    // Replacing showFolder records each request instead of opening a file browser.
    editor->getActions().showFolder = [&shown] (const juce::File& folder) { shown.push_back (folder); };
    auto& panel = editor->getSettingsPanel();
    const auto presets = editor->getActions().userPresetFolder();

    run (editor->buildSoundActionsMenu(), "Reveal user preset folder");
    // The settings panel's callbacks are called directly, in the order that the indices below
    // expect.
    panel.onOpenPresetFolder();
    panel.onOpenThemesFolder();

    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (shown[0], presets);
    EXPECT_EQ (shown[1], presets);
    EXPECT_EQ (shown[2], lantern::ui::themesFolder ({}));

    // Each folder exists by the time it is shown, so the file browser opens it, not its parent.
    for (const auto& folder : shown)
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
}

TEST_F (EditorMenus, CompareItemsAreEnabledRightAfterOpeningAndRecallRestores)
{
    // The menu is built before the edit, and its Recall A action is fired after it, so A must
    // already hold the state the editor opened with.
    auto menu = editor->buildCompareMenu();
    for (const auto* text : { "Capture A", "Capture B", "Recall A", "Recall B", "25%", "50%", "75%" })
    {
        const auto* item = findItem (menu, text);
        ASSERT_NE (item, nullptr) << text;
        EXPECT_TRUE (item->isEnabled) << text;
    }

    auto& reso = *host.processor.getValueTreeState().getParameter ("filterReso");
    const auto opened = reso.getValue();
    // setParameter takes a plain value, while getValue reads the normalised one, so every
    // comparison here is on normalised values.
    host.setParameter ("filterReso", 0.9f);
    const auto edited = reso.getValue();
    run (menu, "Recall A");
    EXPECT_FLOAT_EQ (reso.getValue(), opened);

    // The recall is undoable like any edit: Undo gives the edited sound back.
    const auto global = editor->buildGlobalMenu();
    // Undo must be enabled right after the recall, which shows that the recall was recorded as an
    // undoable step.
    ASSERT_TRUE (findItem (global, "Undo")->isEnabled);
    run (global, "Undo");
    EXPECT_NEAR (reso.getValue(), edited, 1.0e-5f);
}

TEST_F (EditorMenus, GlobalMenuOffersTheMatrixUnlessItShows)
{
    struct Case { MainPage page; Overlay overlay; const char* text; bool enabled; };
    // Only the matrix page with no overlay shows the disabled "Matrix open" item. An overlay
    // covers the page, so the matrix is offered again.
    const Case cases[] = {
        { MainPage::sound, Overlay::none, "Open matrix", true },
        { MainPage::matrix, Overlay::none, "Matrix open", false },
        { MainPage::matrix, Overlay::browse, "Open matrix", true },
    };

    for (const auto& c : cases)
    {
        editor->setActivePage (c.page);
        editor->showOverlay (c.overlay);
        const auto menu = editor->buildGlobalMenu();
        const auto* item = findItem (menu, c.text);
        ASSERT_NE (item, nullptr) << c.text;
        EXPECT_EQ (item->isEnabled, c.enabled) << c.text;
    }

    // The loop left the matrix page under the browse overlay, so this action must close the
    // overlay and keep the matrix page.
    run (editor->buildGlobalMenu(), "Open matrix");
    EXPECT_EQ (editor->getOverlay(), Overlay::none);
    EXPECT_EQ (editor->getActivePage(), MainPage::matrix);

    // The label is built from UTF-8 bytes so that it compares equal to the menu's non-ASCII text.
    run (editor->buildGlobalMenu(), juce::String (juce::CharPointer_UTF8 ("Settings\xe2\x80\xa6")));
    EXPECT_EQ (editor->getOverlay(), Overlay::settings);
}

TEST_F (EditorMenus, UndoAndRedoAreDisabledWithNothingToWalk)
{
    host.processor.getValueTreeState().copyState();
    // With the history cleared, there is nothing for Undo or Redo to walk, so both items must be
    // disabled.
    host.processor.getUndoManager().clearUndoHistory();
    const auto menu = editor->buildGlobalMenu();
    EXPECT_FALSE (findItem (menu, "Undo")->isEnabled);
    EXPECT_FALSE (findItem (menu, "Redo")->isEnabled);
}

TEST_F (EditorMenus, PresetArrowsClampAtBothEnds)
{
    const auto count = editor->getPresetCatalogue().totalEntryCount();
    ASSERT_GT (count, 1);

    // Positions are 1-based: an index of 0 clamps to 1, and an index past the end clamps to count.
    editor->selectPresetByIndex (1);
    editor->selectPresetByIndex (0);
    EXPECT_EQ (editor->getPresetIndex(), 1);

    editor->selectPresetByIndex (count + 3);
    EXPECT_EQ (editor->getPresetIndex(), count);
    // The last position is a factory entry, and the navigator in the header shows the same clamped
    // position.
    EXPECT_TRUE (host.processor.getPresetSource().startsWith ("factory:"));
    EXPECT_EQ (editor->getHeader().presetNavigator.getPositionIndex(), count);
}

TEST_F (EditorMenus, LoadingTheInitPresetShowsItsPosition)
{
    // Starting from position 7 makes the init preset's load actually move the position.
    editor->selectPresetByIndex (7);
    editor->loadInitPreset();

    const auto entries = editor->getPresetCatalogue().allEntries();
    int expected = 0;
    // The loop stops at the first match because expected becomes nonzero. The position is i + 1,
    // so an entry at index 2 is position 3.
    for (size_t i = 0; i < entries.size() && expected == 0; ++i)
        if (entries[i]->xml == "init_clean.xml")
            expected = (int) i + 1;

    ASSERT_GT (expected, 0);
    EXPECT_EQ (editor->getPresetIndex(), expected);
    EXPECT_EQ (host.processor.getPresetSource(), "factory:init_clean.xml");
}

TEST_F (EditorMenus, SavingWithoutANameSavesUntitled)
{
    // With an empty name and source, the save falls back to the file name untitled.xml in the user
    // preset folder.
    host.processor.setPresetIdentity ({}, {});
    editor->saveCurrentPreset (false);

    const auto folder = editor->getActions().userPresetFolder();
    EXPECT_TRUE (folder.getChildFile ("untitled.xml").existsAsFile());
}

TEST_F (EditorMenus, ABrowserLoadIsRecordedAsUserOrFactoryPreset)
{
    // The user preset folder is the "presets" sibling of the scratch settings file. It is created
    // here so the files below can be written into it.
    const auto folder = home.settings().getSiblingFile ("presets");
    folder.createDirectory();

    // A user file without "displayName" is named after the file.
    const auto unnamed = folder.getChildFile ("Night Drive.xml");
    // The minimal XML has no displayName, so the name comes from the file name without its
    // extension, and the source is "user:" followed by the full path.
    ASSERT_TRUE (unnamed.replaceWithText ("<PARAMS/>"));
    editor->recordLoadedPreset (unnamed.getFullPathName());
    EXPECT_EQ (host.processor.getPresetName(), "Night Drive");
    EXPECT_EQ (host.processor.getPresetSource(), "user:" + unnamed.getFullPathName());

    const auto named = folder.getChildFile ("a.xml");
    ASSERT_TRUE (named.replaceWithText ("<PARAMS displayName=\"Glass Bells\"/>"));
    editor->recordLoadedPreset (named.getFullPathName());
    EXPECT_EQ (host.processor.getPresetName(), "Glass Bells");

    const auto entries = editor->getPresetCatalogue().allEntries();
    ASSERT_GE (entries.size(), 3u);
    ASSERT_TRUE (editor->getBrowseView()->onPresetLoaded != nullptr);
    // The browser reports a factory load by its xml name. Entry index 2 becomes position 3, with a
    // "factory:" source.
    editor->getBrowseView()->onPresetLoaded (entries[2]->xml);
    EXPECT_EQ (host.processor.getPresetName(), entries[2]->displayName);
    EXPECT_EQ (host.processor.getPresetSource(), "factory:" + entries[2]->xml);
    EXPECT_EQ (editor->getPresetIndex(), 3);
}

TEST_F (EditorMenus, RenamingInTheNavigatorRenamesThePreset)
{
    ASSERT_TRUE (editor->getHeader().presetNavigator.onRename != nullptr);
    editor->getHeader().presetNavigator.onRename ("Late Bloom");
    EXPECT_EQ (host.processor.getPresetName(), "Late Bloom");
    // startsWith allows for a dirty marker that may follow the name.
    EXPECT_TRUE (editor->getHeader().presetNavigator.getPresetName().startsWith ("Late Bloom"));
}

// Menu windows live on the desktop, outside the editor: each header menu must carry the editor's
// look-and-feel, or it is drawn in the stock typeface.
// The header's menus, a Matrix row's source menu and the Settings theme menu all open inside the
// editor (none reaches into a window's title bar or off the screen), drawn with the editor's
// look-and-feel, in rows of one height. They open on the editor's scaled surface: at every display
// scale their rows and text are the editor's own size, as on screen at 1.0 times that scale.
TEST_F (EditorMenus, EveryMenuOpensInsideTheEditorInRowsOfOneHeightAtTheEditorsScale)
{
    lantern::test::ignoreXErrors();
    editor->setActivePage (MainPage::matrix);
    auto* workspace = editor->getWorkspaceHost();
    ASSERT_NE (workspace, nullptr);
    // Menus open as children of this root surface, named "menu", so they are looked up there
    // rather than on the desktop.
    auto& surface = editor->getRoot();
    // The popup font and the scaled text size are both measured against the body text style.
    const auto textHeight = lantern::ui::fontForStyle (lantern::ui::TextStyle::body).getHeight();

    const struct
    {
        const char* name;
        std::function<void()> show;
    } menus[] = {
        { "sound actions", [this] { editor->showSoundActionsMenu (editor->getHeader()); } },
        { "compare", [this] { editor->showCompareMenu (editor->getHeader()); } },
        { "global", [this] { editor->showGlobalMenu(); } },
        { "matrix source", [workspace] { workspace->getMatrixPage().getRow (1).getSourceChip().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); } },
        { "settings theme", [this] { editor->getSettingsPanel().getThemeChoice().showPopup(); } },
    };

    for (const auto scale : { 0.75f, 1.0f, 1.25f })
    {
        editor->setDisplayScale (scale);
        ASSERT_EQ (editor->getDisplayScale(), scale);

        for (const auto& m : menus)
        {
            SCOPED_TRACE (juce::String (m.name) + " at " + juce::String (scale));
            m.show();

            juce::Component* window = nullptr;
            // If more than one visible "menu" child exists, the last one wins.
            for (auto* child : surface.getChildren())
                if (child->getName() == "menu" && child->isVisible())
                    window = child;

            ASSERT_NE (window, nullptr) << "no menu inside the editor";
            EXPECT_TRUE (surface.getLocalBounds().contains (window->getBounds())) << window->getBounds().toString();
            EXPECT_NE (dynamic_cast<lantern::ui::LookAndFeel*> (&window->getLookAndFeel()), nullptr);
            EXPECT_EQ (window->getLookAndFeel().getPopupMenuFont().getHeight(), textHeight);

            int items = 0;
            for (auto* item : window->getChildren())
            {
                // Separators are the only rows of another height, and they are thinner.
                EXPECT_LE (item->getHeight(), lantern::ui::LookAndFeel::menuItemHeight);

                if (item->getHeight() != lantern::ui::LookAndFeel::menuItemHeight)
                    continue;

                ++items;
                // What reaches the screen: the row, and the text drawn in it, at the editor's scale.
                EXPECT_NEAR ((float) item->getScreenBounds().getHeight(), (float) lantern::ui::LookAndFeel::menuItemHeight * scale, 1.0f);
                // The component's scale factor times the body text height must equal that height
                // at the display scale. At 1.25 a height h is drawn as 1.25h.
                EXPECT_NEAR (juce::Component::getApproximateScaleFactorForComponent (item) * textHeight, textHeight * scale, 0.01f);
            }

            // At least three full-height rows are required, so the per-row checks cannot pass on
            // an empty menu.
            EXPECT_GE (items, 3);
            juce::PopupMenu::dismissAllActiveMenus();
            // The loop waits up to 5000 ms for every "menu" child to go, so the next iteration
            // cannot find the previous menu.
            lantern::test::pumpUntil ([&surface]
                                      {
                                          for (auto* child : surface.getChildren())
                                              if (child->getName() == "menu")
                                                  return false;
                                          return true;
                                      }, 5000);
        }
    }
}

// The init-preset alert takes the editor's look-and-feel (fonts, buttons, palette colours) and
// draws its warning mark whole inside the window.
TEST_F (EditorMenus, InitPresetAlertUsesTheEditorsLookAndFeelAndShowsItsMarkWhole)
{
    lantern::test::ignoreXErrors();
    editor->confirmLoadInitPreset();
    // dynamic_cast yields null if the modal component at index 0 is not an AlertWindow, which the
    // ASSERT below catches.
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_NE (dynamic_cast<lantern::ui::LookAndFeel*> (&alert->getLookAndFeel()), nullptr);
    EXPECT_EQ (alert->getLookAndFeel().getAlertWindowMessageFont(),
               lantern::ui::fontForStyle (lantern::ui::TextStyle::body));

    // The snapshot is taken at scale 1.0 with children included, so the image pixels match the
    // component's local coordinates.
    const auto image = alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f);
    const auto warn = wicker::theme::current().colour (wicker::theme::ColourRole::semanticWarn);
    juce::Rectangle<int> mark;
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y); std::abs (p.getRed() - warn.getRed()) + std::abs (p.getGreen() - warn.getGreen())
                                                             + std::abs (p.getBlue() - warn.getBlue()) < 12)
            {
                // The first matching pixel starts the rectangle, and each later one grows it by
                // union.
                mark = count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : mark.getUnion ({ x, y, 1, 1 });
            }

    EXPECT_GT (count, 400) << "the warning mark is missing or cut";
    // The mark must keep a margin of more than 2 pixels from the left, top and right edges. The
    // bottom edge is not checked.
    EXPECT_GT (mark.getX(), 2);
    EXPECT_GT (mark.getY(), 2);
    EXPECT_LT (mark.getRight(), image.getWidth() - 2);

    // The alert leaves its modal state with result 0, and pumping messages lets it close before
    // the fixture is destroyed.
    alert->exitModalState (0);
    lantern::test::pumpMessages (20);
}

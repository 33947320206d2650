/*
 * Tests PresetNavigator, a bar holding previous and next buttons, a preset name area and a browse
 * button. Layout and position text are checked directly. Clicking the name opens an inline editor
 * whose commit arrives asynchronously, so the fixture pumps messages after each finish key.
 * onRename receives the trimmed name without the modified marker. Right-clicks go to a preset
 * actions handler instead, and only a pointer over the name changes the painting. A text recorder
 * confirms that the editor's text lines up with the painted name.
 */
#include "wicker/typography/TextRecorder.h"
#include "wicker/widgets/PresetNavigator.h"

#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using wicker::widgets::PresetNavigator;

// Mimics a real press: the navigator is both component and originator, with default pressure and
// one click. The left button is held unless mods says otherwise.
juce::MouseEvent navigatorMouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false };
}

// Runs the message loop long enough for asynchronous button clicks and editor notifications to be
// delivered.
void pumpFor (int ms = 30)
{
    lantern::test::pumpMessages (ms);
}

struct NavigatorFixture : testing::Test
{
    NavigatorFixture()
    {
        navigator.setPresetName ("Glass Bass");
        navigator.onRename = [this] (juce::String name) { renames.add (name); };
    }

    // x 150 lies inside the name area of the default 420-pixel layout, which runs from 52 to 264.
    void clickName (juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        navigator.mouseDown (navigatorMouseAt (navigator, { 150.0f, 22.0f }, mods));
    }

    // Types into the rename field and finishes with the key; the field reports it asynchronously.
    void finishRename (const juce::String& text, int keyCode)
    {
        auto* editor = navigator.getNameEditor();
        ASSERT_NE (editor, nullptr);
        // Passing true sends change notifications, as typing would. The finish key then goes
        // through the editor's own key handling.
        editor->setText (text, true);
        editor->keyPressed (juce::KeyPress (keyCode));
        pumpFor();
    }

    PresetNavigator navigator;
    juce::StringArray renames;
};

TEST (PresetNavigator, LayoutKeepsArrowsAndBrowseAndGivesTheNameTheRest)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> previous, name, next, browse;
    };

    // At 420 px the fixed parts take 44 + 8 + 8 + 44 + 8 + 96, leaving 212 for the name. At 100 px
    // the name and next collapse to zero width and browse takes the remaining 48. At 30 px the
    // previous button takes everything.
    const Case cases[] = {
        { 420, { 0, 0, 44, 44 }, { 52, 0, 212, 44 }, { 272, 0, 44, 44 }, { 324, 0, 96, 44 } },
        { 100, { 0, 0, 44, 44 }, { 52, 0, 0, 44 }, { 52, 0, 0, 44 }, { 52, 0, 48, 44 } },
        { 30, { 0, 0, 30, 44 }, { 30, 0, 0, 44 }, { 30, 0, 0, 44 }, { 30, 0, 0, 44 } },
    };

    for (const auto& c : cases)
    {
        PresetNavigator navigator;
        navigator.setSize (c.width, 44);
        EXPECT_EQ (navigator.getPreviousButton().getBounds(), c.previous) << c.width;
        EXPECT_EQ (navigator.nameArea(), c.name) << c.width;
        // Only the next button's width is compared here; its position in the standard layout is
        // checked below.
        EXPECT_EQ (navigator.getNextButton().getBounds().getWidth(), c.next.getWidth()) << c.width;
        EXPECT_EQ (navigator.getBrowseButton().getBounds(), c.browse) << c.width;
    }

    PresetNavigator standard;
    EXPECT_EQ (standard.getNextButton().getBounds(), juce::Rectangle<int> (272, 0, 44, 44));
}

TEST (PresetNavigator, PositionIsAtLeastOneAndReadsWithTwoDigits)
{
    struct Case
    {
        int index, count;
        const char* text;
    };

    // The index is shown as given, not shifted. An index or count below 1 shows as 01, and an
    // index above the count is left as is. Numbers pad to two digits but may grow longer, as 100
    // does.
    const Case cases[] = {
        { 3, 12, "03 / 12" },
        { 0, 0, "01 / 01" },
        { 5, 3, "05 / 03" },
        { 100, 128, "100 / 128" },
        { -7, 2, "01 / 02" },
    };

    PresetNavigator navigator;
    for (const auto& c : cases)
    {
        navigator.setPosition (c.index, c.count);
        EXPECT_EQ (navigator.positionText(), c.text);
    }
}

TEST (PresetNavigator, ButtonsCarryTheirTextsAndReportClicks)
{
    PresetNavigator navigator;
    EXPECT_EQ (navigator.getTooltip(), "Click name to rename - right-click for preset actions");
    EXPECT_EQ (navigator.getBounds().getWidth(), 420);
    EXPECT_EQ (navigator.getBounds().getHeight(), 44);
    // The navigator takes no keyboard focus itself; each of its buttons does.
    EXPECT_FALSE (navigator.getWantsKeyboardFocus());

    struct Case
    {
        juce::Button& button;
        const char* name;
        const char* title;
        const char* tooltip;
    };

    const Case cases[] = {
        { navigator.getPreviousButton(), "prev", "Previous preset", "Load the previous preset in this category." },
        { navigator.getNextButton(), "next", "Next preset", "Load the next preset in this category." },
        { navigator.getBrowseButton(), "BROWSE", "Browse presets", "Open the preset browser." },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.button.getName(), c.name);
        EXPECT_EQ (c.button.getTitle(), c.title);
        EXPECT_EQ (c.button.getTooltip(), c.tooltip);
        EXPECT_TRUE (c.button.getWantsKeyboardFocus());
        EXPECT_TRUE (c.button.isVisible());
    }

    EXPECT_EQ (navigator.getBrowseButton().getButtonText(), "BROWSE");

    // Without callbacks a click does nothing; with them each button reports its own.
    for (const auto& c : cases)
        c.button.triggerClick();
    pumpFor();

    juce::StringArray clicks;
    navigator.onPrevious = [&] { clicks.add ("previous"); };
    navigator.onNext = [&] { clicks.add ("next"); };
    navigator.onBrowse = [&] { clicks.add ("browse"); };

    for (const auto& c : cases)
        c.button.triggerClick();
    pumpFor();

    EXPECT_EQ (clicks.joinIntoString (","), "previous,next,browse");
}

TEST_F (NavigatorFixture, RenameCommitsTheTrimmedNameOnReturn)
{
    clickName();
    auto* editor = navigator.getNameEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "Glass Bass");
    // The editor covers exactly the name area and starts with the current name.
    EXPECT_EQ (editor->getBounds(), navigator.nameArea());

    // A second click while renaming keeps the same field.
    clickName();
    EXPECT_EQ (navigator.getNameEditor(), editor);

    // Return commits the edit. Leading and trailing spaces are trimmed before the name is stored
    // and reported.
    finishRename ("  Night Drive  ", juce::KeyPress::returnKey);

    EXPECT_EQ (navigator.getNameEditor(), nullptr);
    EXPECT_EQ (navigator.getPresetName(), "Night Drive");
    EXPECT_EQ (renames.joinIntoString ("|"), "Night Drive");
}

TEST_F (NavigatorFixture, RenamingAModifiedPresetStartsFromTheBareNameAndNeverKeepsTheMarker)
{
    navigator.setModified (true);
    EXPECT_EQ (navigator.displayedName(), "Glass Bass *");

    const struct
    {
        const char* typed;
        const char* saved;
    } cases[] = {
        { "Glass Bass 2", "Glass Bass 2" },
        { "Glass Bass *2 *", "Glass Bass *2" },
        { "Glass Bass 3 **", "Glass Bass 3" },
    };

    // Trailing markers and the spaces before them are stripped, "**" included, while a star inside
    // the name survives. The name is reset after each case, so every rename starts from Glass
    // Bass.
    for (const auto& c : cases)
    {
        clickName();
        ASSERT_NE (navigator.getNameEditor(), nullptr);
        EXPECT_EQ (navigator.getNameEditor()->getText(), navigator.getPresetName()) << c.typed;
        EXPECT_FALSE (navigator.getNameEditor()->getText().containsChar ('*')) << c.typed;
        finishRename (c.typed, juce::KeyPress::returnKey);
        EXPECT_EQ (renames.strings.getLast(), c.saved);
        navigator.setPresetName ("Glass Bass");
    }
}

TEST_F (NavigatorFixture, BlankRenamesAndEscapeKeepTheOldName)
{
    struct Case
    {
        const char* typed;
        int key;
    };

    // Empty and all-space names are dropped even on Return, and Escape discards any text. In every
    // case the editor closes.
    const Case cases[] = {
        { "", juce::KeyPress::returnKey },
        { "    ", juce::KeyPress::returnKey },
        { "Something Else", juce::KeyPress::escapeKey },
    };

    for (const auto& c : cases)
    {
        clickName();
        finishRename (c.typed, c.key);
        EXPECT_EQ (navigator.getNameEditor(), nullptr) << c.typed;
        EXPECT_EQ (navigator.getPresetName(), "Glass Bass") << c.typed;
    }

    EXPECT_TRUE (renames.isEmpty());
}

TEST_F (NavigatorFixture, RightClickAsksForTheActionsMenuAndNeverRenames)
{
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    // Without a handler, a right-click on the name does nothing; it does not even open the editor.
    clickName (right);
    EXPECT_EQ (navigator.getNameEditor(), nullptr);

    juce::Component* shownAt = nullptr;
    navigator.setPresetActionsHandler ([&shownAt] (juce::Component& c) { shownAt = &c; });
    clickName (right);
    EXPECT_EQ (shownAt, &navigator);
    EXPECT_EQ (navigator.getNameEditor(), nullptr);

    // Presses outside the name area belong to the buttons.
    shownAt = nullptr;
    // x 20 is over the previous button, so neither the right nor the left press reaches the
    // handler or the editor.
    navigator.mouseDown (navigatorMouseAt (navigator, { 20.0f, 22.0f }, right));
    navigator.mouseDown (navigatorMouseAt (navigator, { 20.0f, 22.0f }));
    EXPECT_EQ (shownAt, nullptr);
    EXPECT_EQ (navigator.getNameEditor(), nullptr);
}

TEST_F (NavigatorFixture, OnlyThePointerOverTheNameLightsItUp)
{
    // Passing true includes child components, so the buttons appear in the picture too.
    const auto snapshot = [this] { return navigator.createComponentSnapshot (navigator.getLocalBounds(), true, 1.0f); };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto idle = snapshot();
    const auto noButtons = juce::ModifierKeys();

    // Moves with no button held. Only a pointer over the name area should change the painting.
    navigator.mouseMove (navigatorMouseAt (navigator, { 20.0f, 22.0f }, noButtons));
    EXPECT_TRUE (same (snapshot(), idle)) << "over the previous arrow";

    navigator.mouseMove (navigatorMouseAt (navigator, { 150.0f, 22.0f }, noButtons));
    const auto hovered = snapshot();
    EXPECT_FALSE (same (hovered, idle));

    navigator.mouseMove (navigatorMouseAt (navigator, { 200.0f, 30.0f }, noButtons));
    EXPECT_TRUE (same (snapshot(), hovered)) << "moving within the name";

    // Leaving the component restores the idle picture.
    navigator.mouseExit (navigatorMouseAt (navigator, { 500.0f, 22.0f }, noButtons));
    EXPECT_TRUE (same (snapshot(), idle));
}

TEST_F (NavigatorFixture, DeletingTheNavigatorWhileRenamingReportsNothing)
{
    auto owned = std::make_unique<PresetNavigator>();
    bool renamed = false;
    owned->onRename = [&renamed] (juce::String) { renamed = true; };
    owned->mouseDown (navigatorMouseAt (*owned, { 150.0f, 22.0f }));
    ASSERT_NE (owned->getNameEditor(), nullptr);
    owned->getNameEditor()->setText ("Changed", true);
    // The editor holds changed text when the navigator is destroyed. The pump then lets any
    // pending notification run, and onRename must not fire.
    owned.reset();
    pumpFor();
    EXPECT_FALSE (renamed);
}
} // namespace

// Renaming starts with the text where the idle name was drawn, not 8 px to its right.
TEST_F (NavigatorFixture, RenameFieldTextStartsWhereTheIdleNameWasDrawn)
{
    // Captures the left edge of the ink where the preset name is painted, through the typography
    // recorder hook.
    struct NameRecorder : wicker::typography::TextRecorder
    {
        void textDrawn (juce::Graphics&, const wicker::typography::DrawnText& t) override
        {
            if (t.text == "Glass Bass")
                left = t.ink.getX();
        }
        float left = -1.0f;
    };

    navigator.setBounds (0, 0, 420, 44);
    NameRecorder recorder;
    {
        juce::Image image (juce::Image::ARGB, 420, 44, true);
        juce::Graphics g (image);
        // The recorder is active only while this scope lives, so only this paint call is captured.
        const wicker::typography::ScopedTextRecorder scope (recorder);
        navigator.paint (g);
    }
    ASSERT_GE (recorder.left, 0.0f);

    clickName();
    auto* editor = navigator.getNameEditor();
    ASSERT_NE (editor, nullptr);
    // The first character's bounds, moved into navigator coordinates, must start within a pixel of
    // the painted ink. They must also be centred within two pixels of the bar's middle at 22.
    const auto first = editor->getTextBounds ({ 0, 1 }).getBounds();
    EXPECT_NEAR ((float) (editor->getX() + first.getX()), recorder.left, 1.0f);
    EXPECT_NEAR ((float) (editor->getY() + first.getCentreY()), 22.0f, 2.0f);
}

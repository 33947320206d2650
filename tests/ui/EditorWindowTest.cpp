#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "support/TestScreen.h"
#include "ThemeStateGuard.h"
#include "ui/Editor.h"
#include "ui/widgets/shared/SettingsPanel.h"
#include "wicker/MessagePump.h"
#include "wicker/WidgetTestHost.h"

#include <cstdlib>

namespace
{
using lantern::test::largeScreen;
using lantern::test::screenOf;
using lantern::ui::Editor;

// Writes settings keys before an editor opens, as an earlier session would have left them.
void writeSettings (const std::function<void (juce::PropertiesFile&)>& fill)
{
    auto file = lantern::ui::openSettingsFile ("Lantern", "settings");
    fill (*file);
    file->saveIfNeeded();
}

std::unique_ptr<juce::PropertiesFile> readSettings()
{
    return lantern::ui::openSettingsFile ("Lantern", "settings");
}

// Puts the editor on the display and paints it there, as a host's window or the program's does.
void drawOnScreen (Editor& editor)
{
    wicker::widget_test::ignoreXErrors();
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.repaint();
    editor.getPeer()->performAnyPendingRepaintsNow();
}

juce::Button* scaleTab (Editor& editor, float scale)
{
    const auto title = juce::String (juce::roundToInt (scale * 100.0f)) + "% editor scale";
    return wicker::widget_test::findChild<juce::Button> (editor.getSettingsPanel(), [&title] (juce::Button& b) { return b.getTitle() == title; });
}

// Sets an environment variable for one scope and restores the earlier state.
class ScopedEnv
{
public:
    ScopedEnv (const char* n, const char* value) : name (n)
    {
        if (const auto* old = std::getenv (n))
        {
            hadValue = true;
            oldValue = old;
        }

        if (value != nullptr)
            setenv (n, value, 1);
        else
            unsetenv (n);
    }

    ~ScopedEnv()
    {
        if (hadValue)
            setenv (name, oldValue.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    bool hadValue = false;
    juce::String oldValue;
};
} // namespace

TEST (EditorScale, SnapsToTheNearestScaleAndTiesGoToTheSmallerOne)
{
    struct Case { float input, expected; };
    const Case cases[] = {
        { 0.0f, 0.75f }, { 0.875f, 0.75f }, { 0.876f, 1.0f }, { 1.1f, 1.0f },
        { 1.125f, 1.0f }, { 1.3f, 1.25f }, { 1.375f, 1.25f }, { 3.0f, 1.5f }, { -2.0f, 0.75f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (lantern::ui::snapDisplayScale (c.input), c.expected) << c.input;
}

TEST (EditorScale, SnappedSizesRoundHalvesToEven)
{
    struct Case { float scale; int width, height; };
    const Case cases[] = {
        { 0.75f, 999, 694 }, { 1.0f, 1332, 926 }, { 1.25f, 1665, 1158 }, { 1.5f, 1998, 1389 },
    };

    for (const auto& c : cases)
    {
        const auto size = lantern::ui::snappedEditorSize (c.scale);
        EXPECT_EQ (size.x, c.width) << c.scale;
        EXPECT_EQ (size.y, c.height) << c.scale;
        EXPECT_FLOAT_EQ (lantern::ui::scaleForSize (c.width, c.height), c.scale);
    }
}

TEST (EditorScale, OpensAtTheSnappedSizeOfTheStoredScale)
{
    struct Case { const char* stored; int width, height; };
    const Case cases[] = {
        { "1.1", 1332, 926 }, { "0.875", 999, 694 }, { "3.0", 1998, 1389 },
        { "1.25", 1665, 1158 }, { "large", 999, 694 },
    };

    for (const auto& c : cases)
    {
        const lantern::test::ThemeStateGuard themeState;
        const lantern::test::ScratchHome home;
        writeSettings ([&] (juce::PropertiesFile& f) { f.setValue ("displayScale", c.stored); });

        lantern::test::ProcessorHarness host;
        Editor editor (host.processor, largeScreen());
        EXPECT_EQ (editor.getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor.getHeight(), c.height) << c.stored;
        EXPECT_EQ (editor.getRoot().getBounds(), juce::Rectangle<int> (0, 0, 1332, 926));
        EXPECT_EQ (editor.getRoot().getTransform(), juce::AffineTransform::scale (editor.getDisplayScale()));
    }
}

// Screens as Windows reports them: the desktop in units of the system scale, less a taskbar of
// 48 units at the bottom. The window around the editor is the standalone program's: a 4 px border
// on each side and a 26 px title bar.
TEST (EditorScale, TheShownScaleIsTheLargestUpToTheChoiceWhoseWindowFitsTheWorkArea)
{
    constexpr int taskbar = 48;
    const juce::Point<int> frame { 8, 34 };
    constexpr float fillsTheRoom = 0.0f;

    struct Case
    {
        int width, height, systemPercent;
        float chosen, shown;
    };

    const Case cases[] = {
        { 3840, 2160, 100, 1.5f, 1.5f },
        { 3840, 2160, 150, 1.5f, 1.25f },
        { 2560, 1440, 100, 1.5f, 1.25f },
        { 2560, 1440, 100, 1.0f, 1.0f },
        { 1920, 1200, 100, 1.5f, 1.0f },
        { 1920, 1080, 100, 1.5f, 1.0f },
        { 1920, 1080, 100, 0.75f, 0.75f },
        { 1920, 1080, 125, 1.0f, 0.75f },
        { 2880, 1800, 200, 1.25f, 0.75f },
        { 1280, 800, 100, 1.0f, 0.75f },
        // Not even 0.75 fits: the editor fills the height that is left, whatever the choice.
        { 1920, 1080, 150, 1.0f, fillsTheRoom },
        { 1920, 1080, 150, 0.75f, fillsTheRoom },
        { 1366, 768, 100, 1.5f, fillsTheRoom },
        { 800, 600, 100, 1.0f, fillsTheRoom },
    };

    for (const auto& c : cases)
    {
        const auto trace = juce::String (c.width) + "x" + juce::String (c.height) + " at " + juce::String (c.systemPercent)
                           + "%, chosen " + juce::String (c.chosen);
        const juce::Rectangle<int> workArea (0, 0, c.width * 100 / c.systemPercent, c.height * 100 / c.systemPercent - taskbar);
        const juce::Rectangle<int> room (0, 0, workArea.getWidth() - frame.x, workArea.getHeight() - frame.y);

        const auto shown = lantern::ui::fitDisplayScale (c.chosen, room);
        const auto size = lantern::ui::editorSizeAt (shown);
        EXPECT_LE (size.x + frame.x, workArea.getWidth()) << trace;
        EXPECT_LE (size.y + frame.y, workArea.getHeight()) << trace;

        if (c.shown != fillsTheRoom)
        {
            EXPECT_FLOAT_EQ (shown, c.shown) << trace;
            continue;
        }

        EXPECT_LT (shown, 0.75f) << trace;
        EXPECT_GE (size.y, room.getHeight() - 1) << trace;

        // Shrunk below the table only because the system scale is high: on the glass it is still
        // larger than the smallest scale at 100 %.
        if (c.systemPercent > 100)
        {
            EXPECT_GT (size.x * c.systemPercent / 100, lantern::ui::snappedEditorSize (0.75f).x) << trace;
            EXPECT_GT (size.y * c.systemPercent / 100, lantern::ui::snappedEditorSize (0.75f).y) << trace;
        }
    }

    // No screen known: the choice, snapped.
    EXPECT_FLOAT_EQ (lantern::ui::fitDisplayScale (1.3f, {}), 1.25f);
}

// The fitted scale is only what is shown: the file keeps the user's choice through the start on a
// small screen, the move onto a screen, the host's resizes and the close, and a large screen shows
// it again.
TEST (EditorScale, AScaleTheScreenCannotHoldIsShownSmallerAndKeptInTheFile)
{
    struct Case
    {
        const char* stored;
        int width, height;
        int shownWidth; // 0: below the smallest scale
    };

    const Case cases[] = {
        { "1.5", 1920, 1032, 1332 },
        { "1.25", 1920, 1152, 1332 },
        { "1.5", 1536, 816, 999 },
        { "1.0", 1280, 672, 0 },
    };

    for (const auto& c : cases)
    {
        const auto trace = juce::String (c.stored) + " on " + juce::String (c.width) + "x" + juce::String (c.height);
        const lantern::test::ThemeStateGuard themeState;
        const lantern::test::ScratchHome home;
        writeSettings ([&] (juce::PropertiesFile& f) { f.setValue ("displayScale", c.stored); });
        const auto stored = juce::String (c.stored).getDoubleValue();

        lantern::test::ProcessorHarness host;
        {
            Editor editor (host.processor, screenOf (c.width, c.height));
            EXPECT_FLOAT_EQ ((float) editor.getDisplayScale(), (float) stored) << trace;
            EXPECT_LE (editor.getWidth() + editor.windowFrame.x, c.width) << trace;
            EXPECT_LE (editor.getHeight() + editor.windowFrame.y, c.height) << trace;

            if (c.shownWidth > 0)
                EXPECT_EQ (editor.getWidth(), c.shownWidth) << trace;
            else
                EXPECT_LT (editor.getShownScale(), 0.75f) << trace;

            EXPECT_EQ (editor.getRoot().getTransform(), juce::AffineTransform::scale (editor.getShownScale())) << trace;

            // A host that sets the size it was asked for, or one a pixel off, changes no choice.
            const auto shown = editor.getBounds();
            editor.setBounds (shown);
            editor.setBounds (shown.withSizeKeepingCentre (shown.getWidth() + 1, shown.getHeight() - 1));
            EXPECT_TRUE (lantern::test::pumpUntil ([&] { return editor.getBounds().getWidth() == shown.getWidth(); }, 2000)) << trace;
            editor.fitToScreen();
            EXPECT_EQ (editor.getBounds().getWidth(), shown.getWidth()) << trace;
            EXPECT_DOUBLE_EQ (readSettings()->getDoubleValue ("displayScale"), stored) << trace;
        }

        EXPECT_DOUBLE_EQ (readSettings()->getDoubleValue ("displayScale"), stored) << trace;

        Editor onALargeScreen (host.processor, largeScreen());
        EXPECT_EQ (onALargeScreen.getWidth(), lantern::ui::snappedEditorSize ((float) stored).x) << trace;
    }
}

// An editor sized for one display and then put on a smaller one (the primary display, then a
// laptop panel) comes down to fit once the message loop runs, and the choice stays.
TEST (EditorScale, PutOnASmallerScreenTheEditorComesDownAndTheChoiceStays)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    writeSettings ([] (juce::PropertiesFile& f) { f.setValue ("displayScale", 1.5); });
    lantern::test::ProcessorHarness host;

    auto area = juce::Rectangle<int> (0, 0, 3840, 2160);
    Editor editor (host.processor, [&area] { return area; });
    ASSERT_EQ (editor.getWidth(), 1998);

    area = { 0, 0, 1920, 1032 };
    wicker::widget_test::ignoreXErrors();
    editor.addToDesktop (0);
    EXPECT_FALSE (scaleTab (editor, 1.5f)->isEnabled()) << "the tabs follow the new screen at once";
    EXPECT_TRUE (lantern::test::pumpUntil ([&] { return editor.getWidth() == 1332; }, 2000));
    editor.removeFromDesktop();

    EXPECT_FLOAT_EQ (editor.getDisplayScale(), 1.5f);
    EXPECT_DOUBLE_EQ (readSettings()->getDoubleValue ("displayScale"), 1.5);
}

// The Settings tabs of scales the screen cannot hold are disabled from the first time the panel is
// seen, not only after a scale change, and their tooltips say why; 75% stays open, since choosing it
// shows the editor as large as the screen allows.
TEST (EditorScale, ScaleTabsThatDoNotFitAreDisabledFromTheStartWithTheReason)
{
    struct Case
    {
        int width, height;
        float largest;
    };

    const Case cases[] = { { 3840, 2112, 1.5f }, { 2560, 1392, 1.25f }, { 1920, 1032, 1.0f }, { 1280, 672, 0.75f } };

    for (const auto& c : cases)
    {
        const lantern::test::ThemeStateGuard themeState;
        const lantern::test::ScratchHome home;
        lantern::test::ProcessorHarness host;
        Editor editor (host.processor, screenOf (c.width, c.height));
        editor.showOverlay (Editor::Overlay::settings);

        for (const auto scale : lantern::ui::widgets::SettingsPanel::scaleTable)
        {
            const auto trace = juce::String (c.width) + " " + juce::String (scale);
            auto* tab = scaleTab (editor, scale);
            ASSERT_NE (tab, nullptr) << trace;
            const auto fits = scale <= c.largest;
            EXPECT_EQ (tab->isEnabled(), fits) << trace;
            EXPECT_EQ (tab->getTooltip().contains ("too large for this screen"), ! fits) << trace;
            EXPECT_TRUE (tab->getTooltip().startsWith (tab->getTitle())) << trace;
        }
    }
}

// Where the fitted scale is below the table, a drag of the window's edge keeps the fitted size.
TEST (EditorScale, BelowTheSmallestScaleTheWindowKeepsTheFittedSize)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor, screenOf (1280, 672));
    const auto shown = editor.getBounds();
    ASSERT_LT (shown.getWidth(), 999);

    const juce::Rectangle<int> limits (0, 0, 10000, 10000);

    for (const auto dragged : { shown.withWidth (shown.getWidth() + 300), shown.withHeight (shown.getHeight() - 200) })
    {
        auto bounds = dragged;
        editor.getConstrainer()->checkBounds (bounds, shown, limits, false, false, true, true);
        EXPECT_EQ (bounds.getWidth(), shown.getWidth());
        EXPECT_EQ (bounds.getHeight(), shown.getHeight());
    }
}

TEST (EditorScale, SettingAScaleResizesAndIsRememberedAtOnce)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor, largeScreen());

    editor.setDisplayScale (1.3f);
    EXPECT_FLOAT_EQ (editor.getDisplayScale(), 1.25f);
    EXPECT_EQ (editor.getWidth(), 1665);
    EXPECT_EQ (editor.getHeight(), 1158);
    EXPECT_DOUBLE_EQ (readSettings()->getDoubleValue ("displayScale"), 1.25);

    // The layout never changes: every child keeps its design rectangle under the transform.
    EXPECT_EQ (editor.getHeader().getBounds(), juce::Rectangle<int> (24, 24, 1284, 82));
    EXPECT_EQ (editor.getFooter().getBounds(), juce::Rectangle<int> (24, 842, 1284, 60));
    EXPECT_EQ (editor.getWorkspaceHost()->getBounds(), juce::Rectangle<int> (24, 110, 1284, 688));
}

TEST (EditorScale, DraggingAnEdgeJumpsBetweenSnappedSizesAndKeepsTheOppositeEdge)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor, largeScreen());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    const juce::Rectangle<int> previous (500, 300, 1332, 926);
    const juce::Rectangle<int> limits (0, 0, 10000, 10000);

    // Left edge dragged outwards by 200 px: the next size up, right edge fixed.
    juce::Rectangle<int> bounds (300, 300, 1532, 926);
    constrainer->checkBounds (bounds, previous, limits, false, true, false, false);
    EXPECT_EQ (bounds.getWidth(), 1665);
    EXPECT_EQ (bounds.getHeight(), 1158);
    EXPECT_EQ (bounds.getRight(), previous.getRight());

    // Top-left corner dragged inwards: the smallest size, bottom-right corner fixed.
    bounds = { 700, 450, 1132, 776 };
    constrainer->checkBounds (bounds, previous, limits, true, true, false, false);
    EXPECT_EQ (bounds.getWidth(), 999);
    EXPECT_EQ (bounds.getHeight(), 694);
    EXPECT_EQ (bounds.getRight(), previous.getRight());
    EXPECT_EQ (bounds.getBottom(), previous.getBottom());

    // One side edge dragged a little: the same snapped size, and the window does not creep along
    // the other axis.
    bounds = { 500, 300, 1400, 926 };
    constrainer->checkBounds (bounds, previous, limits, false, false, false, true);
    EXPECT_EQ (bounds, previous);
    bounds = { 500, 300, 1332, 990 };
    constrainer->checkBounds (bounds, previous, limits, false, false, true, false);
    EXPECT_EQ (bounds, previous);

    // The corner resizer dragged a little: still the same snapped size, top-left fixed.
    bounds = { 500, 300, 1400, 960 };
    constrainer->checkBounds (bounds, previous, limits, false, false, true, true);
    EXPECT_EQ (bounds, previous);
}

// A size put on the editor before it was ever drawn (a window manager placing the window on a
// display it has just started on, a host laying out its window) is shown at the scale it stands
// for but not stored; the choice in Settings or with the zoom keys is.
TEST (EditorScale, ASizeImposedBeforeTheFirstDrawIsShownButNotStored)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    writeSettings ([] (juce::PropertiesFile& f) { f.setValue ("displayScale", 1.0); });
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor, largeScreen());

    struct Case { int width, height; float shown; };
    const Case imposed[] = { { 999, 694, 0.75f }, { 1007, 700, 0.75f }, { 1998, 1389, 1.5f }, { 1700, 1150, 1.25f } };

    for (const auto& c : imposed)
    {
        const auto trace = juce::String (c.width) + "x" + juce::String (c.height);
        editor.setSize (c.width, c.height);
        const auto size = lantern::ui::snappedEditorSize (c.shown);
        EXPECT_TRUE (lantern::test::pumpUntil ([&] { return editor.getWidth() == size.x && editor.getHeight() == size.y; }, 2000)) << trace;
        EXPECT_FLOAT_EQ (editor.getShownScale(), c.shown) << trace;
        EXPECT_EQ (editor.getRoot().getTransform(), juce::AffineTransform::scale (c.shown)) << trace;
        EXPECT_FLOAT_EQ (editor.getDisplayScale(), 1.0f) << trace;
        EXPECT_DOUBLE_EQ (readSettings()->getDoubleValue ("displayScale"), 1.0) << trace;
    }

    // From 1.25 on screen, the 75% tab, then Ctrl with "=".
    editor.showOverlay (Editor::Overlay::settings);
    scaleTab (editor, 0.75f)->triggerClick();
    EXPECT_TRUE (lantern::test::pumpUntil ([&] { return editor.getWidth() == 999; }, 2000));
    EXPECT_DOUBLE_EQ (readSettings()->getDoubleValue ("displayScale"), 0.75);

    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('=', juce::ModifierKeys::commandModifier, '=')));
    EXPECT_EQ (editor.getWidth(), 1332);
    EXPECT_DOUBLE_EQ (readSettings()->getDoubleValue ("displayScale"), 1.0);
}

// Once drawn, a size that stands for another scale is the user's: the corner grip dragged or a
// host's zoom becomes the choice. The choice fitted to a screen that cannot hold it does not, so
// that a larger screen shows the choice again.
TEST (EditorScale, OnceDrawnTheUsersResizeIsStoredButAFitToTheScreenIsNot)
{
    using wicker::widget_test::left;
    using wicker::widget_test::mouseAt;

    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    writeSettings ([] (juce::PropertiesFile& f) { f.setValue ("displayScale", 1.0); });
    lantern::test::ProcessorHarness host;
    auto area = juce::Rectangle<int> (0, 0, 3840, 2160);
    Editor editor (host.processor, [&area] { return area; });
    drawOnScreen (editor);

    // The grip dragged 300 px right and 200 px down: the next size up.
    juce::Component& grip = *editor.resizableCorner;
    grip.mouseDown (mouseAt (grip, { 4.0f, 4.0f }, left()));
    grip.mouseDrag (mouseAt (grip, { 304.0f, 204.0f }, left(), 1, { 4.0f, 4.0f }));
    grip.mouseUp (mouseAt (grip, { 304.0f, 204.0f }, {}, 1, { 4.0f, 4.0f }));

    struct Case { const char* what; int width, height; float chosen, shown; };
    const Case cases[] = {
        { "the grip", 0, 0, 1.25f, 1.25f },
        { "a host's zoom out", 999, 694, 0.75f, 0.75f },
        { "a host's zoom in", 1998, 1389, 1.5f, 1.5f },
    };

    for (const auto& c : cases)
    {
        if (c.width > 0)
            editor.setSize (c.width, c.height);

        EXPECT_EQ (editor.getWidth(), lantern::ui::snappedEditorSize (c.shown).x) << c.what;
        EXPECT_FLOAT_EQ (editor.getDisplayScale(), c.chosen) << c.what;
        EXPECT_DOUBLE_EQ (readSettings()->getDoubleValue ("displayScale"), (double) c.chosen) << c.what;
    }

    // Onto a screen that holds only 1.0, where the window is fitted to it.
    area = { 0, 0, 1920, 1032 };
    editor.setSize (1332, 926);
    EXPECT_FLOAT_EQ (editor.getShownScale(), 1.0f);
    EXPECT_FLOAT_EQ (editor.getDisplayScale(), 1.5f);
    EXPECT_DOUBLE_EQ (readSettings()->getDoubleValue ("displayScale"), 1.5);

    area = { 0, 0, 3840, 2160 };
    editor.fitToScreen();
    EXPECT_EQ (editor.getWidth(), 1998);
    editor.removeFromDesktop();
}

TEST (EditorScale, AHostForcingAnOddSizeGetsTheSnappedSizeBack)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor, largeScreen());

    editor.setBounds (0, 0, 1400, 900);
    EXPECT_FLOAT_EQ (editor.getDisplayScale(), 1.0f);
    EXPECT_TRUE (lantern::test::pumpUntil ([&] { return editor.getWidth() == 1332 && editor.getHeight() == 926; }, 2000));
}

TEST (EditorScale, AScaleRestoreArrivingAfterTheEditorIsGoneDoesNothing)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    {
        Editor editor (host.processor);
        editor.setBounds (0, 0, 1400, 900);
    }
    lantern::test::pumpMessages (50);
    SUCCEED();
}

TEST (EditorKeys, ZoomKeysStepThroughTheScalesAndAreConsumedAtTheEnds)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor, largeScreen());
    const auto ctrl = juce::ModifierKeys::commandModifier;

    struct Step { juce::KeyPress key; float expected; };
    const Step steps[] = {
        { juce::KeyPress ('=', ctrl, '='), 1.25f },
        { juce::KeyPress ('=', ctrl | juce::ModifierKeys::shiftModifier, '+'), 1.5f },
        { juce::KeyPress ('=', ctrl, '='), 1.5f },
        { juce::KeyPress ('0', ctrl, '0'), 1.0f },
        { juce::KeyPress ('-', ctrl, '-'), 0.75f },
        { juce::KeyPress ('-', ctrl | juce::ModifierKeys::shiftModifier, '_'), 0.75f },
    };

    for (const auto& s : steps)
    {
        EXPECT_TRUE (editor.keyPressed (s.key)) << s.key.getTextDescription();
        EXPECT_FLOAT_EQ (editor.getDisplayScale(), s.expected) << s.key.getTextDescription();
        EXPECT_EQ (editor.getWidth(), lantern::ui::snappedEditorSize (s.expected).x);
    }

    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('=', {}, '=')));
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('q', ctrl, 'q')));
}

// With 1.5 chosen on a screen that shows 1.0, the keys step from 1.0: up to 1.25 would not fit and
// changes nothing, down gives 0.75, which becomes the choice.
TEST (EditorKeys, ZoomKeysStepFromTheShownScaleAndNeverPastWhatFits)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    writeSettings ([] (juce::PropertiesFile& f) { f.setValue ("displayScale", 1.5); });
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor, screenOf (1920, 1032));
    const auto ctrl = juce::ModifierKeys::commandModifier;

    struct Step { juce::KeyPress key; float chosen, shown; };
    const Step steps[] = {
        { juce::KeyPress ('=', ctrl, '='), 1.5f, 1.0f },
        { juce::KeyPress ('-', ctrl, '-'), 0.75f, 0.75f },
        { juce::KeyPress ('=', ctrl, '='), 1.0f, 1.0f },
        { juce::KeyPress ('=', ctrl, '='), 1.0f, 1.0f },
    };

    for (const auto& s : steps)
    {
        EXPECT_TRUE (editor.keyPressed (s.key)) << s.key.getTextDescription();
        EXPECT_FLOAT_EQ (editor.getDisplayScale(), s.chosen);
        EXPECT_FLOAT_EQ (editor.getShownScale(), s.shown);
        EXPECT_DOUBLE_EQ (readSettings()->getDoubleValue ("displayScale"), s.chosen);
    }
}

TEST (EditorKeys, UndoAndRedoGoThroughTheProcessorsHistory)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);
    auto& state = host.processor.getValueTreeState();
    state.copyState();
    host.processor.getUndoManager().clearUndoHistory();

    auto* reso = state.getParameter ("filterReso");
    const auto before = reso->getValue();
    host.setParameter ("filterReso", 0.66f);
    state.copyState(); // the tree records parameter changes when it is flushed
    const auto after = reso->getValue();
    ASSERT_TRUE (host.processor.getUndoManager().canUndo());

    const auto ctrl = juce::ModifierKeys::commandModifier;
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', ctrl, 'z')));
    EXPECT_FLOAT_EQ (reso->getValue(), before);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('Z', ctrl | juce::ModifierKeys::shiftModifier, 'Z')));
    EXPECT_FLOAT_EQ (reso->getValue(), after);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('z', ctrl, 'z')));
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('y', ctrl, 'y')));
    EXPECT_FLOAT_EQ (reso->getValue(), after);

    // Nothing left to redo: still consumed.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('y', ctrl, 'y')));
}

TEST (EditorDebugGrid, FollowsTheEnvironmentAndTheShortcut)
{
    struct Case { const char* value; bool visible; };
    const Case cases[] = {
        { nullptr, false }, { "1", true }, { "  yes \t", true }, { "ON", true }, { "True", true },
        { "2", false }, { "off", false }, { "", false },
    };

    for (const auto& c : cases)
    {
        const lantern::test::ThemeStateGuard themeState;
        const lantern::test::ScratchHome home;
        const ScopedEnv env ("LANTERN_DEBUG_GRID", c.value);
        EXPECT_EQ (lantern::ui::envFlagEnabled ("LANTERN_DEBUG_GRID"), c.visible) << (c.value ? c.value : "(unset)");

        lantern::test::ProcessorHarness host;
        Editor editor (host.processor);
        EXPECT_EQ (editor.isDebugGridVisible(), c.visible) << (c.value ? c.value : "(unset)");

        const auto ctrlShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;
        EXPECT_TRUE (editor.keyPressed (juce::KeyPress ('G', ctrlShift, 'G')));
        EXPECT_NE (editor.isDebugGridVisible(), c.visible);
    }
}

TEST (EditorDebugGrid, DrawsOverTheChildrenOnlyWhileShown)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    const ScopedEnv env ("LANTERN_DEBUG_GRID", nullptr);
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);

    // A cell's outline at the top-left of the grid area: (24, 162) is on the 2 px border.
    const auto plain = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    editor.keyPressed (juce::KeyPress ('G', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'G'));
    const auto grid = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    EXPECT_NE (plain.getPixelAt (25, 163), grid.getPixelAt (25, 163));
    EXPECT_EQ (plain.getPixelAt (10, 10), grid.getPixelAt (10, 10));
}

TEST (EditorTooltips, SwitchingThemOffDeletesTheLayerAndOnMakesAFreshOne)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);

    ASSERT_NE (editor.getTooltipLayer(), nullptr);
    EXPECT_TRUE (readSettings()->getBoolValue ("showTooltips", false));

    editor.setTooltipsShown (false);
    EXPECT_EQ (editor.getTooltipLayer(), nullptr);
    EXPECT_FALSE (readSettings()->getBoolValue ("showTooltips", true));

    editor.setTooltipsShown (true);
    auto* layer = editor.getTooltipLayer();
    ASSERT_NE (layer, nullptr);
    EXPECT_EQ (layer->getParentComponent(), &editor);
    EXPECT_EQ (editor.getIndexOfChildComponent (layer), editor.getNumChildComponents() - 1);
}

TEST (EditorTooltips, AStoredChoiceIsReadAtConstruction)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    writeSettings ([] (juce::PropertiesFile& f) { f.setValue ("showTooltips", false); });
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);
    EXPECT_FALSE (editor.areTooltipsShown());
    EXPECT_EQ (editor.getTooltipLayer(), nullptr);
}

TEST (EditorLifecycle, SurvivesBeingCreatedAndDestroyedRepeatedly)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;

    for (int i = 0; i < 6; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (host.processor.createEditor());
        ASSERT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
        editor->setBounds (0, 0, 1400, 900);
        dynamic_cast<Editor*> (editor.get())->timerCallback();
        host.process (256);
        editor.reset();
        lantern::test::pumpMessages (5);
    }
}

TEST (EditorSettings, AFreshUserGetsAFileWithTooltipsAndPage)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    {
        Editor editor (host.processor);
    }

    const auto file = home.settings().getChildFile ("Lantern.settings");
    ASSERT_TRUE (file.existsAsFile());
    const auto settings = readSettings();
    EXPECT_TRUE (settings->containsKey ("showTooltips"));
    EXPECT_TRUE (settings->containsKey ("activePage"));
}

TEST (EditorSettings, AppearanceIsStoredAtOnceAndUnknownModesBecomeAuto)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);

    struct Case { const char* mode; const char* stored; };
    const Case cases[] = { { "light", "light" }, { "dark", "dark" }, { "sepia", "auto" }, { "Light", "auto" }, { "", "auto" } };

    for (const auto& c : cases)
    {
        editor.setAppearanceMode (c.mode);
        EXPECT_EQ (editor.appearanceMode, c.stored) << c.mode;
        EXPECT_EQ (readSettings()->getValue ("appearanceMode"), c.stored) << c.mode;
    }
}

TEST (EditorSettings, KeysWrittenByAnotherHolderOfTheFileSurviveTheEditorsSaves)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor, largeScreen());

    // The browser keeps its own object on the same file and writes a favourite after the editor
    // opened.
    auto browserSettings = lantern::ui::openSettingsFile ("Lantern", "settings");
    browserSettings->setValue ("fav_init_clean.xml", "1");
    browserSettings->saveIfNeeded();

    editor.setActivePage (lantern::ui::MainPage::effects);
    editor.setDisplayScale (1.25f);
    editor.setTooltipsShown (false);

    const auto settings = readSettings();
    EXPECT_EQ (settings->getValue ("fav_init_clean.xml"), "1");
    EXPECT_EQ (settings->getIntValue ("activePage"), 3);
    EXPECT_DOUBLE_EQ (settings->getDoubleValue ("displayScale"), 1.25);
    EXPECT_FALSE (settings->getBoolValue ("showTooltips", true));
}

TEST (EditorSettings, WithASettingsHomeNothingIsWrittenToTheUsersOwnFolders)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    {
        Editor editor (host.processor);
        editor.setDisplayScale (0.75f);
    }

    // HOME is the scratch folder too: the only file written anywhere under it is the one named by
    // WICKER_SETTINGS_HOME.
    const auto written = home.settings().getParentDirectory().findChildFiles (juce::File::findFiles, true, "*.settings");
    ASSERT_EQ (written.size(), 1);
    EXPECT_EQ (written[0], home.settings().getChildFile ("Lantern.settings"));
}

TEST (EditorSettings, TheSettingsPanelsThemeChoiceStoresOnlyKnownThemes)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);
    auto& choose = editor.getSettingsPanel().onThemeChanged;
    ASSERT_TRUE (choose != nullptr);

    struct Case { const char* picked; const char* stored; };
    const Case cases[] = { { "candyShell", "candyShell" }, { "untitled", "untitled" }, { "neon", "dark" }, { "sorrelBox", "sorrelBox" } };

    for (const auto& c : cases)
    {
        choose (c.picked);
        EXPECT_EQ (readSettings()->getValue ("themeName"), c.stored) << c.picked;
    }
}

#include "support/ImageCompare.h"
#include "support/KeyPresses.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ThemeStateGuard.h"
#include "processor/ChoiceLists.h"
#include "ui/Editor.h"
#include "ui/matrix/ModulationRoutes.h"
#include "wicker/MessagePump.h"
#include "wicker/WidgetTestHost.h"
#include "wicker/widgets/Toast.h"

namespace
{
using lantern::ui::Editor;
using lantern::ui::MainPage;
using Overlay = lantern::ui::Editor::Overlay;

const juce::KeyPress tutorialEscape (juce::KeyPress::escapeKey);

class EditorTutorial : public testing::Test
{
protected:
    void setChoice (const juce::String& id, int index)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (host.processor.getValueTreeState().getParameter (id));
        ASSERT_NE (choice, nullptr) << id;
        choice->setValueNotifyingHost (choice->convertTo0to1 ((float) index));
    }

    bool lfoRoutesCutoff()
    {
        return lantern::ui::findRouteSlot (host.processor, 5, modDestinationIndexFor ("filterCutoff")) > 0;
    }

    Editor::CoachOverlay& coach() { return *editor->getCoachOverlay(); }

    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (host.processor);
};
} // namespace

TEST_F (EditorTutorial, OnlyTheKnownTutorialStarts)
{
    editor->startTutorial ("modulate-osc-pitch");
    EXPECT_FALSE (editor->isTutorialRunning());
    EXPECT_FALSE (coach().isVisible());
}

TEST_F (EditorTutorial, StartingGoesToTheSoundPageAndPointsAtTheLfoChipFirst)
{
    editor->setActivePage (MainPage::matrix);
    editor->showOverlay (Overlay::settings);

    editor->getWorkspaceHost()->getMatrixPage().onShowMe();

    ASSERT_TRUE (editor->isTutorialRunning());
    EXPECT_EQ (editor->getActivePage(), MainPage::sound);
    EXPECT_EQ (editor->getOverlay(), Overlay::none);
    EXPECT_TRUE (coach().isVisible());
    EXPECT_EQ (coach().getBounds(), juce::Rectangle<int> (0, 0, 1332, 926));
    EXPECT_EQ (coach().getMessage(), "Start with LFO 1.");
    EXPECT_FALSE (coach().isAssignShown());
    EXPECT_FALSE (coach().getAssignButton().isVisible());

    const auto chip = editor->getFooter().lfoSourceChipBounds() + editor->getFooter().getPosition();
    EXPECT_EQ (coach().getTarget(), chip);

    // 1200 ms later the callout moves on to the cutoff control and offers to do it.
    EXPECT_TRUE (lantern::test::pumpUntil ([&] { return editor->getTutorialStep() == 2; }, 30000));
    EXPECT_EQ (coach().getMessage(), "Drag LFO 1 onto Filter Cutoff.");
    EXPECT_TRUE (coach().isAssignShown());

    auto* workspace = editor->getWorkspaceHost();
    EXPECT_EQ (coach().getTarget(), workspace->getCoachAnchorBounds() + workspace->getPosition());
}

TEST_F (EditorTutorial, MakingTheRouteEndsItWithinOneTick)
{
    editor->startTutorial ("modulate-filter-cutoff");
    editor->timerCallback();
    ASSERT_TRUE (editor->isTutorialRunning());

    ASSERT_TRUE (lantern::ui::assignModulationRoute (host.processor, 5, modDestinationIndexFor ("filterCutoff")));
    editor->timerCallback();
    EXPECT_FALSE (editor->isTutorialRunning());
    EXPECT_FALSE (coach().isVisible());
}

// "Guide me" with the route already made still walks through the steps; the route that was there
// is no success of the user's, and assigning at the end keeps the one route.
TEST_F (EditorTutorial, AnExistingRouteStillStartsFromTheFirstStep)
{
    ASSERT_TRUE (lantern::ui::assignModulationRoute (host.processor, 5, modDestinationIndexFor ("filterCutoff")));
    editor->startTutorial ("modulate-filter-cutoff");
    ASSERT_TRUE (editor->isTutorialRunning());
    EXPECT_EQ (editor->getTutorialStep(), 1);
    EXPECT_EQ (coach().getMessage(), "Start with LFO 1.");

    editor->timerCallback();
    EXPECT_TRUE (editor->isTutorialRunning()) << "ended at once by the route that was already there";
    EXPECT_EQ (wicker::widget_test::findChild<wicker::widgets::Toast> (*editor), nullptr);

    coach().onAssign();
    EXPECT_FALSE (editor->isTutorialRunning());
    EXPECT_TRUE (lfoRoutesCutoff());
}

// The coach dims the editor around the control it frames and leaves that control as it is, so its
// caption keeps the contrast it has without the coach.
TEST_F (EditorTutorial, TheCoachLeavesTheFramedControlUndimmed)
{
    editor->startTutorial ("modulate-filter-cutoff");
    auto& overlay = coach();
    const auto target = overlay.getTarget();
    ASSERT_FALSE (target.isEmpty());

    juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
    {
        juce::Graphics g (image);
        overlay.paint (g);
    }

    const auto inside = target.reduced (2);
    for (int y = inside.getY(); y < inside.getBottom(); y += 3)
        for (int x = inside.getX(); x < inside.getRight(); x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    EXPECT_GT (image.getPixelAt (4, 4).getAlpha(), 0) << "the rest is dimmed";
}

TEST_F (EditorTutorial, AssignForMeMakesTheRoute)
{
    editor->startTutorial ("modulate-filter-cutoff");
    ASSERT_TRUE (coach().onAssign != nullptr);
    coach().onAssign();

    EXPECT_TRUE (lfoRoutesCutoff());
    EXPECT_FALSE (editor->isTutorialRunning());
}

TEST_F (EditorTutorial, AFullMatrixRefusesToStart)
{
    for (int slot = 1; slot <= 8; ++slot)
        setChoice ("mod" + juce::String (slot) + "Source", 1);

    editor->startTutorial ("modulate-filter-cutoff");
    EXPECT_FALSE (editor->isTutorialRunning());
    EXPECT_FALSE (coach().isVisible());

    // A slot already on LFO 1 with a free target leaves room.
    setChoice ("mod8Source", 5);
    editor->startTutorial ("modulate-filter-cutoff");
    EXPECT_TRUE (editor->isTutorialRunning());
}

TEST_F (EditorTutorial, ClosingTheEditorEndsItsToastsAndItsWaitingStep)
{
    // A refused start leaves a toast up; a started tutorial waits 1200 ms for its second step.
    for (int slot = 1; slot <= 8; ++slot)
        setChoice ("mod" + juce::String (slot) + "Source", 1);

    editor->startTutorial ("modulate-filter-cutoff");
    juce::Component::SafePointer<wicker::widgets::Toast> toast (
        wicker::widget_test::findChild<wicker::widgets::Toast> (*editor));
    ASSERT_NE (toast, nullptr);
    EXPECT_EQ (toast->getMessage(), "Matrix is full. Clear a route before adding another.");

    setChoice ("mod8Source", 5);
    editor->startTutorial ("modulate-filter-cutoff");
    ASSERT_EQ (editor->getTutorialStep(), 1);

    editor.reset();
    EXPECT_EQ (toast, nullptr) << "the toast outlived its editor";

    // Past the step's delay and the toast's whole life: nothing left runs against the editor.
    lantern::test::pumpMessages (2300);
}

namespace
{
// The editor in a window, where keys reach whatever holds the focus as the system delivers them.
// It needs the display's keyboard focus, so these tests run alone.
class EditorTutorialKeys : public EditorTutorial
{
protected:
    EditorTutorialKeys()
    {
        wicker::widget_test::ignoreXErrors();
        editor->setVisible (true);
        editor->addToDesktop (0);
        wicker::widget_test::pump();
    }

    ~EditorTutorialKeys() override { editor->removeFromDesktop(); }
};
} // namespace

// Escape ends a running tutorial before it closes a panel, whichever control of the panel holds
// the keyboard; the panel keeps the focus, and a second Escape closes it.
TEST_F (EditorTutorialKeys, EscapeEndsTheTutorialBeforeClosingAnOverlay)
{
    using lantern::test::pressKey;

    editor->startTutorial ("modulate-filter-cutoff");
    ASSERT_TRUE (coach().hasKeyboardFocus (false)) << "the display gave no focus";
    EXPECT_TRUE (pressKey (tutorialEscape));
    EXPECT_FALSE (editor->isTutorialRunning());

    struct Case
    {
        const char* name;
        Overlay overlay;
        std::function<juce::Component*()> focus; // what takes the focus after the panel opened
    };

    const Case cases[] = {
        { "browser", Overlay::browse, {} },
        { "browser's search field", Overlay::browse,
          [this] { return wicker::widget_test::findChild<juce::TextEditor> (*editor->getBrowseView()); } },
        { "help", Overlay::help, {} },
        { "settings", Overlay::settings, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->startTutorial ("modulate-filter-cutoff");
        editor->showOverlay (c.overlay);

        if (c.focus)
            c.focus()->grabKeyboardFocus();

        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);

        EXPECT_TRUE (pressKey (tutorialEscape));
        EXPECT_FALSE (editor->isTutorialRunning());
        EXPECT_EQ (editor->getOverlay(), c.overlay);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focused) << "the panel lost the keyboard";

        EXPECT_TRUE (pressKey (tutorialEscape));
        EXPECT_EQ (editor->getOverlay(), Overlay::none);
    }
}

// The browser opened during the tutorial lies above the coach, as the settings and help panels
// do: it shows as it paints itself, without the dim or the frame of the control it covers.
TEST_F (EditorTutorial, TheBrowserOpensAboveTheCoach)
{
    editor->startTutorial ("modulate-filter-cutoff");
    editor->refreshTutorialCoachBounds(); // the second step, which frames the cutoff control
    editor->showOverlay (Overlay::browse);

    auto& browser = *editor->getBrowseView();
    ASSERT_TRUE (coach().isVisible());
    ASSERT_TRUE (browser.getBounds().contains (coach().getTarget().expanded (8)));

    const auto shown = editor->getRoot().createComponentSnapshot (browser.getBounds(), true, 1.0f);
    const auto alone = browser.createComponentSnapshot (browser.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (lantern::test::samePixels (shown, alone));
}

TEST_F (EditorTutorial, LeavingTheSoundPageEndsIt)
{
    editor->startTutorial ("modulate-filter-cutoff");
    editor->setActivePage (MainPage::perform);
    EXPECT_FALSE (editor->isTutorialRunning());
    EXPECT_FALSE (coach().isVisible());
}

TEST (CoachOverlay, CalloutSitsNextToItsTargetInsideTheMargins)
{
    Editor::CoachOverlay overlay;
    overlay.setBounds (0, 0, 1332, 926);

    struct Case { const char* name; juce::Rectangle<int> target; juce::Rectangle<int> callout; };
    const Case cases[] = {
        { "no target: centred", {}, { 516, 399, 300, 128 } },
        { "low target: above", { 600, 850, 100, 44 }, { 500, 706, 300, 128 } },
        { "high target: below", { 600, 120, 100, 44 }, { 500, 180, 300, 128 } },
        { "left edge: clamped", { 0, 120, 40, 40 }, { 24, 176, 300, 128 } },
        { "right edge: clamped", { 1300, 120, 30, 30 }, { 1008, 166, 300, 128 } },
        { "bottom: clamped", { 600, 900, 100, 40 }, { 500, 756, 300, 128 } },
    };

    for (const auto& c : cases)
    {
        overlay.showStep ("m", c.target, false);
        EXPECT_EQ (overlay.calloutBounds(), c.callout) << c.name;
    }

    // Clicks outside the callout fall through to the controls below.
    overlay.showStep ("m", { 600, 850, 100, 44 }, true);
    EXPECT_FALSE (overlay.hitTest (650, 870));
    EXPECT_TRUE (overlay.hitTest (510, 716));

    // Buttons: assign first, then cancel, on the callout's bottom row.
    const auto inner = overlay.calloutBounds().reduced (16);
    EXPECT_EQ (overlay.getAssignButton().getBounds(), juce::Rectangle<int> (inner.getX(), inner.getBottom() - 44, 148, 44));
    EXPECT_EQ (overlay.getCancelButton().getBounds(), juce::Rectangle<int> (inner.getX() + 156, inner.getBottom() - 44, 96, 44));
}

TEST (CoachOverlay, LeavesEscapeToItsParentsWhenNothingIsWired)
{
    Editor::CoachOverlay unwired;
    EXPECT_FALSE (unwired.keyPressed (tutorialEscape));
}

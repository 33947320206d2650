/*
 * Tests how the editor switches main pages and overlays, and where it records the active page: the
 * workspace host, the footer, the processor's activeView and the settings file's "activePage" key.
 * Other tests cover how the starting page is chosen from the settings file and the processor, how
 * Escape unwinds overlay, page and routing mode in turn, and how focus returns when help closes.
 * Most tests use an editor that is not on screen. ShownEditor puts one on the desktop where
 * keyboard focus must really move. Each test declares ScratchHome before the harness, so the
 * editor reads and writes a scratch settings file.
 */
#include "support/ProcessorHarness.h"
#include "wicker/WidgetTestHost.h"
#include "support/ScratchHome.h"
#include "ui/Editor.h"
#include "ui/matrix/RoutingRegistry.h"

namespace
{
using lantern::ui::Editor;
using lantern::ui::MainPage;
using Overlay = lantern::ui::Editor::Overlay;

std::unique_ptr<juce::PropertiesFile> settings()
{
    // The file is reopened on each call, so every read sees what the editor last saved.
    return lantern::ui::openSettingsFile ("Lantern", "settings");
}

bool pumpEditorUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // The deadline is built on the unsigned millisecond counter. The final condition is returned,
    // though the tests check the result again themselves.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition() && juce::Time::getMillisecondCounter() < end)
    {
        wicker::widget_test::pump();
        // The 2 ms sleep between pumps keeps the loop from spinning while asynchronous messages
        // arrive.
        juce::Thread::sleep (2);
    }

    return condition();
}

const juce::KeyPress escape (juce::KeyPress::escapeKey);

// The editor on screen, so that keyboard focus can move between its children.
class ShownEditor
{
public:
    explicit ShownEditor (LanternAudioProcessor& processor) : editor (processor)
    {
        wicker::widget_test::ignoreXErrors();
        editor.setVisible (true);
        // No style flags are passed. The destructor removes the window before the editor member
        // itself is destroyed.
        editor.addToDesktop (0);
    }

    ~ShownEditor() { editor.removeFromDesktop(); }

    Editor editor;
};

int visiblePageCount (lantern::ui::views::WorkspaceHost& host)
{
    int count = 0;
    // Counts five pages, indices 0 to 4.
    for (int i = 0; i < 5; ++i)
        count += host.getPage (i)->isVisible() ? 1 : 0;
    return count;
}
} // namespace

TEST (EditorPages, SwitchingAPageTellsHostFooterProcessorAndSettings)
{
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);
    auto& workspace = *editor.getWorkspaceHost();

    // The order differs from index order, so each switch starts from a different page.
    for (const auto page : { MainPage::effects, MainPage::matrix, MainPage::perform, MainPage::sound, MainPage::pattern })
    {
        // The page's enum value serves as the index for the host, the footer, activeView and the
        // settings key alike.
        const auto index = static_cast<int> (page);
        editor.setActivePage (page);

        EXPECT_EQ (editor.getActivePage(), page);
        EXPECT_EQ (workspace.getActivePage(), index);
        EXPECT_TRUE (workspace.getPage (index)->isVisible());
        EXPECT_EQ (visiblePageCount (workspace), 1);
        EXPECT_EQ (editor.getFooter().getActivePage(), index);
        EXPECT_TRUE (editor.getFooter().getPageButton (index).getToggleState());
        EXPECT_EQ (host.processor.activeView.load(), index);
        EXPECT_EQ (settings()->getIntValue ("activePage", -1), index);
    }
}

TEST (EditorPages, TheFootersPageButtonsCloseOverlaysAndSwitch)
{
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);

    editor.showOverlay (Overlay::settings);
    ASSERT_TRUE (editor.getSettingsPanel().isVisible());

    // triggerClick delivers the click asynchronously, so the editor is pumped until the switch
    // shows. Button 3 is the effects page.
    editor.getFooter().getPageButton (3).triggerClick();
    pumpEditorUntil ([&] { return editor.getActivePage() == MainPage::effects; }, 1000);

    EXPECT_EQ (editor.getActivePage(), MainPage::effects);
    EXPECT_EQ (editor.getOverlay(), Overlay::none);
    EXPECT_FALSE (editor.getSettingsPanel().isVisible());
    EXPECT_EQ (host.processor.activeView.load(), 3);
}

TEST (EditorPages, TheStartPageComesFromTheSettingsFileBeforeTheProcessor)
{
    struct Case { const char* name; int stored; bool hasKey; int processorView; MainPage expected; };
    // A stored page that is in range wins over the processor's view. Without the key, the
    // processor's view is used. An out-of-range or negative stored value falls back to Sound,
    // whatever the processor holds.
    const Case cases[] = {
        { "settings win", 3, true, 1, MainPage::effects },
        { "no key: processor state", 0, false, 4, MainPage::matrix },
        { "out of range: Sound", 7, true, 2, MainPage::sound },
        { "negative: Sound", -1, true, 2, MainPage::sound },
        { "stored Sound wins over state", 0, true, 2, MainPage::sound },
    };

    for (const auto& c : cases)
    {
        // Each case gets a fresh home, so no stored key carries over from the case before.
        const lantern::test::ScratchHome home;

        if (c.hasKey)
        {
            auto file = settings();
            file->setValue ("activePage", c.stored);
            // The value is saved so that the file the editor opens already holds it.
            file->saveIfNeeded();
        }

        lantern::test::ProcessorHarness host;
        host.processor.activeView.store (c.processorView);

        Editor editor (host.processor);
        EXPECT_EQ (editor.getActivePage(), c.expected) << c.name;
        EXPECT_EQ (editor.getWorkspaceHost()->getActivePage(), static_cast<int> (c.expected)) << c.name;
        EXPECT_EQ (editor.getOverlay(), Overlay::none) << c.name;

        // The constructor stores the page it opened on in both places.
        EXPECT_EQ (host.processor.activeView.load(), static_cast<int> (c.expected)) << c.name;
        EXPECT_EQ (settings()->getIntValue ("activePage", -1), static_cast<int> (c.expected)) << c.name;
    }
}

TEST (EditorPages, APageSurvivesASavedAndRestoredProcessorState)
{
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    juce::MemoryBlock chunk;
    {
        Editor editor (host.processor);
        editor.setActivePage (MainPage::pattern);
        // The state is taken while the editor on the pattern page is still alive.
        host.processor.getStateInformation (chunk);
    }

    // Another user's settings file has no page: the host's saved state decides.
    const lantern::test::ScratchHome otherHome;
    lantern::test::ProcessorHarness other;
    other.processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    Editor editor (other.processor);
    EXPECT_EQ (editor.getActivePage(), MainPage::pattern);
}

TEST (EditorOverlays, OnlyTheNamedOverlayShowsAndTheHeaderTogglesTheBrowser)
{
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);

    editor.showOverlay (Overlay::settings);
    EXPECT_EQ (editor.getOverlay(), Overlay::settings);
    EXPECT_TRUE (editor.getSettingsPanel().isVisible());
    // Settings and help both occupy the same panel rectangle at the editor's default size.
    EXPECT_EQ (editor.getSettingsPanel().getBounds(), juce::Rectangle<int> (888, 110, 420, 708));

    editor.setActivePage (MainPage::pattern);
    editor.showOverlay (Overlay::help);
    EXPECT_EQ (editor.getOverlay(), Overlay::help);
    EXPECT_FALSE (editor.getSettingsPanel().isVisible());
    EXPECT_TRUE (editor.getHelpPanel().isVisible());
    // Help opened from the pattern page starts on its page index 2.
    EXPECT_EQ (editor.getHelpPanel().getPage(), 2);
    EXPECT_EQ (editor.getHelpPanel().getBounds(), juce::Rectangle<int> (888, 110, 420, 708));

    // The panel's own close button closes it.
    editor.getHelpPanel().onClose();
    EXPECT_EQ (editor.getOverlay(), Overlay::none);
    EXPECT_FALSE (editor.getHelpPanel().isVisible());

    editor.showOverlay (Overlay::help);

    editor.closeOverlays();
    EXPECT_EQ (editor.getOverlay(), Overlay::none);

    auto& browse = editor.getHeader().presetNavigator.getBrowseButton();
    // Both clicks are asynchronous. The first opens the browser and the second toggles it closed.
    browse.triggerClick();
    pumpEditorUntil ([&] { return editor.getOverlay() == Overlay::browse; }, 1000);
    EXPECT_EQ (editor.getOverlay(), Overlay::browse);
    ASSERT_NE (editor.getBrowseView(), nullptr);
    EXPECT_TRUE (editor.getBrowseView()->isVisible());
    EXPECT_EQ (editor.getBrowseView()->getBounds(), juce::Rectangle<int> (24, 110, 1284, 688));
    browse.triggerClick();
    pumpEditorUntil ([&] { return editor.getOverlay() == Overlay::none; }, 1000);
    EXPECT_EQ (editor.getOverlay(), Overlay::none);
    EXPECT_FALSE (editor.getBrowseView()->isVisible());

    // The browser's own close request closes it.
    editor.showOverlay (Overlay::browse);
    editor.getBrowseView()->onClose();
    EXPECT_EQ (editor.getOverlay(), Overlay::none);
}

TEST (EditorEscape, UnwindsOverlayThenPageThenRoutingMode)
{
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);
    auto& registry = editor.getRoutingRegistry();

    // Matrix page in routing mode with settings open: the overlay goes first.
    editor.setActivePage (MainPage::matrix);
    // A nonzero activeSource means routing mode is on, and Escape clears it to 0.
    registry.activeSource = 5;
    editor.showOverlay (Overlay::settings);

    // keyPressed returns true when Escape was used, and false when there was nothing left to
    // unwind.
    EXPECT_TRUE (editor.keyPressed (escape));
    EXPECT_EQ (editor.getOverlay(), Overlay::none);
    EXPECT_EQ (editor.getActivePage(), MainPage::matrix);
    EXPECT_EQ (registry.activeSource, 5);

    // Off the Sound page one press leaves routing mode and goes home.
    EXPECT_TRUE (editor.keyPressed (escape));
    EXPECT_EQ (editor.getActivePage(), MainPage::sound);
    EXPECT_EQ (registry.activeSource, 0);

    // On the Sound page it only leaves routing mode.
    registry.activeSource = 2;
    EXPECT_TRUE (editor.keyPressed (escape));
    EXPECT_EQ (registry.activeSource, 0);
    EXPECT_EQ (editor.getActivePage(), MainPage::sound);

    // Nothing left to unwind: not handled, so a host may use the key.
    EXPECT_FALSE (editor.keyPressed (escape));

    // Modifiers do not hide Escape.
    editor.setActivePage (MainPage::effects);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (editor.getActivePage(), MainPage::sound);
}

TEST (EditorOverlays, ClosingHelpGivesTheFocusBackToWhoeverHadIt)
{
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    ShownEditor shown (host.processor);
    auto& editor = shown.editor;

    auto& holder = editor.getHeader().getCompareButton();
    // Grabbing focus needs a shown editor, which is why ShownEditor is used here.
    holder.grabKeyboardFocus();
    ASSERT_TRUE (holder.hasKeyboardFocus (false));

    editor.showOverlay (Overlay::help);
    EXPECT_TRUE (editor.keyPressed (escape));
    EXPECT_EQ (editor.getOverlay(), Overlay::none);
    EXPECT_TRUE (holder.hasKeyboardFocus (false));

    // Help, then settings, then closing: the page takes the focus, not the old holder.
    holder.grabKeyboardFocus();
    editor.showOverlay (Overlay::help);
    // Opening settings over help drops the saved focus holder, so closing gives the focus to page
    // 0 instead.
    editor.showOverlay (Overlay::settings);
    editor.closeOverlays();
    EXPECT_FALSE (holder.hasKeyboardFocus (false));
    // hasKeyboardFocus (true) also counts a child of the page holding the focus.
    EXPECT_TRUE (editor.getWorkspaceHost()->getPage (0)->hasKeyboardFocus (true));
}

TEST (EditorOverlays, AHelpFocusHolderThatWentAwayIsIgnored)
{
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    ShownEditor shown (host.processor);
    auto& editor = shown.editor;

    auto& holder = editor.getHeader().getSoundButton();
    holder.grabKeyboardFocus();
    editor.showOverlay (Overlay::help);
    // A hidden holder cannot take the focus back, so page 0 gets it instead.
    holder.setVisible (false);

    editor.closeOverlays();
    EXPECT_TRUE (editor.getWorkspaceHost()->getPage (0)->hasKeyboardFocus (true));
}

TEST (EditorRouting, RevealingADestinationOpensTheMatrixPage)
{
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);
    editor.showOverlay (Overlay::browse);

    auto& registry = editor.getRoutingRegistry();
    ASSERT_TRUE (registry.onRevealDestination != nullptr);
    // Revealing a destination closes the browse overlay and switches to the matrix page.
    registry.onRevealDestination (12);

    EXPECT_EQ (editor.getOverlay(), Overlay::none);
    EXPECT_EQ (editor.getActivePage(), MainPage::matrix);
}

#pragma once

#include "ui/SettingsFile.h"

#include "processor/Catalogue.h"
#include "ui/DelayedActions.h"
#include "ui/EditorActions.h"
#include "ui/Header.h"
#include "ui/LearningCatalogue.h"
#include "ui/LookAndFeel.h"
#include "ui/MainPage.h"
#include "ui/StatusFooter.h"
#include "ui/UndoSteps.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/views/BrowseView.h"
#include "ui/views/WorkspaceHost.h"
#include "ui/widgets/shared/HelpPanel.h"
#include "ui/widgets/shared/SettingsPanel.h"
#include "wicker/widgets/KeyboardNavigation.h"
#include "wicker/widgets/Toast.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class LanternAudioProcessor;

namespace lantern::ui
{
// The four display scales, smallest first.
constexpr float displayScales[] = { 0.75f, 1.0f, 1.25f, 1.5f };

// The nearest display scale; a value exactly between two takes the smaller one.
float snapDisplayScale (float scale);
// The editor's size at a display scale (snapped first), halves rounded to the even neighbour.
juce::Point<int> snappedEditorSize (float scale);
// The editor's size at any scale it is shown at, halves rounded to the even neighbour.
juce::Point<int> editorSizeAt (float scale);
// The display scale a window size stands for: the mean of both ratios to the design, snapped.
float scaleForSize (int width, int height);
// The scale the editor is shown at when `room` is the most the screen gives it: the chosen scale
// (snapped) when it fits, else the largest smaller one that does; when not even the smallest one
// fits, just small enough to. An empty room sets no limit.
float fitDisplayScale (float chosen, juce::Rectangle<int> room);
// True when the variable holds "1", "true", "yes" or "on" in any case, blanks around ignored.
bool envFlagEnabled (const char* name);

// Counts the matrix slots with a source and at least one target with a destination and a depth
// above 0.001 in magnitude.
int countActiveRoutes (LanternAudioProcessor& processor);
// Pushes the live modulation of the processor's matrix and macros onto every knob of the registry.
void refreshModulationRings (matrix::RoutingRegistry& registry, LanternAudioProcessor& processor);

// The plug-in window: one fixed 1332 x 926 design drawn at 0.75, 1.0, 1.25 or 1.5 times its size
// (smaller only on a screen that holds not even 0.75) through a single transform, so no child is laid out again when the scale changes. It owns every
// part of the interface, wires their callbacks, polls the processor at 20 Hz (the processor never
// calls the editor) and is the drag-and-drop container that encloses every source chip.
class Editor : public juce::AudioProcessorEditor,
               public juce::DragAndDropContainer,
               private juce::DarkModeSettingListener,
               private juce::Timer
{
public:
    static constexpr int designWidth = 1332;
    static constexpr int designHeight = 926;

    enum class Overlay : int
    {
        none = 0,
        browse = 1,
        settings = 2,
        help = 3
    };

    // The guided tutorial's layer over the whole design surface: dims it, frames the control to
    // use and shows a callout. Only the callout takes clicks, so the user can still drag a source
    // chip onto the framed control.
    class CoachOverlay : public juce::Component
    {
    public:
        CoachOverlay();
        ~CoachOverlay() override;

        std::function<void()> onCancel;
        std::function<void()> onAssign;

        void showStep (const juce::String& text, juce::Rectangle<int> targetBounds, bool withAssign);
        juce::Rectangle<int> calloutBounds() const;

        const juce::String& getMessage() const noexcept { return message; }
        juce::Rectangle<int> getTarget() const noexcept { return target; }
        bool isAssignShown() const noexcept { return showAssign; }
        wicker::widgets::CommandButton& getCancelButton() noexcept { return cancelButton; }
        wicker::widgets::CommandButton& getAssignButton() noexcept { return assignButton; }

        bool hitTest (int x, int y) override;
        void paint (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& key) override;
        void resized() override;

    private:
        wicker::widgets::CommandButton cancelButton { "Cancel", 0 };
        wicker::widgets::CommandButton assignButton { "Assign for me", 1 };
        juce::String message;
        juce::Rectangle<int> target;
        bool showAssign = false;
    };

    // The work area of the display the editor is on, in desktop units; empty for no limit.
    using ScreenArea = std::function<juce::Rectangle<int>()>;

    // Without a screen of its own the editor uses the display it is on, or the primary display
    // while it is on none (a host asks its size before it gives it a window).
    explicit Editor (LanternAudioProcessor& processor, ScreenArea screen = {});
    ~Editor() override;

    // A built-in theme id or "custom"; from the settings key "themeName". After a failed custom
    // theme it reads "dark" while the settings file keeps its value.
    juce::String themeName { "dark" };
    // "light", "dark", or anything else ("auto") to follow the operating system.
    juce::String appearanceMode { "auto" };

    // Applies the stored choice; a custom theme that no longer loads gives the "dark" built-in
    // theme, silently.
    void applyTheme();
    // Imports a theme from the text of a ".json" file; every failure shows a message box and
    // changes nothing.
    void importThemeJson (const juce::String& jsonText);
    // Stores the choice; an empty json keeps the last imported custom theme.
    void persistTheme (const juce::String& name, const juce::String& json);
    // Derives the colours of stock components and section frames again from the palette.
    void reapplyThemeColours();

    // "light" or "dark"; anything else is stored as "auto" and follows the operating system.
    void setAppearanceMode (const juce::String& mode);

    // The user's choice, remembered in the settings file; the editor shows it as large as the
    // screen allows.
    void setDisplayScale (float scale);
    float getDisplayScale() const noexcept { return displayScale; }
    float getShownScale() const noexcept { return shownScale; }
    // Shows the chosen scale again as large as the screen now allows; the choice stays.
    void fitToScreen();
    // The most room the screen gives the editor, in its own units: the work area less the window
    // around the editor.
    juce::Rectangle<int> roomOnScreen() const;

    ScreenArea screenArea;
    // What the window puts around the editor, in desktop units: a host's frame and title bar
    // unless the window that holds the editor says otherwise.
    juce::Point<int> windowFrame { 16, 40 };
    void parentHierarchyChanged() override;
    void setTooltipsShown (bool shouldShow);
    bool areTooltipsShown() const noexcept { return showTooltips; }
    juce::TooltipWindow* getTooltipLayer() const noexcept { return tooltipLayer.get(); }
    bool isDebugGridVisible() const noexcept { return debugGridVisible; }

    void setActivePage (MainPage page);
    MainPage getActivePage() const noexcept { return activePage; }
    void showOverlay (Overlay type);
    void closeOverlays();
    Overlay getOverlay() const noexcept { return overlay; }

    // Ends a running tutorial; with restoreFocus the component that held the focus when it began
    // takes it back.
    void endTutorial (bool restoreFocus);
    bool isTutorialRunning() const noexcept { return tutorialId.isNotEmpty(); }
    // Only "modulate-filter-cutoff" exists; a full matrix refuses it with a warning.
    void startTutorial (const juce::String& id);
    void refreshTutorialCoachBounds();
    int getTutorialStep() const noexcept { return tutorialStep; }
    CoachOverlay* getCoachOverlay() const noexcept { return coachOverlay.get(); }

    // Pushes the preset position and the name, with " *" while unsaved, to the header.
    void refreshPresetName();
    // Moves to the factory preset at that 1-based catalogue position, clamped, and loads it.
    void selectPresetByIndex (int index);
    void selectPresetIndexForResource (const juce::String& resourceName);
    void selectPresetIndexForProgram (int program);
    void followHostPresetChanges();
    int getPresetIndex() const noexcept { return presetIndex; }
    // The browser loaded a preset by its key: a factory file name or a user file path.
    void recordLoadedPreset (const juce::String& key);

    // The header's three menus. The build functions are what the show functions pop up, with the
    // items' actions attached.
    juce::PopupMenu buildSoundActionsMenu();
    juce::PopupMenu buildCompareMenu();
    juce::PopupMenu buildGlobalMenu();
    void showSoundActionsMenu (juce::Component& anchor);
    void showCompareMenu (juce::Component& anchor);
    void showGlobalMenu();

    // Asks first; loads the init preset only when confirmed and the editor still exists.
    void confirmLoadInitPreset();
    void loadInitPreset();
    void saveCurrentPreset (bool saveAs);
    void showSavePresetDialog (const juce::String& initialName, std::function<void (juce::String)> onSave);
    void loadPresetFromFile();
    // Lets the user pick a theme file in the themes folder (created with its template when new).
    void chooseThemeJson();
    void importDroppedTheme (const juce::File& file);

    EditorActions& getActions() noexcept { return actions; }
    // This editor's routable controls, selected slot and routing mode; shared with no other editor.
    matrix::RoutingRegistry& getRoutingRegistry() noexcept { return routingRegistry; }
    // Shows a toast the editor owns: closing the editor ends it.
    void showToast (const juce::String& message, wicker::widgets::Toast::Tone tone);

    juce::PropertiesFile* getSettingsFile() const noexcept { return settingsFile.get(); }
    widgets::SettingsPanel& getSettingsPanel() noexcept { return settingsPanel; }
    widgets::HelpPanel& getHelpPanel() noexcept { return helpPanel; }
    Header& getHeader() noexcept { return header; }
    widgets::StatusFooter& getFooter() noexcept { return footer; }
    // Whether audio runs for this processor, asked by every poll (isAudioRunning); replaced by
    // tests to stand for a device starting and stopping.
    std::function<bool()> audioRunning;
    views::WorkspaceHost* getWorkspaceHost() const noexcept { return workspaceHost.get(); }
    views::BrowseView* getBrowseView() const noexcept { return browseView.get(); }
    juce::Component& getRoot() noexcept { return root; }
    const presets::Catalogue& getPresetCatalogue() const noexcept { return presetCatalogue; }

    // The 20 Hz status poll.
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details) override;

private:
    // Lets the window take only the snapped sizes that fit the screen (or, where none does, the
    // fitted one); the edge opposite a dragged one stays put.
    class SnapScaleConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit SnapScaleConstrainer (Editor& e) : editor (e) {}

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                          bool stretchingBottom, bool stretchingRight) override;

    private:
        Editor& editor;
    };

    class TooltipLayer : public juce::TooltipWindow
    {
    public:
        explicit TooltipLayer (juce::Component* parent);
        void visibilityChanged() override;
    };

    class ScaleRestoreMessage;

    void darkModeSettingChanged() override;
    void saveDisplayScale();
    void showAtScale (float scale);
    void pushScaleToSettingsPanel();
    void storeSetting (const juce::String& key, const juce::var& value);
    // Shows, once per editor, why changes to the settings are not reaching the settings file: the
    // editor's own or the favourites its browser stars.
    void tellOnceSettingsAreNotSaved();
    void stepDisplayScale (bool larger);
    void refreshPageStates();
    void assignTutorialRoute();
    // The panel of the open overlay; null while none is open.
    juce::Component* overlayPanel() noexcept;

    // Heard by each overlay panel before the panel itself, so that Escape pressed inside one
    // unwinds in the editor's order: a running tutorial ends before the panel closes.
    class OverlayEscape final : public juce::KeyListener
    {
    public:
        explicit OverlayEscape (Editor& e) : editor (e) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;

    private:
        Editor& editor;
    };

    LanternAudioProcessor& processor;
    matrix::RoutingRegistry routingRegistry;
    UndoSteps undoSteps;
    EditorActions actions;
    LookAndFeel lookAndFeel;
    // Focus outlines show only while the editor is driven from the keyboard.
    wicker::widgets::KeyboardNavigation keyboardNavigation { *this };
    // Before the panels it listens to, so that it outlives them.
    OverlayEscape overlayEscape { *this };
    presets::Catalogue presetCatalogue;
    learning::Catalogue learningCatalogue;
    std::unique_ptr<TooltipLayer> tooltipLayer;
    juce::Component root;
    Header header;
    widgets::StatusFooter footer;
    widgets::SettingsPanel settingsPanel;
    widgets::HelpPanel helpPanel { learningCatalogue };
    std::unique_ptr<views::WorkspaceHost> workspaceHost;
    std::unique_ptr<views::BrowseView> browseView;
    std::unique_ptr<CoachOverlay> coachOverlay;
    MainPage activePage = MainPage::sound;
    Overlay overlay = Overlay::none;
    juce::WeakReference<juce::Component> helpFocusReturn;
    juce::WeakReference<juce::Component> tutorialFocusReturn;
    juce::String tutorialId;
    int tutorialStep = 0;
    int presetIndex = 1;
    bool lastPresetDirty = false;
    // A route from LFO 1 to cutoff that was there when the tutorial started is not the user's
    // success: only one made while it runs ends it early.
    bool tutorialRouteExisted = false;
    juce::String lastPresetName, lastPresetSource;
    int lastProgram = -1;
    float displayScale = 1.0f;
    float shownScale = 1.0f;
    // Set by the first paint on screen: from then on a new size is the user's.
    bool drawn = false;
    bool showTooltips = true;
    bool debugGridVisible = false;
    bool settingsNoticeShown = false;
    std::unique_ptr<SettingsFile> settingsFile;
    SnapScaleConstrainer constrainer { *this };
    // Last, so they go first: no toast or delayed step outlives the editor.
    wicker::widgets::Toast::Owner toasts;
    DelayedActions delayedActions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace lantern::ui

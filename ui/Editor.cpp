/*
 * Implements the plugin editor: a fixed-size design canvas (`root`) holds the header, footer,
 * workspace pages, the browse, settings and help overlays and a tutorial coach layer, and is drawn
 * through a scale transform at one of the `displayScales` entries, or below the table when the
 * screen is too small. The chosen scale is kept in `displayScale` and written to a shared settings
 * file, while `shownScale` is what is on screen after fitting. The constrainer, `resized()` and
 * posted `ScaleRestoreMessage`s keep the two scales and the window size in step. A 20 Hz timer
 * polls the processor for level, modulation rings, host preset changes, footer page indicators,
 * save problems and tutorial completion. `presetIndex`, a 1-based position in the preset
 * catalogue, follows the processor's preset source. Themes are tried as built-in, then as custom
 * JSON from the settings file, and otherwise fall back to dark.
 */
#include "ui/Editor.h"

#include "compat/JuceCompat.h"

#include "processor/BoundedXml.h"
#include "processor/ChoiceLists.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/AudioDeviceStatus.h"
#include "ui/FileLimits.h"
#include "ui/SettingsFile.h"
#include "ui/ThemeSelection.h"
#include "ui/WidgetServices.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/theme/ThemePublishing.h"
#include "ui/theme/TokenTheme.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/widgets/Dialogs.h"
#include "wicker/widgets/Knob.h"
#include "wicker/theme/Theme.h"
#include "wicker/theme/ThemeJson.h"
#include "wicker/widgets/Toast.h"

#include <array>
#include <cmath>

namespace lantern::ui
{
// Returns the `displayScales` entry nearest to `scale`. A NaN `scale` never compares smaller, so
// it yields `displayScales[0]`.
float snapDisplayScale (float scale)
{
    auto best = displayScales[0];
    auto bestDistance = std::abs (scale - best);

    // Strictly smaller only, so a value exactly between two keeps the smaller one.
    for (const auto candidate : displayScales)
    {
        const auto distance = std::abs (scale - candidate);

        if (distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }

    return best;
}

// Scales the design size and rounds each axis to whole pixels. A scale of 1 gives the design size
// unchanged.
juce::Point<int> editorSizeAt (float scale)
{
    const auto s = (double) scale;
    // nearbyint rounds halves to the even neighbour in the default rounding mode: 694.5 gives 694.
    return { (int) std::nearbyint (Editor::designWidth * s), (int) std::nearbyint (Editor::designHeight * s) };
}

// Goes through the table first, so a free scale never yields an in-between size.
juce::Point<int> snappedEditorSize (float scale)
{
    return editorSizeAt (snapDisplayScale (scale));
}

// Returns the largest table scale at or below the snapped choice whose pixel size fits `room`. An
// empty room means the screen is unknown, and the snapped choice is returned as is.
float fitDisplayScale (float chosen, juce::Rectangle<int> room)
{
    const auto scale = snapDisplayScale (chosen);

    if (room.isEmpty())
        return scale;

    // Tests the rounded pixel size that `editorSizeAt` will really produce, on both axes.
    const auto fits = [room] (float s)
    {
        const auto size = editorSizeAt (s);
        return size.x <= room.getWidth() && size.y <= room.getHeight();
    };

    // Walks the table from its last entry down to index 0. The post-decrement in the condition
    // stops at 0 without an unsigned wrap.
    for (auto i = std::size (displayScales); i-- > 0;)
        if (displayScales[i] <= scale && fits (displayScales[i]))
            return displayScales[i];

    // Only here below the table: on a small work area, or a large screen at a high system scale,
    // where even the smallest scale would push the window's bottom under the taskbar. The floor
    // keeps a degenerate screen from giving an editor of no size.
    constexpr float smallestShown = 0.25f;
    const auto widthRatio = (float) room.getWidth() / (float) Editor::designWidth;
    const auto heightRatio = (float) room.getHeight() / (float) Editor::designHeight;
    // The smaller ratio is the axis that binds. A room half the design width and the full design
    // height gives 0.5.
    auto shown = juce::jmax (smallestShown, juce::jmin (widthRatio, heightRatio));

    // Rounding to whole pixels must not push the size a pixel past the room.
    while (shown > smallestShown && ! fits (shown))
        shown = juce::jmax (smallestShown, shown - 0.0005f);

    return shown;
}

// Averages the two axis ratios, so a size off the aspect ratio still maps to one scale. A size of
// exactly design×s on both axes gives s before snapping.
float scaleForSize (int width, int height)
{
    const auto mean = ((float) width / (float) Editor::designWidth + (float) height / (float) Editor::designHeight) * 0.5f;
    return snapDisplayScale (mean);
}

// True only for 1, true, yes or on, in any case, after trimming; an unset variable or any other
// text is false.
bool envFlagEnabled (const char* name)
{
    const auto* raw = std::getenv (name);

    if (raw == nullptr)
        return false;

    const auto value = juce::String (raw).trim();

    for (const auto* accepted : { "1", "true", "yes", "on" })
        if (value.equalsIgnoreCase (accepted))
            return true;

    return false;
}

namespace
{
// The loops below count slots, targets and macros from 1 up to these limits, matching the 1-based
// parameter IDs.
constexpr int numSlots = 8;
constexpr int numTargets = 8;
constexpr int numMacros = 4;

// Macro 2, target 3 gives "macro2Target3Dest".
juce::String macroTargetDestId (int macro, int target)
{
    return "macro" + juce::String (macro) + "Target" + juce::String (target) + "Dest";
}

// Macro 2, target 3 gives "macro2Target3Depth".
juce::String macroTargetDepthId (int macro, int target)
{
    return "macro" + juce::String (macro) + "Target" + juce::String (target) + "Depth";
}

// -1 for a parameter that is missing or no choice.
int choiceIndexOrNone (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (id)))
        return choice->getIndex();

    return -1;
}

// A missing parameter reads as 0.5, which every caller treats as off.
float rawValueOrHalf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // Reads the parameter's atomic raw value at the moment of the call.
    if (const auto* raw = state.getRawParameterValue (id))
        return raw->load();

    return 0.5f;
}

// The system's chooser for one existing file. The answer reaches the editor only while it exists;
// a cancelled chooser answers with an empty file.
template <typename OnChosen>
void chooseFileToOpen (Editor& editor, const juce::String& title, const juce::File& folder, const juce::String& pattern,
                       OnChosen onChosen)
{
    // The shared pointer is captured by the callback, so the chooser lives until its asynchronous
    // answer arrives instead of dying when this function returns.
    auto chooser = std::make_shared<juce::FileChooser> (title, folder, pattern, true, false, nullptr);
    // Becomes null if the editor is deleted while the chooser is open, and the callback then does
    // nothing.
    juce::Component::SafePointer<Editor> safe (&editor);

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe, chooser, onChosen] (const juce::FileChooser& fc)
                          {
                              if (auto* e = safe.getComponent())
                                  onChosen (*e, fc.getResult());
                          });
}

// Used to mark a knob as modulated by a macro route even while that macro's value is zero.
bool anyMacroTargets (juce::AudioProcessorValueTreeState& state, int destination)
{
    for (int m = 1; m <= numMacros; ++m)
        for (int k = 1; k <= numTargets; ++k)
            if (choiceIndexOrNone (state, macroTargetDestId (m, k)) == destination)
                return true;

    return false;
}
} // namespace

// Counts slots, not routes. A slot counts once when its source index is above 0 and at least one
// target has a destination of 1 or more and a plain depth above 0.001 in magnitude. A slot with
// three such targets adds 1 because of the break.
int countActiveRoutes (LanternAudioProcessor& processor)
{
    auto& state = processor.getValueTreeState();
    int count = 0;

    for (int slot = 1; slot <= numSlots; ++slot)
    {
        // Source index 0 and a missing parameter (-1) both skip the slot.
        if (choiceIndexOrNone (state, slotSourceParamId (slot)) <= 0)
            continue;

        for (int target = 1; target <= numTargets; ++target)
        {
            if (choiceIndexOrNone (state, targetDestParamId (slot, target)) >= 1
                && std::abs (parameterPlainValue (processor, targetDepthParamId (slot, target))) > 0.001f)
            {
                ++count;
                break;
            }
        }
    }

    return count;
}

// Sums, per destination, the live amount of every sourced slot and each macro's value times its
// depth, then sets each registered knob's modulated flag and ring position from that sum.
void refreshModulationRings (matrix::RoutingRegistry& registry, LanternAudioProcessor& processor)
{
    // Pruned before the loop at the end walks `registry.knobs`.
    registry.pruneKnobs();

    auto& state = processor.getValueTreeState();
    // Indexed directly by destination number 1 to 63; index 0 is never written.
    std::array<float, 64> accumulator {};

    // The slot amount already carries the source; a slot reaching one destination through
    // several targets counts once per target.
    const auto& live = processor.getEngine().getLiveModulation();

    for (int slot = 1; slot <= numSlots; ++slot)
    {
        if (choiceIndexOrNone (state, slotSourceParamId (slot)) <= 0)
            continue;

        // A relaxed load is enough: the value is only displayed and is not ordered against other
        // data.
        const auto amount = live.slotAmounts[(size_t) (slot - 1)].load (std::memory_order_relaxed);

        for (int target = 1; target <= numTargets; ++target)
        {
            const auto destination = choiceIndexOrNone (state, targetDestParamId (slot, target));

            // Destinations outside 1 to 63 would fall outside the accumulator and are skipped.
            if (destination >= 1 && destination <= 63)
                accumulator[(size_t) destination] += amount;
        }
    }

    for (int m = 1; m <= numMacros; ++m)
    {
        // Macro values are read with a 0-based index, while the parameter IDs are 1-based.
        const auto value = processor.getMacroValue (m - 1);

        // A macro sitting near zero would add nothing to any destination.
        if (std::abs (value) <= 0.001f)
            continue;

        for (int target = 1; target <= numTargets; ++target)
        {
            const auto destination = choiceIndexOrNone (state, macroTargetDestId (m, target));

            if (destination < 1 || destination > 63)
                continue;

            float depth = 0.0f;

            // Clamps the normalised value, then converts it to the plain depth; a missing depth
            // parameter contributes 0.
            if (auto* parameter = state.getParameter (macroTargetDepthId (m, target)))
                depth = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));

            accumulator[(size_t) destination] += value * depth;
        }
    }

    for (const auto& entry : registry.knobs)
    {
        auto* knob = dynamic_cast<wicker::widgets::Knob*> (entry.component.get());

        if (knob == nullptr)
            continue;

        // Knobs whose destination is outside the accumulator read no modulation amount.
        const auto d = entry.destination >= 1 && entry.destination <= 63 ? accumulator[(size_t) entry.destination] : 0.0f;
        // A route that exists counts as modulation even when its current amount is zero, so static
        // routes still show their ring.
        const auto modulated = std::abs (d) > 0.001f
                               || findSlotForDestination (processor, entry.destination) > 0
                               || anyMacroTargets (state, entry.destination);

        knob->setModulated (modulated);
        // Maps the sum around the centre: d = 0.4 gives 0.7, and d = -1.5 gives -0.25, which is
        // clamped to 0.
        knob->setModulatedPosition (juce::jlimit (0.0, 1.0, 0.5 + 0.5 * (double) d));
    }
}

//==============================================================================
// Sizes the editor again once the message loop runs: to the choice, as large as the screen now
// allows, or to the exact size of the scale shown.
class Editor::ScaleRestoreMessage : public juce::CallbackMessage
{
public:
    enum class Target { choice, shownScale };

    // Holds a `SafePointer`, so an editor deleted before the message is delivered is simply
    // skipped.
    ScaleRestoreMessage (Editor& e, Target t) : editor (&e), target (t) {}

    void messageCallback() override
    {
        auto* e = editor.getComponent();

        if (e == nullptr)
            return;

        // `choice` refits `displayScale` to the current screen; `shownScale` re-applies the scale
        // already shown, with its exact pixel size.
        if (target == Target::choice)
            e->fitToScreen();
        else
            e->showAtScale (e->shownScale);
    }

private:
    juce::Component::SafePointer<Editor> editor;
    Target target;
};

// Lets the base class apply the limits and aspect ratio, then replaces the size with the snapped,
// screen-fitted one. It then re-anchors the position so the edge opposite the dragged one stays
// put.
void Editor::SnapScaleConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                                                const juce::Rectangle<int>& limits, bool stretchingTop, bool stretchingLeft,
                                                bool stretchingBottom, bool stretchingRight)
{
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, stretchingTop, stretchingLeft,
                                                   stretchingBottom, stretchingRight);

    const auto size = editorSizeAt (fitDisplayScale (scaleForSize (bounds.getWidth(), bounds.getHeight()), editor.roomOnScreen()));
    bounds.setSize (size.x, size.y);

    if (stretchingLeft && ! stretchingRight)
        bounds.setX (previous.getRight() - size.x);

    if (stretchingTop && ! stretchingBottom)
        bounds.setY (previous.getBottom() - size.y);

    // The base class centres the axis nobody drags on the unsnapped size; centring it again on the
    // snapped size keeps a side-edge drag that ends on the same size from moving the window.
    if (! stretchingLeft && ! stretchingRight && (stretchingTop || stretchingBottom))
        bounds.setX (previous.getCentreX() - size.x / 2);

    if (! stretchingTop && ! stretchingBottom && (stretchingLeft || stretchingRight))
        bounds.setY (previous.getCentreY() - size.y / 2);
}

Editor::TooltipLayer::TooltipLayer (juce::Component* parent)
    : juce::TooltipWindow (parent, 500)
{
}

void Editor::TooltipLayer::visibilityChanged()
{
    juce::TooltipWindow::visibilityChanged();

    // Raised each time it appears, so panels brought forward since then do not hide the tip.
    // Passing false leaves the keyboard focus where it is.
    if (isVisible())
        toFront (false);
}

//==============================================================================
Editor::Editor (LanternAudioProcessor& p, ScreenArea screen)
    : juce::AudioProcessorEditor (p),
      processor (p),
      undoSteps (p.getValueTreeState()),
      actions (p),
      learningCatalogue(),
      header (p),
      footer (p.getValueTreeState())
{
    // Runs first, ahead of the look-and-feel and every child the constructor adds.
    installWidgetServices();
    setLookAndFeel (&lookAndFeel);
    lookAndFeel.setMenuParent (&root);

    // A supplied `ScreenArea` is used as is. The default takes the work area of the display under
    // the editor once it has a peer, and of the primary display before that. No display gives an
    // empty rectangle, which `roomOnScreen()` passes on as an unknown screen.
    screenArea = screen ? std::move (screen) : ScreenArea ([this]() -> juce::Rectangle<int>
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto* display = getPeer() != nullptr ? displays.getDisplayForRect (getScreenBounds())
                                                   : displays.getPrimaryDisplay();
        return display != nullptr ? display->userArea : juce::Rectangle<int>();
    });

    addAndMakeVisible (root);
    root.addAndMakeVisible (header);
    root.addAndMakeVisible (footer);

    footer.setRoutingRegistry (&routingRegistry);
    workspaceHost = std::make_unique<views::WorkspaceHost> (p, routingRegistry);

    browseView = std::make_unique<views::BrowseView> (p, presetCatalogue);
    coachOverlay = std::make_unique<CoachOverlay>();

    root.addAndMakeVisible (*workspaceHost);
    // The browse view, panels and coach start hidden; only the workspace is shown until an overlay
    // or tutorial opens.
    root.addChildComponent (*browseView);
    root.addChildComponent (settingsPanel);
    root.addChildComponent (helpPanel);
    root.addChildComponent (*coachOverlay);

    // `overlayEscape` forwards only Escape to the editor's own `keyPressed`, so Escape inside a
    // panel closes it the same way it does at editor level.
    browseView->addKeyListener (&overlayEscape);
    settingsPanel.addKeyListener (&overlayEscape);
    helpPanel.addKeyListener (&overlayEscape);

    helpPanel.onClose = [this] { closeOverlays(); };
    helpPanel.onStartTutorial = [this] (juce::String id) { startTutorial (id); };

    coachOverlay->onCancel = [this] { endTutorial (true); };
    coachOverlay->onAssign = [this] { assignTutorialRoute(); };

    // An id that is neither "untitled" nor a built-in theme id is stored as "dark". The empty JSON
    // argument leaves any stored custom theme JSON in place.
    settingsPanel.onThemeChanged = [this] (juce::String id)
    {
        bool known = id == "untitled";

        for (const auto& theme : builtInThemes())
            known = known || id == theme.id;

        persistTheme (known ? id : juce::String ("dark"), {});
        applyTheme();
    };

    settingsPanel.onClose = [this] { closeOverlays(); };
    settingsPanel.onDisplayScaleChanged = [this] (float scale) { setDisplayScale (scale); };
    settingsPanel.onTooltipsChanged = [this] (bool shown) { setTooltipsShown (shown); };
    settingsPanel.onOpenPresetFolder = [this] { actions.revealUserPresetFolder(); };
    settingsPanel.onAppearanceChanged = [this] (juce::String mode) { setAppearanceMode (mode); };
    settingsPanel.onImportTheme = [this] { chooseThemeJson(); };
    settingsPanel.onOpenThemesFolder = [this] { actions.showFolder (themesFolder (customThemeTemplateJson())); };
    settingsPanel.onThemeFileDropped = [this] (const juce::File& file) { importDroppedTheme (file); };

    settingsFile = openSettingsFile ("Lantern", "settings");
    // Snapped so that a hand-edited value off the table still lands on an entry.
    displayScale = snapDisplayScale ((float) settingsFile->getDoubleValue ("displayScale", 1.0));
    showTooltips = settingsFile->getBoolValue ("showTooltips", true);
    themeName = settingsFile->getValue ("themeName", "dark");
    appearanceMode = settingsFile->getValue ("appearanceMode", "auto");

    // The listener is removed again in the destructor.
    juce::Desktop::getInstance().addDarkModeSettingListener (this);

    applyTheme();
    setTooltipsShown (showTooltips);

    // The debug grid starts from the environment and can then be toggled with Cmd+Shift+G.
    debugGridVisible = envFlagEnabled ("LANTERN_DEBUG_GRID");

    // The aspect ratio set here makes the base constrainer keep the design proportions before
    // `checkBounds` snaps the size.
    constrainer.setSizeLimits (999, 694, 1998, 1389);
    constrainer.setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setConstrainer (&constrainer);
    setResizable (true, true);

    // Runs after the constrainer is installed; the `setSize` inside triggers `resized()`, which
    // then sees a `shownScale` that already matches.
    fitToScreen();

    // Toggles the browser: opening it again while it is shown closes it.
    header.onBrowse = [this] { showOverlay (overlay == Overlay::browse ? Overlay::none : Overlay::browse); };
    browseView->onClose = [this] { closeOverlays(); };
    browseView->onPresetLoaded = [this] (juce::String key) { recordLoadedPreset (key); };

    header.onMenu = [this] { showGlobalMenu(); };
    header.onCompare = [this] (juce::Component& anchor) { showCompareMenu (anchor); };
    header.onSoundActions = [this] (juce::Component& anchor) { showSoundActionsMenu (anchor); };
    header.presetNavigator.setPresetActionsHandler ([this] (juce::Component& anchor) { showSoundActionsMenu (anchor); });
    // `selectPresetByIndex` clamps, so stepping past either end stays on the first or last entry.
    header.onPrevious = [this] { selectPresetByIndex (presetIndex - 1); };
    header.onNext = [this] { selectPresetByIndex (presetIndex + 1); };
    header.presetNavigator.onRename = [this] (juce::String name)
    {
        processor.setPresetName (name);
        refreshPresetName();
    };

    // The destination index is ignored here; the editor only closes any overlay and brings up the
    // matrix page.
    routingRegistry.onRevealDestination = [this] (int)
    {
        closeOverlays();
        setActivePage (MainPage::matrix);
    };
    routingRegistry.onDestinationHighlighted = [this] (int)
    {
        if (activePage != MainPage::matrix)
            repaint();
    };

    footer.onPageSelected = [this] (MainPage page)
    {
        closeOverlays();
        setActivePage (page);
    };
    footer.onHelp = [this] { showOverlay (Overlay::help); };

    if (workspaceHost != nullptr)
        workspaceHost->getMatrixPage().onShowMe = [this] { startTutorial ("modulate-filter-cutoff"); };

    // The characters after the 8-character "factory:" prefix are the resource name that catalogue
    // entries store in `xml`.
    if (const auto source = processor.getPresetSource(); source.startsWith ("factory:"))
        selectPresetIndexForResource (source.substring (8));

    // Snapshots what the header shows now, so the first timer tick finds no host change to follow.
    lastPresetDirty = processor.presetDirty.load();
    lastPresetName = processor.getPresetName();
    lastPresetSource = processor.getPresetSource();
    lastProgram = processor.getCurrentProgram();
    refreshPresetName();

    settingsPanel.setTooltipsShown (showTooltips);
    settingsPanel.setThemeName (themeName);
    settingsPanel.setAppearanceMode (appearanceMode);

    // The settings file wins over the processor's state; the state only fills in a missing key.
    const auto savedView = processor.activeView.load();
    const auto storedPage = settingsFile != nullptr ? settingsFile->getIntValue ("activePage", savedView) : savedView;
    // A stored value outside 1 to 4, such as 0 or 7, opens the sound page.
    activePage = storedPage >= 1 && storedPage <= 4 ? static_cast<MainPage> (storedPage) : MainPage::sound;
    setActivePage (activePage);
    // Applies the initial visibility of every overlay and puts the keyboard focus on the active
    // page.
    showOverlay (Overlay::none);

    audioRunning = [this] { return isAudioRunning (processor); };
    footer.setAudioRunning (audioRunning());
    // At 20 Hz the timer fires every 50 ms.
    startTimerHz (20);
}

Editor::~Editor()
{
    juce::Desktop::getInstance().removeDarkModeSettingListener (this);
    // Cleared before the `lookAndFeel` member is destroyed, while children may still refer to it.
    setLookAndFeel (nullptr);

    // Cleared so the registry cannot call back into an editor that is being destroyed.
    routingRegistry.onRevealDestination = nullptr;
    routingRegistry.onDestinationHighlighted = nullptr;

    exitRoutingMode (routingRegistry);
}

//==============================================================================
juce::Rectangle<int> Editor::roomOnScreen() const
{
    // Without a screen area, or with an empty one, the room is empty, and `fitDisplayScale` then
    // keeps the choice.
    const auto area = screenArea ? screenArea() : juce::Rectangle<int>();

    if (area.isEmpty())
        return {};

    // The work area is in desktop units; a host that scales the editor leaves it fewer of its own.
    const auto factor = juce::jmax (0.01f, juce::Component::getApproximateScaleFactorForComponent (this));
    const auto room = [factor] (int available, int frame)
    {
        // For example, 1920 available, a frame of 16 and a factor of 1.5 give floor(1904 / 1.5) =
        // 1269. The result is never below 1.
        return juce::jmax (1, (int) std::floor ((float) (available - frame) / factor));
    };

    return { room (area.getWidth(), windowFrame.x), room (area.getHeight(), windowFrame.y) };
}

void Editor::parentHierarchyChanged()
{
    // On screen at last (a standalone window, a host's frame), perhaps on another display than
    // the one the editor was sized for. The tabs follow at once; a new size waits for the message
    // loop, since a host may be attaching the editor right now and must not be asked to resize
    // from inside that call.
    if (getPeer() == nullptr)
        return;

    pushScaleToSettingsPanel();

    // A new size is posted only when the fit for this display differs from the scale already
    // shown.
    if (! compat::approximatelyEqual (fitDisplayScale (displayScale, roomOnScreen()), shownScale))
        (new ScaleRestoreMessage (*this, ScaleRestoreMessage::Target::choice))->post();
}

// Stores the choice snapped, then shows it as large as the screen allows, which may be smaller
// than the choice.
void Editor::setDisplayScale (float scale)
{
    displayScale = snapDisplayScale (scale);
    saveDisplayScale();
    fitToScreen();
}

void Editor::fitToScreen()
{
    showAtScale (fitDisplayScale (displayScale, roomOnScreen()));
}

void Editor::showAtScale (float scale)
{
    // Set before the size, so that resized() takes the new size for the scale shown.
    shownScale = scale;
    const auto size = editorSizeAt (shownScale);
    setSize (size.x, size.y);
    // `root` always keeps the design size; only its transform changes with the scale.
    root.setBounds (0, 0, designWidth, designHeight);
    root.setTransform (juce::AffineTransform::scale (shownScale));
    pushScaleToSettingsPanel();
}

void Editor::pushScaleToSettingsPanel()
{
    // The smallest tab stays open: choosing it shows the editor as large as the screen allows.
    settingsPanel.setLargestDisplayScale (juce::jmax (displayScales[0], fitDisplayScale (displayScales[std::size (displayScales) - 1], roomOnScreen())));
    // A below-table scale snaps to the nearest entry, which is the smallest, so that tab is shown
    // as selected.
    settingsPanel.setDisplayScale (snapDisplayScale (shownScale));
}

void Editor::storeSetting (const juce::String& key, const juce::var& value)
{
    // With no settings file nothing is stored, and every setting lives only for this editor.
    if (settingsFile == nullptr)
        return;

    // The browser and the standalone wrapper keep objects on the same file: reading it again first
    // (through the reader that refuses what JUCE's must not see) shows their latest keys here too.
    settingsFile->readAgain();
    settingsFile->setValue (key, value);
}

void Editor::saveDisplayScale()
{
    storeSetting ("displayScale", (double) displayScale);
}

void Editor::setAppearanceMode (const juce::String& mode)
{
    // Any mode other than "light" or "dark" becomes "auto".
    appearanceMode = mode == "light" || mode == "dark" ? mode : juce::String ("auto");
    storeSetting ("appearanceMode", appearanceMode);
    settingsPanel.setAppearanceMode (appearanceMode);
    applyTheme();
}

void Editor::stepDisplayScale (bool larger)
{
    // From the scale on screen, which is below the choice where the screen is small; a step up
    // that would not fit changes nothing.
    const auto count = (int) std::size (displayScales);

    // If the shown scale matches no entry, which happens when it is below the table, no step is
    // taken.
    for (int i = 0; i < count; ++i)
    {
        if (! compat::approximatelyEqual (shownScale, displayScales[i]))
            continue;

        const auto next = larger ? i + 1 : i - 1;

        if (next < 0 || next >= count)
            return;

        // A step down is always applied. A step up is applied only when the next entry fits on
        // screen at its full size.
        if (! larger || compat::approximatelyEqual (fitDisplayScale (displayScales[next], roomOnScreen()), displayScales[next]))
            setDisplayScale (displayScales[next]);

        return;
    }
}

void Editor::setTooltipsShown (bool shouldShow)
{
    showTooltips = shouldShow;
    // The old layer is destroyed before any new one is made, so at most one tooltip window exists.
    tooltipLayer.reset();

    if (shouldShow)
    {
        tooltipLayer = std::make_unique<TooltipLayer> (this);
        tooltipLayer->toFront (false);
    }

    storeSetting ("showTooltips", shouldShow);
    settingsPanel.setTooltipsShown (shouldShow);
}

//==============================================================================
void Editor::setActivePage (MainPage page)
{
    // The tutorial lives on the sound page; moving elsewhere ends it without restoring focus.
    if (isTutorialRunning() && page != MainPage::sound)
        endTutorial (false);

    activePage = page;
    const auto index = static_cast<int> (page);

    if (workspaceHost != nullptr)
        workspaceHost->setActivePage (index);

    helpPanel.setPage (index);
    footer.setActivePage (index);
    footer.setHelpTooltip (index);

    // Stored in the processor as well as in the settings file; the constructor prefers the file
    // and falls back to this value.
    processor.activeView.store (index);

    storeSetting ("activePage", index);
    // Recomputes the coach's frame after the page switch, in case its anchor moved.
    refreshTutorialCoachBounds();

    if (tooltipLayer != nullptr)
        tooltipLayer->toFront (false);

    repaint();
}

void Editor::showOverlay (Overlay type)
{
    const auto previous = overlay;

    // The focus to return to is remembered only when help opens fresh, not when it is shown again
    // while already open.
    if (type == Overlay::help && previous != Overlay::help)
        helpFocusReturn = juce::Component::getCurrentlyFocusedComponent();

    overlay = type;

    // The browser list is refreshed each time it opens.
    if (type == Overlay::browse && browseView != nullptr)
        browseView->refresh();

    if (browseView != nullptr)
        browseView->setVisible (type == Overlay::browse);

    settingsPanel.setVisible (type == Overlay::settings);
    helpPanel.setVisible (type == Overlay::help);
    helpPanel.setPage (static_cast<int> (activePage));

    switch (type)
    {
        // The settings panel is re-filled from the editor's current values each time it opens.
        case Overlay::settings:
            settingsPanel.toFront (false);
            pushScaleToSettingsPanel();
            settingsPanel.setTooltipsShown (showTooltips);
            settingsPanel.setThemeName (themeName);
            settingsPanel.setAppearanceMode (appearanceMode);
            settingsPanel.grabKeyboardFocus();
            break;

        case Overlay::none:
            // Closing help returns focus to where it was, if that control is still showing;
            // otherwise focus goes to the active page.
            if (previous == Overlay::help)
            {
                auto* focus = helpFocusReturn.get();

                if (focus != nullptr && focus->isShowing())
                    focus->grabKeyboardFocus();
                else if (workspaceHost != nullptr)
                    workspaceHost->focusActivePage();

                helpFocusReturn = nullptr;
            }
            else if (workspaceHost != nullptr)
            {
                workspaceHost->focusActivePage();
            }
            break;

        case Overlay::help:
            helpPanel.toFront (false);
            helpPanel.grabKeyboardFocus();
            break;

        case Overlay::browse:
            // Above the tutorial's layer, as the other panels are: the coach's dim and the frame
            // of a control the browser covers stay on the page beneath it.
            if (browseView != nullptr)
            {
                browseView->toFront (false);
                browseView->grabKeyboardFocus();
            }
            break;
    }

    // This is the only place `helpPanel` gets its bounds; `resized()` positions only the settings
    // panel.
    settingsPanel.setBounds (888, 110, 420, 708);
    helpPanel.setBounds (888, 110, 420, 708);

    // Raised last, so the tooltips stay above whichever panel was just brought forward.
    if (tooltipLayer != nullptr)
        tooltipLayer->toFront (false);

    repaint();
}

void Editor::closeOverlays()
{
    showOverlay (Overlay::none);
}

juce::Component* Editor::overlayPanel() noexcept
{
    // Returns the panel now shown, or null when no overlay is open.
    switch (overlay)
    {
        case Overlay::browse:   return browseView.get();
        case Overlay::settings: return &settingsPanel;
        case Overlay::help:     return &helpPanel;
        case Overlay::none:     break;
    }

    return nullptr;
}

bool Editor::OverlayEscape::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Any other key returns false, so the panel itself handles it.
    return key.getKeyCode() == juce::KeyPress::escapeKey && editor.keyPressed (key);
}

void Editor::startTutorial (const juce::String& id)
{
    // Only this one tutorial id is known; any other id does nothing.
    if (id != "modulate-filter-cutoff")
        return;

    const auto cutoff = modDestinationIndexFor ("filterCutoff");
    // When the route already exists, the room check below is skipped and the timer does not end
    // the tutorial on its own.
    tutorialRouteExisted = findRouteSlot (processor, 5, cutoff) > 0;

    if (! tutorialRouteExisted)
    {
        auto& state = processor.getValueTreeState();
        bool room = false;

        for (int slot = 1; slot <= numSlots && ! room; ++slot)
        {
            const auto source = choiceIndexOrNone (state, slotSourceParamId (slot));
            // Room means either a slot with source index 0, or a slot already using source 5 that
            // still has a free target.
            room = source == 0 || (source == 5 && firstFreeTarget (processor, slot) > 0);
        }

        if (! room)
        {
            showToast ("Matrix is full. Clear a route before adding another.", wicker::widgets::Toast::Tone::warning);
            return;
        }
    }

    // Taken before the overlays close, since closing them moves the focus.
    tutorialFocusReturn = juce::Component::getCurrentlyFocusedComponent();
    closeOverlays();
    setActivePage (MainPage::sound);

    tutorialId = id;
    tutorialStep = 0;

    if (coachOverlay != nullptr)
    {
        coachOverlay->setVisible (true);
        coachOverlay->toFront (false);
        refreshTutorialCoachBounds();
        coachOverlay->grabKeyboardFocus();
    }
}

void Editor::showToast (const juce::String& message, wicker::widgets::Toast::Tone tone)
{
    toasts.show (*this, message, tone, 1600);
}

// Step 0 frames the footer's source chip and schedules the switch to step 2 after 1.2 seconds. Any
// other step frames the workspace anchor and shows the assign button. The bounds are converted
// into `root`'s coordinates because the coach covers `root`.
void Editor::refreshTutorialCoachBounds()
{
    if (! isTutorialRunning() || coachOverlay == nullptr)
        return;

    if (tutorialStep == 0)
    {
        const auto chip = root.getLocalArea (&footer, footer.lfoSourceChipBounds());
        coachOverlay->showStep ("Start with LFO 1.", chip, false);
        tutorialStep = 1;

        // The lambda re-checks that a tutorial is still running, since the wait may outlast it.
        delayedActions.callAfter (1200, [this]
        {
            if (isTutorialRunning())
            {
                tutorialStep = 2;
                refreshTutorialCoachBounds();
            }
        });
        return;
    }

    if (workspaceHost != nullptr)
    {
        const auto anchor = root.getLocalArea (workspaceHost.get(), workspaceHost->getCoachAnchorBounds());
        coachOverlay->showStep ("Drag LFO 1 onto Filter Cutoff.", anchor, true);
    }
}

// Does nothing when no tutorial is running, so a second call is harmless.
void Editor::endTutorial (bool restoreFocus)
{
    if (! isTutorialRunning())
        return;

    tutorialId.clear();
    tutorialStep = 0;
    // A step still waiting belongs to this run; a tutorial started again times its own.
    delayedActions.cancelAll();

    if (coachOverlay != nullptr)
        coachOverlay->setVisible (false);

    // Clears any routing highlight the tutorial left on the page.
    clearRoutingDisplays (routingRegistry);

    if (restoreFocus)
    {
        // A panel opened during the tutorial lies above the page and keeps the keyboard.
        if (auto* panel = overlayPanel())
        {
            if (! panel->hasKeyboardFocus (true))
                panel->grabKeyboardFocus();
        }
        else if (auto* focus = tutorialFocusReturn.get(); focus != nullptr && focus->isShowing())
        {
            focus->grabKeyboardFocus();
        }
        else if (workspaceHost != nullptr)
        {
            workspaceHost->focusActivePage();
        }
    }

    // Cleared in every case, so a later run starts without a stale focus target.
    tutorialFocusReturn = nullptr;
}

void Editor::assignTutorialRoute()
{
    // On failure the warning is shown and focus goes back to where it was before the tutorial.
    if (! assignModulationRoute (processor, 5, modDestinationIndexFor ("filterCutoff")))
    {
        showToast ("Matrix is full. Clear a route before adding another.", wicker::widgets::Toast::Tone::warning);
        endTutorial (true);
        return;
    }

    showToast ("LFO 1 now modulates Filter Cutoff", wicker::widgets::Toast::Tone::success);
    // Focus is not restored here, because it is moved to the page just below instead.
    endTutorial (false);

    if (workspaceHost != nullptr)
        workspaceHost->focusActivePage();
}

//==============================================================================
Editor::CoachOverlay::CoachOverlay()
{
    // Takes the keyboard so that Escape reaches `keyPressed` and cancels the tutorial.
    setWantsKeyboardFocus (true);
    setTitle ("Guided tutorial");

    addAndMakeVisible (cancelButton);
    cancelButton.setTitle ("Cancel tutorial");
    cancelButton.setTooltip ("Cancel tutorial");
    cancelButton.setHelpText ("Cancel tutorial");
    cancelButton.onClick = [this] { if (onCancel) onCancel(); };

    // Added hidden; `showStep` shows it only for the step that offers to assign the route.
    addChildComponent (assignButton);
    assignButton.setTitle ("Assign for me");
    assignButton.setTooltip ("Create this modulation route.");
    assignButton.setHelpText ("Create this modulation route.");
    assignButton.onClick = [this] { if (onAssign) onAssign(); };
}

Editor::CoachOverlay::~CoachOverlay() = default;

void Editor::CoachOverlay::showStep (const juce::String& text, juce::Rectangle<int> targetBounds, bool withAssign)
{
    message = text;
    target = targetBounds;
    showAssign = withAssign;
    assignButton.setVisible (withAssign);
    // Lays out the buttons again at once, since the callout may move with the new target.
    resized();
    repaint();
}

// Places a 300×128 box centred on the target horizontally, and above the target when it sits below
// the middle, else below it. The box is kept inside a 24-pixel inset. With no target the box is
// centred.
juce::Rectangle<int> Editor::CoachOverlay::calloutBounds() const
{
    constexpr int w = 300, h = 128;
    const auto local = getLocalBounds();

    if (target.isEmpty())
        return juce::Rectangle<int> (w, h).withCentre (local.getCentre());

    const auto area = juce::Rectangle<int> (local.getX() + 24, local.getY() + 24,
                                            juce::jmax (0, local.getWidth() - 48), juce::jmax (0, local.getHeight() - 48));

    // The lower limit is applied last so that it wins when the area is too small.
    const auto x = juce::jmax (area.getX(), juce::jmin (target.getCentreX() - w / 2, area.getRight() - w));
    const auto above = target.getCentreY() > area.getCentreY();
    // 144 is the box height plus a 16-pixel gap. A target at y = 580 whose centre is below the
    // area's centre puts the box at y = 436.
    const auto wantedY = above ? target.getY() - 144 : target.getBottom() + 16;
    const auto y = juce::jmax (area.getY(), juce::jmin (wantedY, area.getBottom() - h));
    return { x, y, w, h };
}

bool Editor::CoachOverlay::hitTest (int x, int y)
{
    // Only the callout takes the mouse; clicks and drags elsewhere reach the page beneath, so the
    // user can drag onto the framed control.
    return calloutBounds().contains (x, y);
}

bool Editor::CoachOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && onCancel)
    {
        onCancel();
        return true;
    }

    return false;
}

void Editor::CoachOverlay::resized()
{
    auto inner = calloutBounds().reduced (16);
    // The button row is at most 44 pixels high and never taller than the box's inside.
    const auto buttonHeight = juce::jmin (44, inner.getHeight());
    auto row = inner.removeFromBottom (buttonHeight);

    if (showAssign)
    {
        // Each width is capped at what is left of the row, so a narrow callout never gives a
        // button a negative width.
        assignButton.setBounds (row.removeFromLeft (juce::jmin (148, row.getWidth())));
        row.removeFromLeft (juce::jmin (8, row.getWidth()));
    }

    cancelButton.setBounds (row.removeFromLeft (juce::jmin (96, row.getWidth())));
}

void Editor::CoachOverlay::paint (juce::Graphics& g)
{
    // The dim leaves the framed control as it is: dimmed and tinted, its caption fell below a
    // readable contrast in the light themes, on the one control the user is meant to find.
    {
        const juce::Graphics::ScopedSaveState saved (g);

        if (! target.isEmpty())
            g.excludeClipRegion (target.expanded (8));

        g.fillAll (palette::bgGround.withMultipliedAlpha (0.48f));
    }

    if (! target.isEmpty())
    {
        g.setColour (palette::accentPrimary);
        // Drawn at 7 pixels out, inside the 8-pixel hole in the dim, so the 2-pixel stroke sits in
        // the undimmed gap.
        g.drawRoundedRectangle (target.expanded (7).toFloat(), 8.0f, 2.0f);
    }

    const auto callout = calloutBounds();
    wicker::theme::paintSurfaceRole (g, callout.toFloat(), wicker::theme::SurfaceRole::surfaceCard);

    auto face = textStyleSpec (TextStyle::body);
    g.setFont (makeFont (face, typeface (0)).withHeight (14.0f));
    auto text = callout.reduced (16);
    // Keeps up to 52 pixels at the bottom clear for the buttons.
    text.removeFromBottom (juce::jmin (52, text.getHeight()));
    wicker::typography::drawFittedText (g, message, text, palette::textPrimary, juce::Justification::topLeft,
                                        juce::jmax (1, text.getHeight() / 16), 1.0f);
}

bool Editor::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Escape does one thing at a time: it ends a tutorial, then closes an overlay, then returns to
    // the sound page, then leaves routing mode, and otherwise passes the key on.
    if (code == juce::KeyPress::escapeKey)
    {
        const auto routing = routingRegistry.activeSource > 0;

        if (isTutorialRunning())
        {
            endTutorial (true);
            return true;
        }

        if (overlay != Overlay::none)
        {
            closeOverlays();
            return true;
        }

        if (activePage != MainPage::sound)
        {
            if (routing)
                exitRoutingMode (routingRegistry);

            setActivePage (MainPage::sound);
            return true;
        }

        if (routing)
        {
            exitRoutingMode (routingRegistry);
            return true;
        }

        return false;
    }

    const auto mods = key.getModifiers();

    if (! mods.isCommandDown())
        return false;

    // Only key codes below 256 are lowered, so other codes compare as they are.
    const auto lower = code < 256 ? juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) : (juce::juce_wchar) code;
    const auto text = key.getTextCharacter();
    const auto is = [&] (juce::juce_wchar c) { return lower == c || text == c; };

    // Cmd+Z undoes; Cmd+Shift+Z and Cmd+Y both redo.
    if (lower == 'z' && ! mods.isShiftDown())
    {
        if (actions.undo())
            refreshPresetName();
        return true;
    }

    if (lower == 'z' || lower == 'y')
    {
        if (actions.redo())
            refreshPresetName();
        return true;
    }

    // Both characters of each key are accepted, so the shortcut works with and without Shift.
    if (is ('+') || is ('='))
    {
        stepDisplayScale (true);
        return true;
    }

    if (is ('-') || is ('_'))
    {
        stepDisplayScale (false);
        return true;
    }

    if (lower == '0')
    {
        // Cmd+0 returns the choice to scale 1.0, which is then fitted to the screen.
        setDisplayScale (1.0f);
        return true;
    }

    if (lower == 'g' && mods.isShiftDown())
    {
        debugGridVisible = ! debugGridVisible;
        repaint();
        return true;
    }

    return false;
}

void Editor::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    // Any drag that ends over the editor clears the routing highlights, whether or not it made a
    // route.
    clearRoutingDisplays (routingRegistry);
}

//==============================================================================
void Editor::timerCallback()
{
    header.refreshTempo();
    header.setOutputLevelDb (processor.getEngine().getOutputLevelDb());
    refreshModulationRings (routingRegistry, processor);

    // Ends the tutorial with success when the user made the route by hand. This applies only if
    // the route was absent when the tutorial began.
    if (tutorialId == "modulate-filter-cutoff" && ! tutorialRouteExisted
        && findRouteSlot (processor, 5, modDestinationIndexFor ("filterCutoff")) > 0)
    {
        showToast ("LFO 1 now modulates Filter Cutoff", wicker::widgets::Toast::Tone::success);
        endTutorial (false);
    }

    tellOnceSettingsAreNotSaved();

    // With no probe set, the footer is told that audio is running.
    footer.setAudioRunning (audioRunning ? audioRunning() : true);
    footer.setSampleRate (processor.getSampleRate());
    footer.setCpuLoad (processor.cpuLoadPercent.load());
    refreshPageStates();

    followHostPresetChanges();
}

void Editor::tellOnceSettingsAreNotSaved()
{
    // From the poll rather than where a write fails: a problem found while the editor is being
    // built shows over the window at the size its host gave it, and later failures, one per drag
    // step or keystroke, add nothing once it has been said. The browser stars favourites through
    // a settings object of its own, whose failures are the same news.
    if (settingsNoticeShown)
        return;

    // A problem from the settings file is reported ahead of one from the browser; only the first
    // non-empty one is shown.
    const juce::String problems[] = { settingsFile != nullptr ? settingsFile->getSaveProblem() : juce::String(),
                                      browseView != nullptr ? browseView->getSettingsSaveProblem() : juce::String() };

    for (const auto& problem : problems)
    {
        if (problem.isNotEmpty())
        {
            settingsNoticeShown = true;
            // Shown for 5000 ms, longer than the 1600 ms of `showToast`.
            toasts.show (*this, "Settings can't be saved: " + problem, wicker::widgets::Toast::Tone::warning, 5000);
            return;
        }
    }
}

void Editor::followHostPresetChanges()
{
    // A host picks programs and restores state without going through the editor, from any thread:
    // what the processor names as current is compared with what the header last showed.
    const auto dirty = processor.presetDirty.load();
    const auto name = processor.getPresetName();
    const auto source = processor.getPresetSource();
    const auto program = processor.getCurrentProgram();

    // Nothing changed since the last tick, so the header is left alone.
    if (dirty == lastPresetDirty && name == lastPresetName && source == lastPresetSource && program == lastProgram)
        return;

    const auto sourceMoved = source != lastPresetSource;
    const auto programMoved = program != lastProgram;
    lastPresetDirty = dirty;
    lastPresetName = name;
    lastPresetSource = source;
    lastProgram = program;

    // A factory source names the position outright; a program number stands in only when there is
    // no source, so that an unavailable entry the user stepped to keeps its place.
    if ((sourceMoved || programMoved) && source.startsWith ("factory:"))
        selectPresetIndexForResource (source.substring (8));
    else if (programMoved && source.isEmpty())
        selectPresetIndexForProgram (program);

    refreshPresetName();
}

// Counts only available entries against `program`. With entries [A available, B unavailable, C
// available], program 1 is C, and `presetIndex` becomes 3. A program past the end leaves the index
// unchanged.
void Editor::selectPresetIndexForProgram (int program)
{
    // The host's programs are the catalogue's available entries, in catalogue order.
    const auto entries = presetCatalogue.allEntries();

    for (size_t i = 0, available = 0; i < entries.size(); ++i)
    {
        if (! entries[i]->available)
            continue;

        if ((int) available++ == program)
        {
            presetIndex = (int) i + 1;
            return;
        }
    }
}

void Editor::refreshPageStates()
{
    auto& state = processor.getValueTreeState();

    // The sound page's indicator is always off.
    footer.setPageState (static_cast<int> (MainPage::sound), false);
    footer.setPageState (static_cast<int> (MainPage::matrix), countActiveRoutes (processor) > 0);

    bool pattern = false;
    // The pattern page lights when any of the 128 steps has a note of 0 or more.
    for (int step = 0; step < 128 && ! pattern; ++step)
        pattern = processor.getStepNote (step) >= 0;

    footer.setPageState (static_cast<int> (MainPage::pattern), pattern);

    bool effects = false;
    // A missing enable parameter reads 0.5, which is not above the threshold, so it counts as off.
    for (const auto* id : { "mbdEnable", "modFxEnable", "postEqEnable", "delayEnable", "reverbEnable", "crushEnable" })
        effects = effects || rawValueOrHalf (state, id) > 0.5f;

    footer.setPageState (static_cast<int> (MainPage::effects), effects);

    // Perform lights for performance mode, the preview loop or hold, or for any macro that is off
    // zero or has a destination name.
    bool perform = rawValueOrHalf (state, "performMode") > 0.5f || processor.isPreviewLoopOn() || processor.holdActive.load();

    for (int m = 0; m < numMacros && ! perform; ++m)
        perform = std::abs (processor.getMacroValue (m)) > 0.0001f || processor.getMacroDestination (m).isNotEmpty();

    footer.setPageState (static_cast<int> (MainPage::perform), perform);
}

void Editor::refreshPresetName()
{
    const auto entries = presetCatalogue.allEntries();
    // The total shown is never below 1, even with an empty catalogue.
    header.setPresetPosition (presetIndex, juce::jmax (1, presetCatalogue.totalEntryCount()));

    auto name = processor.getPresetName();

    // Without a processor name, the catalogue entry at `presetIndex` supplies one.
    if (name.isEmpty() && presetIndex >= 1 && presetIndex <= (int) entries.size())
        name = entries[(size_t) (presetIndex - 1)]->displayName;

    header.setPresetName (name, processor.presetDirty.load());
}

void Editor::selectPresetIndexForResource (const juce::String& resourceName)
{
    const auto entries = presetCatalogue.allEntries();

    // The first entry whose resource name matches wins; no match leaves `presetIndex` unchanged.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i]->xml == resourceName)
        {
            presetIndex = (int) i + 1;
            return;
        }
    }
}

void Editor::selectPresetByIndex (int index)
{
    const auto entries = presetCatalogue.allEntries();
    const auto count = (int) entries.size();

    if (count < 1)
        return;

    // No wrap-around: stepping past either end stays on the first or last preset.
    const auto c = juce::jlimit (1, count, index);
    const auto& entry = *entries[(size_t) (c - 1)];
    presetIndex = c;

    // An unavailable entry keeps its place in the header but clears the processor's name and
    // source.
    if (! entry.available)
    {
        processor.setPresetIdentity ({}, {});
        refreshPresetName();
        return;
    }

    if (auto document = presets::loadEmbeddedPreset (entry.xml))
        processor.applyPresetState (*document);

    // The source is written as "factory:" plus the resource name, which `followHostPresetChanges`
    // parses back.
    processor.setPresetIdentity (entry.displayName, "factory:" + entry.xml);
    refreshPresetName();
}

//==============================================================================
juce::PopupMenu Editor::buildSoundActionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem ("Browse presets", [this] { showOverlay (Overlay::browse); });
    menu.addItem ("Load init preset...", [this] { confirmLoadInitPreset(); });

    juce::PopupMenu randomise;
    randomise.addSectionHeader ("Undoable changes");

    for (const auto& [text, group] : { std::pair<const char*, const char*> { "Oscillators", "osc" }, { "Filter", "filter" },
                                       { "Drive", "drive" }, { "Movement", "movement" }, { "Full preset", "full" } })
    {
        // Copied into a named variable because a C++17 lambda cannot capture a structured binding.
        const juce::String groupName (group);
        randomise.addItem (text, [this, groupName]
        {
            if (actions.randomise (groupName))
                refreshPresetName();
        });
    }

    menu.addSubMenu ("Randomise", randomise);
    menu.addSeparator();
    menu.addItem ("Save preset", [this] { saveCurrentPreset (false); });
    menu.addItem ("Save preset as...", [this] { saveCurrentPreset (true); });
    menu.addItem ("Load preset from file...", [this] { loadPresetFromFile(); });
    menu.addSeparator();
    menu.addItem ("Reveal user preset folder", [this] { actions.revealUserPresetFolder(); });
    return menu;
}

juce::PopupMenu Editor::buildCompareMenu()
{
    juce::PopupMenu menu;
    menu.addItem ("Capture A", [this] { actions.captureSnapshot (true); });
    menu.addItem ("Capture B", [this] { actions.captureSnapshot (false); });
    // Disabled until that snapshot has been captured.
    menu.addItem ("Recall A", actions.hasSnapshot (true), false, [this]
    {
        if (actions.recallSnapshot (true))
            refreshPresetName();
    });
    menu.addItem ("Recall B", actions.hasSnapshot (false), false, [this]
    {
        if (actions.recallSnapshot (false))
            refreshPresetName();
    });

    juce::PopupMenu morph;
    const auto both = actions.hasBothSnapshots();

    for (const auto& [text, amount] : { std::pair<const char*, float> { "25%", 0.25f }, { "50%", 0.5f }, { "75%", 0.75f } })
    {
        // Copied for the same C++17 reason: structured bindings cannot be captured.
        const auto t = amount;
        // The morph items are disabled unless both A and B hold snapshots.
        morph.addItem (text, both, false, [this, t]
        {
            if (actions.morph (t))
                refreshPresetName();
        });
    }

    menu.addSubMenu ("Morph A to B", morph, true);
    return menu;
}

juce::PopupMenu Editor::buildGlobalMenu()
{
    juce::PopupMenu menu;
    menu.addItem ("Undo", actions.canUndo(), false, [this]
    {
        if (actions.undo())
            refreshPresetName();
    });
    menu.addItem ("Redo", actions.canRedo(), false, [this]
    {
        if (actions.redo())
            refreshPresetName();
    });
    menu.addSeparator();

    // The item is disabled when the matrix is already on screen with no overlay over it.
    const auto matrixShowing = activePage == MainPage::matrix && overlay == Overlay::none;
    menu.addItem (matrixShowing ? "Matrix open" : "Open matrix", ! matrixShowing, false, [this]
    {
        closeOverlays();
        setActivePage (MainPage::matrix);
    });
    menu.addItem ("Help", [this] { showOverlay (Overlay::help); });
    menu.addSeparator();
    menu.addItem (juce::String (juce::CharPointer_UTF8 ("Settings\xe2\x80\xa6")), [this] { showOverlay (Overlay::settings); });
    return menu;
}

// A menu window sits on the desktop, outside the editor, and takes the default look-and-feel
// unless the menu carries one.
void Editor::showSoundActionsMenu (juce::Component& anchor)
{
    auto menu = buildSoundActionsMenu();
    menu.setLookAndFeel (&lookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor));
}

void Editor::showCompareMenu (juce::Component& anchor)
{
    auto menu = buildCompareMenu();
    menu.setLookAndFeel (&lookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor));
}

void Editor::showGlobalMenu()
{
    auto menu = buildGlobalMenu();
    menu.setLookAndFeel (&lookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options());
}

void Editor::confirmLoadInitPreset()
{
    juce::Component::SafePointer<Editor> safe (this);
    // `safe` guards against the editor being closed while the box is open.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Load init preset?",
                                        "This replaces the current preset and starts a fresh undo history.",
                                        "Load Init", "Cancel", this,
                                        juce::ModalCallbackFunction::create ([safe] (int result)
                                        {
                                            // Result 1 is the first button, "Load Init"; Cancel
                                            // and dismissing the box do nothing.
                                            if (result == 1)
                                                if (auto* editor = safe.getComponent())
                                                    editor->loadInitPreset();
                                        }));
}

void Editor::loadInitPreset()
{
    processor.loadInitPreset();
    // Moves the header's position to the catalogue entry whose resource is the init preset.
    selectPresetIndexForResource ("init_clean.xml");
    refreshPresetName();
}

void Editor::saveCurrentPreset (bool saveAs)
{
    const auto folder = actions.userPresetFolder();
    if (! folder.isDirectory())
        folder.createDirectory();

    auto name = processor.getPresetName();
    // A preset with no name is saved as "untitled".
    if (name.isEmpty())
        name = "untitled";

    auto save = [this] (juce::String chosen)
    {
        // The header shows unsaved changes as a trailing asterisk; a name never carries one.
        chosen = chosen.trim().trimCharactersAtEnd ("* ").trim();

        if (chosen.isNotEmpty() && actions.saveUserPreset (chosen))
        {
            if (browseView != nullptr)
                browseView->refresh();

            refreshPresetName();
        }
    };

    // Save As asks for a name first; a plain Save writes at once under the current name.
    if (saveAs)
        showSavePresetDialog (name, save);
    else
        save (name);
}

void Editor::showSavePresetDialog (const juce::String& initialName, std::function<void (juce::String)> onSave)
{
    wicker::widgets::NamePromptDialog::Config config;
    config.title = "Save preset";
    config.message = "Name your preset";
    config.initialText = initialName;
    config.confirmLabel = "Save";
    config.cancelLabel = "Cancel";
    config.accessibleTitle = "Save preset dialog";
    wicker::widgets::NamePromptDialog::show (*this, config, std::move (onSave), {});
}

void Editor::loadPresetFromFile()
{
    const auto folder = actions.userPresetFolder();
    if (! folder.isDirectory())
        folder.createDirectory();

    // A cancelled chooser gives an empty file, which the load rejects.
    chooseFileToOpen (*this, "Load Lantern preset", folder, "*.xml", [] (Editor& editor, const juce::File& file)
    {
        // The callback receives the editor from `chooseFileToOpen`, which calls it only while the
        // editor exists.
        if (editor.actions.loadUserPreset (file))
            editor.refreshPresetName();
    });
}

void Editor::chooseThemeJson()
{
    const auto folder = themesFolder (customThemeTemplateJson());
    // An imported file goes through the same size-limited path as a dropped one.
    chooseFileToOpen (*this, "Import Lantern theme", folder, "*.json",
                      [] (Editor& editor, const juce::File& file) { editor.importDroppedTheme (file); });
}

void Editor::importDroppedTheme (const juce::File& file)
{
    // A file over the limit imports as empty text, which fails with the usual message.
    if (file.existsAsFile())
        importThemeJson (readTextFileWithin (file, maxThemeFileBytes, "theme file"));
}

void Editor::recordLoadedPreset (const juce::String& key)
{
    // An absolute path to an existing file is a user preset; any other key is taken as a factory
    // resource name.
    const auto file = juce::File::isAbsolutePath (key) ? juce::File (key) : juce::File();
    const auto isFile = file.existsAsFile();

    if (! isFile)
        selectPresetIndexForResource (key);

    juce::String name;

    if (isFile)
    {
        if (auto xml = parseBoundedXml (file))
            name = xml->getStringAttribute ("displayName", file.getFileNameWithoutExtension());
    }

    if (name.isEmpty() && ! isFile)
        if (const auto* entry = presetCatalogue.findByXml (key))
            name = entry->displayName;

    // The "user:" or "factory:" prefix is what `followHostPresetChanges` tests to decide how to
    // place the preset.
    processor.setPresetIdentity (name, (isFile ? "user:" : "factory:") + key);
    refreshPresetName();
}

//==============================================================================
void Editor::resized()
{
    // A size that stands for another scale than the one shown is shown at that scale as far as the
    // screen allows. Once the editor has been drawn such a size is the user's (the corner grip, a
    // host's zoom, the window resized) and becomes the choice, unless it is only the choice fitted
    // to a screen that cannot hold it, which keeps the choice for a larger screen. A size put on
    // the editor before it was ever drawn (a window manager placing the window on a display it has
    // just started on, a host laying out its window) is shown but not stored. One near the shown
    // size is a host's rounding and changes nothing.
    if (const auto scale = scaleForSize (getWidth(), getHeight());
        ! compat::approximatelyEqual (scale, snapDisplayScale (shownScale)))
    {
        const auto room = roomOnScreen();
        shownScale = fitDisplayScale (scale, room);

        // Before the first paint, `drawn` is false, so the size is shown but the choice is not
        // overwritten.
        if (drawn && ! compat::approximatelyEqual (shownScale, fitDisplayScale (displayScale, room)))
        {
            displayScale = snapDisplayScale (shownScale);
            saveDisplayScale();
        }

        pushScaleToSettingsPanel();
    }

    // A host that ignores the constrainer gets the shown scale's size back once the resize is over.
    const auto size = editorSizeAt (shownScale);
    // The posted message restores the exact size after the host's resize call has returned,
    // instead of resizing from inside it.
    if (getWidth() != size.x || getHeight() != size.y)
        (new ScaleRestoreMessage (*this, ScaleRestoreMessage::Target::shownScale))->post();

    root.setBounds (0, 0, designWidth, designHeight);
    root.setTransform (juce::AffineTransform::scale (shownScale));

    // The positions are in design coordinates inside `root`; its transform scales them to the
    // window.
    header.setBounds (24, 24, 1284, 82);
    footer.setBounds (24, 842, 1284, 60);

    if (workspaceHost != nullptr)
        workspaceHost->setBounds (24, 110, 1284, 688);

    // The browser covers exactly the workspace's area.
    if (browseView != nullptr)
        browseView->setBounds (24, 110, 1284, 688);

    settingsPanel.setBounds (888, 110, 420, 708);

    if (coachOverlay != nullptr)
        coachOverlay->setBounds (root.getLocalBounds());

    // Keeps the coach's callout and frame aligned with the new layout.
    refreshTutorialCoachBounds();
}

void Editor::paint (juce::Graphics& g)
{
    // Becomes true at the first paint while the editor is showing, and stays true; `resized()`
    // uses it.
    drawn = drawn || isShowing();
    g.fillAll (palette::bgGround);
}

void Editor::paintOverChildren (juce::Graphics& g)
{
    if (! debugGridVisible)
        return;

    // Fixed debugging colours, deliberately outside the themes.
    const auto area = juce::Rectangle<float> (24.0f, 162.0f, 1284.0f, 636.0f);
    const auto fill = juce::Colour::fromRGB (255, 213, 177).withAlpha (0.12f);
    const auto square = juce::Colour::fromRGB (245, 82, 181).withAlpha (0.36f);
    const auto cell = juce::Colour::fromRGB (124, 216, 255);
    const auto number = juce::Colour::fromRGB (242, 244, 232).withAlpha (0.72f);

    juce::Graphics::ScopedSaveState saved (g);
    // The editor itself is not transformed, only `root`, so the grid applies the shown scale
    // itself to line up with the design coordinates.
    g.addTransform (juce::AffineTransform::scale (shownScale));

    g.setColour (fill);
    g.fillRect (area);

    g.setFont (makeFont (textStyleSpec (TextStyle::label), typeface (0)));

    // Draws 6 rows and 12 columns at a 108-pixel pitch. Each 96-pixel cell holds four 44-pixel
    // squares at offsets 0 and 52, and the first row carries the column numbers 1 to 12.
    for (int r = 0; r < 6; ++r)
    {
        for (int c = 0; c < 12; ++c)
        {
            const auto x = 24.0f + 108.0f * (float) c;
            const auto y = 162.0f + 108.0f * (float) r;

            g.setColour (square);
            for (const auto offset : { juce::Point<float> (0, 0), { 52, 0 }, { 0, 52 }, { 52, 52 } })
                g.drawRect (x + offset.x, y + offset.y, 44.0f, 44.0f, 1.0f);

            g.setColour (cell.withAlpha (0.54f));
            g.drawRect (x, y, 96.0f, 96.0f, 2.0f);

            if (r == 0)
            {
                g.setColour (number);
                g.drawText (juce::String (c + 1), juce::Rectangle<float> (x, 162.0f, 96.0f, 22.0f), juce::Justification::centred, false);
            }
        }
    }

    g.setColour (cell.withAlpha (0.7f));
    g.drawRect (area, 2.0f);
}

//==============================================================================
void Editor::applyTheme()
{
    // Pushes the published colours into every component of the editor, then repaints.
    const auto finish = [this]
    {
        reapplyThemeColours();
        repaint();
    };

    // A built-in name wins; the stored custom JSON is consulted only when the name is "custom".
    if (applyBuiltInTheme (themeName, isDarkAppearance (appearanceMode)))
    {
        publishPalette();
        finish();
        return;
    }

    if (themeName == "custom" && settingsFile != nullptr)
    {
        const auto json = settingsFile->getValue ("themeJson");
        const auto parsed = wicker::theme::parseThemeJson (json);

        if (isWickerThemeDocument (parsed, json))
        {
            juce::String error;
            const auto loaded = loadWickerThemeJson (json, error);

            if (loaded.has_value() && loaded->message.isEmpty())
            {
                publishTheme (loaded->theme);
                finish();
                return;
            }
        }
        else if (parseTokenTheme (parsed, nullptr))
        {
            publishPalette();
            finish();
            return;
        }
    }

    // Any other outcome falls back to dark. `themeName` is reset here but not written to the
    // settings file.
    applyBuiltInTheme ("dark", isDarkAppearance (appearanceMode));
    themeName = "dark";
    publishPalette();
    finish();
}

void Editor::importThemeJson (const juce::String& jsonText)
{
    juce::String error;
    const auto parsed = wicker::theme::parseThemeJson (jsonText);

    if (isWickerThemeDocument (parsed, jsonText))
    {
        const auto loaded = loadWickerThemeJson (jsonText, error);

        // The error text is preferred, then the loader's message, then a generic line.
        if (! loaded.has_value() || loaded->message.isNotEmpty())
        {
            showThemeImportFailure (error.isNotEmpty()  ? error
                                    : loaded.has_value() ? loaded->message
                                                         : juce::String ("Theme JSON could not be parsed."));
            return;
        }

        if (error.isNotEmpty())
        {
            showThemeImportFailure (error);
            return;
        }

        publishTheme (loaded->theme);
    }
    else
    {
        if (! parseTokenTheme (parsed, &error))
        {
            showThemeImportFailure (error);
            return;
        }

        publishPalette();
    }

    // Saved as "custom" only after the theme was published without error, so a failed import
    // leaves the stored theme as it was.
    persistTheme ("custom", jsonText);
    reapplyThemeColours();
    repaint();
}

void Editor::persistTheme (const juce::String& name, const juce::String& json)
{
    themeName = name;

    // An empty JSON string leaves the stored custom theme untouched.
    if (json.isNotEmpty())
        storeSetting ("themeJson", json);

    storeSetting ("themeName", name);

    settingsPanel.setThemeName (name);
}

void Editor::reapplyThemeColours()
{
    applyThemeToTree (*this);
}

void Editor::darkModeSettingChanged()
{
    // The system's dark-mode setting matters only in auto mode; an explicit light or dark choice
    // ignores it.
    if (appearanceMode != "light" && appearanceMode != "dark")
        applyTheme();
}
} // namespace lantern::ui

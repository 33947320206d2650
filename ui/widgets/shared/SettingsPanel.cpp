/*
 * Builds the settings side panel: a fixed top with title, subtitle and close button above a
 * viewport that scrolls a Body holding the display, appearance, presets and about sections. Each
 * control reports through an optional std::function callback. Scale tabs, mode tabs and the theme
 * box are set only by the owner, via setDisplayScale, setLargestDisplayScale, setAppearanceMode,
 * setTooltipsShown and setThemeName, all without notifications. Body hands its paint and resize to
 * the panel, where resizedBody lays rows downwards with shared take and gap helpers and records
 * separator positions for paintBody to draw. JSON files dropped on the panel go to
 * onThemeFileDropped.
 */
#include "ui/widgets/shared/SettingsPanel.h"

#include "compat/JuceCompat.h"

#include "ui/IconSet.h"
#include "ui/ThemedLabel.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "wicker/theme/Theme.h"

namespace lantern::ui
{
namespace
{
// Settings captions sit at the top of their row rather than centred, unlike the shared themed
// label, so the rows line up with the tabs below them.
void styleSettingsLabel (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    styleThemedLabel (label, text, font, colour, juce::Justification::topLeft);
}
} // namespace
} // namespace lantern::ui

namespace lantern::ui::widgets
{
namespace
{
// Separate radio group ids keep the three tab sets from switching each other off.
constexpr int scaleRadioGroup = 7331;
constexpr int tooltipsRadioGroup = 7332;
constexpr int modeRadioGroup = 7333;

constexpr int displayContentHeight = 148;
// 192 is label 22 + tabs 44 + gap 8 + label 22 + box 44 + gap 8 + buttons 44.
constexpr int appearanceContentHeight = 192;
// 66 is label 22 + button 44.
constexpr int presetsContentHeight = 66;

#ifdef JucePlugin_VersionString
// The plugin build's version string when the macro is defined, the literal otherwise; it is shown
// in the about row.
constexpr const char* productVersion = JucePlugin_VersionString;
#else
constexpr const char* productVersion = "0.6.0";
#endif

// "75% editor scale" ... "150% editor scale".
juce::String scaleTabText (float scale)
{
    return juce::String (juce::roundToInt (scale * 100.0f)) + "% editor scale";
}

juce::Font captionFont()
{
    return fontForStyle (TextStyle::bodySmall);
}

// Takes up to height px off the top of area; the rest of area stays.
juce::Rectangle<int> takeSettingsTop (juce::Rectangle<int>& area, int height)
{
    // A negative height counts as 0, and an empty area gives an empty rectangle.
    return area.removeFromTop (juce::jmin (juce::jmax (0, height), area.getHeight()));
}

// A gap is only left where more space than the gap remains, so a squeezed panel keeps its rows
// flush rather than pushing them out of sight.
void skipGap (juce::Rectangle<int>& area, int gap)
{
    if (area.getHeight() > gap)
        area.removeFromTop (gap);
}

// Lays components side by side in row: every one but the last gets its width (or what is left),
// the last takes the rest; the gaps shrink when space runs out.
void layoutRow (juce::Rectangle<int> row, std::initializer_list<std::pair<juce::Component*, int>> items, int gap)
{
    // The index is incremented before the comparison, so the last item is known by its position.
    // With a row 200 wide, widths 50, 50, 0 and gap 4, the items get x 0–50, 54–104 and 108–200;
    // the last item's own width is ignored.
    size_t index = 0;

    for (const auto& [component, width] : items)
    {
        const auto isLast = ++index == items.size();
        component->setBounds (isLast ? row : row.removeFromLeft (juce::jmin (juce::jmax (0, width), row.getWidth())));

        if (! isLast)
            row.removeFromLeft (juce::jmin (gap, row.getWidth()));
    }
}

void prepareCommandButton (wicker::widgets::CommandButton& button, const juce::String& title,
                           const juce::String& tooltip, const juce::String& helpText)
{
    // All three file buttons share the folder icon, keyboard focus and the pointing cursor.
    button.setIcon (iconDrawable (IconId::folderOpen, 16), 16);
    button.setTitle (title);
    button.setTooltip (tooltip);
    button.setHelpText (helpText);
    button.setWantsKeyboardFocus (true);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
} // namespace

// Body is only the viewport's content; drawing and layout live in the panel so all the state stays
// in one place.
void SettingsPanel::Body::paint (juce::Graphics& g)
{
    panel.paintBody (g);
}

void SettingsPanel::Body::resized()
{
    panel.resizedBody (getLocalBounds());
}

SettingsPanel::SettingsPanel()
    : body (std::make_unique<Body> (*this)),
      closeButton ("Close settings", iconDrawable (IconId::close, 16)),
      scaleTabs { { wicker::widgets::Tab ("75%"), wicker::widgets::Tab ("100%"), wicker::widgets::Tab ("125%"),
                    wicker::widgets::Tab ("150%") } },
      tooltipsOnTab ("ON"),
      tooltipsOffTab ("OFF"),
      modeTabs { { wicker::widgets::Tab ("AUTO"), wicker::widgets::Tab ("LIGHT"), wicker::widgets::Tab ("DARK") } },
      importThemeButton ("Import JSON", 0),
      themesFolderButton ("Themes folder", 0),
      presetFolderButton ("Open preset folder", 0)
{
    titleHeader.setTitle ("SETTINGS");
    addAndMakeVisible (titleHeader);
    styleSettingsLabel (subtitleLabel, "Editor preferences and local files.", captionFont(), palette::textTertiary);
    addAndMakeVisible (subtitleLabel);

    closeButton.setTitle ("Close settings");
    closeButton.setTooltip ("Close settings");
    closeButton.setHelpText ("Close the settings panel.");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    // The viewport is told not to own body, which the unique_ptr member deletes.
    viewport.setViewedComponent (body.get(), false);
    // A vertical bar only. It is never auto-hidden, and resized narrows the body by its thickness
    // whenever the content scrolls, so nothing sits under the bar.
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    // One scroll step is a 22 px caption row.
    viewport.setSingleStepSizes (0, 22);
    viewport.getVerticalScrollBar().setAutoHide (false);
    // The viewport stays out of the focus order; the panel itself takes focus.
    viewport.setWantsKeyboardFocus (false);
    setWantsKeyboardFocus (true);
    addAndMakeVisible (viewport);

    displayHeader.setTitle ("DISPLAY");
    body->addAndMakeVisible (displayHeader);
    styleSettingsLabel (scaleLabel, "Scale", captionFont(), palette::textSecondary);
    body->addAndMakeVisible (scaleLabel);
    styleSettingsLabel (tooltipsLabel, "Tooltips", captionFont(), palette::textSecondary);
    body->addAndMakeVisible (tooltipsLabel);

    for (size_t i = 0; i < scaleTabs.size(); ++i)
    {
        auto& tab = scaleTabs[i];
        // Tab i stands for scaleTable[i]; the scale is captured by value so each tab reports its
        // own value.
        const auto scale = scaleTable[i];
        const auto text = scaleTabText (scale);
        tab.setRadioGroupId (scaleRadioGroup);
        // The tab only lights once the editor has applied the scale and pushed it back.
        tab.setClickingTogglesState (false);
        tab.setTitle (text);
        tab.setTooltip (text);
        tab.onClick = [this, scale]
        {
            if (onDisplayScaleChanged)
                onDisplayScaleChanged (scale);
        };
        body->addAndMakeVisible (tab);
    }

    // Unlike scale and mode, the tooltip tabs toggle themselves on click, so the pair flips at
    // once, and each reports a fixed shown value.
    const auto prepareTooltipTab = [this] (wicker::widgets::Tab& tab, const juce::String& text, bool shown)
    {
        tab.setRadioGroupId (tooltipsRadioGroup);
        tab.setClickingTogglesState (true);
        tab.setTitle (text);
        tab.setTooltip (text);
        tab.onClick = [this, shown]
        {
            if (onTooltipsChanged)
                onTooltipsChanged (shown);
        };
        body->addAndMakeVisible (tab);
    };

    prepareTooltipTab (tooltipsOnTab, "Show tooltips", true);
    prepareTooltipTab (tooltipsOffTab, "Hide tooltips", false);

    appearanceHeader.setTitle ("APPEARANCE");
    body->addAndMakeVisible (appearanceHeader);
    styleSettingsLabel (modeLabel, "Mode", captionFont(), palette::textSecondary);
    body->addAndMakeVisible (modeLabel);

    for (size_t i = 0; i < modeTabs.size(); ++i)
    {
        auto& tab = modeTabs[i];
        // The mode table entry serves as both the accessible text and the value passed to
        // onAppearanceChanged.
        const juce::String mode (modeTable[i]);
        tab.setRadioGroupId (modeRadioGroup);
        tab.setClickingTogglesState (false);
        tab.setTitle (mode + " appearance mode");
        tab.setTooltip (mode + " appearance mode");
        tab.onClick = [this, mode]
        {
            if (onAppearanceChanged)
                onAppearanceChanged (mode);
        };
        body->addAndMakeVisible (tab);
    }

    styleSettingsLabel (themeLabel, "Theme", captionFont(), palette::textSecondary);
    body->addAndMakeVisible (themeLabel);

    const auto& themes = builtInThemes();

    // Item ids are index + 1, since a combo box id of 0 means nothing is selected.
    for (size_t i = 0; i < themes.size(); ++i)
        themeBox.addItem (themes[i].displayName, (int) i + 1);

    themeBox.setTitle ("Theme");
    themeBox.setTextWhenNothingSelected ("Theme");
    themeBox.setTooltip ("Editor colour theme");
    themeBox.onChange = [this]
    {
        if (! onThemeChanged)
            return;

        const auto id = themeBox.getSelectedId();
        const auto& table = builtInThemes();
        // An id outside 1..size, such as 0 with nothing selected, sends an empty string rather
        // than indexing the table.
        onThemeChanged (id >= 1 && id <= (int) table.size() ? juce::String (table[(size_t) id - 1].id) : juce::String());
    };
    body->addAndMakeVisible (themeBox);

    prepareCommandButton (importThemeButton, "Import theme JSON", "Import a theme JSON file",
                          "Choose a JSON file to import as a custom theme.");
    importThemeButton.onClick = [this]
    {
        if (onImportTheme)
            onImportTheme();
    };
    body->addAndMakeVisible (importThemeButton);

    prepareCommandButton (themesFolderButton, "Open themes folder", "Open themes folder",
                          "Open the folder used for custom theme files.");
    themesFolderButton.onClick = [this]
    {
        if (onOpenThemesFolder)
            onOpenThemesFolder();
    };
    body->addAndMakeVisible (themesFolderButton);

    presetsHeader.setTitle ("PRESETS");
    body->addAndMakeVisible (presetsHeader);
    styleSettingsLabel (userPresetsLabel, "User presets", captionFont(), palette::textSecondary);
    body->addAndMakeVisible (userPresetsLabel);

    prepareCommandButton (presetFolderButton, "Open user preset folder", "Open user preset folder",
                          "Open the folder used for user presets.");
    presetFolderButton.onClick = [this]
    {
        if (onOpenPresetFolder)
            onOpenPresetFolder();
    };
    body->addAndMakeVisible (presetFolderButton);

    aboutHeader.setTitle ("ABOUT");
    body->addAndMakeVisible (aboutHeader);
    styleSettingsLabel (versionLabel, juce::String ("Lantern ") + productVersion, captionFont(), palette::textTertiary);
    body->addAndMakeVisible (versionLabel);
    styleSettingsLabel (frameworkLabel, juce::SystemStats::getJUCEVersion(), captionFont(), palette::textTertiary);
    body->addAndMakeVisible (frameworkLabel);

    // The headers only name their sections: with no action to take and no outline to draw, a Tab
    // stop on one would seem to lose the focus.
    for (auto* header : { &titleHeader, &displayHeader, &appearanceHeader, &presetsHeader, &aboutHeader })
        header->setWantsKeyboardFocus (false);

    // paint fills the whole bounds with the card surface, so the panel can be marked opaque.
    setOpaque (true);
}

SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::setDisplayScale (float scale)
{
    for (size_t i = 0; i < scaleTabs.size(); ++i)
        scaleTabs[i].setToggleState (compat::approximatelyEqual (scale, scaleTable[i]), juce::dontSendNotification);
}

void SettingsPanel::setLargestDisplayScale (float scale)
{
    for (size_t i = 0; i < scaleTabs.size(); ++i)
    {
        // A disabled tab still shows its tooltip, which says why it cannot be chosen.
        const auto fits = scaleTable[i] <= scale + 0.001f;
        scaleTabs[i].setEnabled (fits);
        scaleTabs[i].setTooltip (fits ? scaleTabText (scaleTable[i]) : scaleTabText (scaleTable[i]) + ": too large for this screen");
    }
}

void SettingsPanel::setTooltipsShown (bool shown)
{
    tooltipsOnTab.setToggleState (shown, juce::dontSendNotification);
    tooltipsOffTab.setToggleState (! shown, juce::dontSendNotification);
}

void SettingsPanel::setAppearanceMode (const juce::String& mode)
{
    size_t selected = 0;

    // An unknown mode leaves tab 0 selected; the match is exact.
    for (size_t i = 0; i < modeTable.size(); ++i)
        if (mode == modeTable[i])
            selected = i;

    for (size_t i = 0; i < modeTabs.size(); ++i)
        modeTabs[i].setToggleState (i == selected, juce::dontSendNotification);
}

void SettingsPanel::setThemeName (const juce::String& id)
{
    const auto& themes = builtInThemes();
    int itemId = 0;

    // An unmatched id leaves itemId 0, which clears the selection.
    for (size_t i = 0; i < themes.size(); ++i)
        if (id == themes[i].id)
            itemId = (int) i + 1;

    themeBox.setSelectedId (itemId, juce::dontSendNotification);

    // For "custom" the box shows "Custom" with no item selected, since no built-in entry has that
    // id.
    if (id == "custom")
        themeBox.setText ("Custom", juce::dontSendNotification);
}

void SettingsPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    wicker::theme::paintSurfaceRole (g, bounds.toFloat(), wicker::theme::SurfaceRole::surfaceCard);

    // A 1 px hairline down each side edge, the left one at 80% alpha.
    g.setColour (palette::borderHair.withMultipliedAlpha (0.8f));
    g.fillRect (0, 0, 1, bounds.getHeight());
    g.setColour (palette::borderHair);
    g.fillRect (bounds.getWidth() - 1, 0, 1, bounds.getHeight());
}

void SettingsPanel::resized()
{
    // A 16 px margin, with width and height clamped at 0 for a panel smaller than the margins.
    const auto w = juce::jmax (0, getWidth() - 32);
    const auto h = juce::jmax (0, getHeight() - 32);
    juce::Rectangle<int> area (16, 16, w, h);

    auto top = takeSettingsTop (area, 44);
    // The close button is 44 px wide, or the full width when narrower, at the right end of the 44
    // px top row.
    closeButton.setBounds (top.removeFromRight (juce::jmin (44, w)));
    titleHeader.setBounds (top);

    const auto subtitle = takeSettingsTop (area, 22);
    // A squeezed panel can leave the subtitle a zero-height strip; it is then given a plain empty
    // rectangle.
    subtitleLabel.setBounds (subtitle.isEmpty() ? juce::Rectangle<int>() : subtitle);
    skipGap (area, 16);

    viewport.setBounds (area);

    // The body is never shorter than minimumBodyHeight; when the viewport is shorter than that it
    // scrolls, and the body loses the bar's width. Its width is at least 1.
    const auto scrolls = area.getHeight() < minimumBodyHeight;
    body->setBounds (0, 0, juce::jmax (1, area.getWidth() - (scrolls ? scrollBarThickness : 0)),
                     juce::jmax (area.getHeight(), minimumBodyHeight));
}

void SettingsPanel::resizedBody (juce::Rectangle<int> bounds)
{
    auto area = juce::Rectangle<int> (bounds.getX() + 16, bounds.getY() + 16,
                                      juce::jmax (0, bounds.getWidth() - 32), juce::jmax (0, bounds.getHeight() - 32));
    // The separator list is rebuilt on each layout and holds at most maxSeparators entries;
    // further ones are dropped.
    numSeparators = 0;

    const auto addSeparator = [this] (int y)
    {
        if (numSeparators < maxSeparators)
            separatorTops[(size_t) numSeparators++] = y;
    };

    const auto section = [&] (wicker::widgets::SectionHeader& header, int contentHeight)
    {
        // The separator sits 8 px above the header and is recorded even when no room is left. The
        // first one falls at y 8, between the body's 16 px margin and its first header.
        addSeparator (area.getY() - 8);

        // With no room left the header and its content block get empty rectangles, so the
        // section's controls collapse rather than overlap.
        if (area.isEmpty())
        {
            header.setBounds ({});
            return juce::Rectangle<int>();
        }

        header.setBounds (takeSettingsTop (area, 22));
        skipGap (area, 8);
        const auto block = takeSettingsTop (area, contentHeight);
        skipGap (area, 16);
        return block;
    };

    {
        auto block = section (displayHeader, displayContentHeight);
        const auto width = block.getWidth();

        scaleLabel.setBounds (takeSettingsTop (block, 22));
        // Three 4 px gaps take 12 px. At width 302 each tab gets 72 and the last takes the
        // remaining 74, so any rounding remainder goes to the last tab.
        const auto tabWidth = (width - 12) / 4;
        layoutRow (takeSettingsTop (block, 44),
                   { { &scaleTabs[0], tabWidth }, { &scaleTabs[1], tabWidth }, { &scaleTabs[2], tabWidth }, { &scaleTabs[3], 0 } },
                   4);
        skipGap (block, 8);
        tooltipsLabel.setBounds (takeSettingsTop (block, 22));

        auto row = takeSettingsTop (block, 44);
        // On gets half of the width left after a 4 px gap. The gap is only removed when at least 5
        // px remain, so Off keeps at least 1 px.
        tooltipsOnTab.setBounds (row.removeFromLeft (juce::jmin (juce::jmax (0, width - 4) / 2, row.getWidth())));

        if (row.getWidth() >= 5)
            row.removeFromLeft (4);

        tooltipsOffTab.setBounds (row);
    }

    {
        auto block = section (appearanceHeader, appearanceContentHeight);
        const auto width = block.getWidth();

        modeLabel.setBounds (takeSettingsTop (block, 22));
        // Two 4 px gaps take 8 px, and the last mode tab takes any remainder.
        const auto tabWidth = (width - 8) / 3;
        layoutRow (takeSettingsTop (block, 44), { { &modeTabs[0], tabWidth }, { &modeTabs[1], tabWidth }, { &modeTabs[2], 0 } }, 4);
        skipGap (block, 8);
        themeLabel.setBounds (takeSettingsTop (block, 22));
        themeBox.setBounds (takeSettingsTop (block, 44));
        skipGap (block, 8);

        auto row = takeSettingsTop (block, 44);
        // Import takes two thirds of the width after the gap and the folder button the rest; the
        // gap is only taken when more than 4 px remain.
        importThemeButton.setBounds (row.removeFromLeft (juce::jmin (2 * juce::jmax (0, width - 4) / 3, row.getWidth())));

        if (row.getWidth() > 4)
            row.removeFromLeft (4);

        themesFolderButton.setBounds (row);
    }

    {
        auto block = section (presetsHeader, presetsContentHeight);
        userPresetsLabel.setBounds (takeSettingsTop (block, 22));
        presetFolderButton.setBounds (takeSettingsTop (block, 44));
    }

    // The about section is laid out inline rather than through section because its rows sit
    // directly in area, not in a fixed-height block.
    addSeparator (area.getY() - 8);

    if (area.isEmpty())
    {
        aboutHeader.setBounds ({});
        versionLabel.setBounds ({});
        frameworkLabel.setBounds ({});
        return;
    }

    aboutHeader.setBounds (takeSettingsTop (area, 22));
    skipGap (area, 8);

    auto row = takeSettingsTop (area, 22);
    // The version and framework labels split the row in half around an 8 px gap, and the framework
    // label takes any odd pixel.
    versionLabel.setBounds (row.removeFromLeft (juce::jmin (juce::jmax (0, row.getWidth() - 8) / 2, row.getWidth())));
    row.removeFromLeft (juce::jmin (8, row.getWidth()));
    frameworkLabel.setBounds (row);
}

void SettingsPanel::paintBody (juce::Graphics& g)
{
    g.setColour (palette::borderHair.withMultipliedAlpha (0.55f));
    // Separators span the body width less the 16 px margins on both sides, at 55% hairline alpha;
    // only the first numSeparators entries are current.
    const auto width = juce::jmax (0, body->getWidth() - 32);

    for (int i = 0; i < numSeparators; ++i)
        g.fillRect (16, separatorTops[(size_t) i], width, 1);
}

namespace
{
// A folder that happens to end in ".json" is no theme; taking it would swallow the drop and hide
// a real theme file later in the list, since the editor ignores anything that is not a file.
bool isThemeFile (const juce::String& path)
{
    const juce::File file (path);
    return file.hasFileExtension (".json") && ! file.isDirectory();
}
} // namespace

bool SettingsPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The drag is accepted if any path in it is a theme file.
    for (const auto& path : files)
        if (isThemeFile (path))
            return true;

    return false;
}

// Hovering shows nothing: the whole panel is the drop target and the editor reports the outcome.
void SettingsPanel::fileDragEnter (const juce::StringArray&, int, int) {}
void SettingsPanel::fileDragMove (const juce::StringArray&, int, int) {}
void SettingsPanel::fileDragExit (const juce::StringArray&) {}

void SettingsPanel::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first theme file in the drop is reported; the method returns after it whether or
    // not a handler is set.
    for (const auto& path : files)
    {
        if (isThemeFile (path))
        {
            if (onThemeFileDropped)
                onThemeFileDropped (juce::File (path));

            return;
        }
    }
}
} // namespace lantern::ui::widgets

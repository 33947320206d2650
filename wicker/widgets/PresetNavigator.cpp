/*
 * Lays out a preset bar as a previous arrow, a name area, a next arrow and a browse button, and
 * passes button clicks to the owner's callbacks without changing any state itself. The two nested
 * button types paint through the shared surface painter, using a state built from the hover,
 * press, focus-outline and enabled flags. A left click in the name area creates a TextEditor over
 * exactly that area. Return or focus loss commits, Escape cancels, and both end in
 * removeNameEditor. While the editor exists, paint draws nothing, so the idle name never shows
 * beneath it.
 */
#include "wicker/widgets/PresetNavigator.h"

#include "ui/theme/SurfacePainter.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/KeyboardNavigation.h"
#include "wicker/widgets/TextEditorStyle.h"

namespace wicker::widgets
{
namespace
{
using theme::ColourRole;
using typography::TextStyle;

juce::Colour navigatorRole (ColourRole r)
{
    return theme::current().colour (r);
}

// Converts JUCE's button paint flags into the surface painter's state; the focus flag follows the
// keyboard-focus-outline rule, not plain focus.
lantern::ui::SurfaceState navigatorSurfaceState (const juce::Button& b, bool highlighted, bool down, lantern::ui::SurfaceVariant variant)
{
    lantern::ui::SurfaceState state;
    state.hovered = highlighted;
    state.pressed = down;
    state.focused = showsFocusOutline (b);
    state.enabled = b.isEnabled();
    state.variant = (int) variant;
    return state;
}
} // namespace

PresetNavigator::ArrowButton::ArrowButton (bool isNext)
    : juce::Button (isNext ? "next" : "prev"), next (isNext)
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (next ? "Next preset" : "Previous preset");
    setTooltip (next ? "Load the next preset in this category." : "Load the previous preset in this category.");
}

void PresetNavigator::ArrowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    lantern::ui::paintSurface (g, bounds, navigatorSurfaceState (*this, highlighted, down, lantern::ui::SurfaceVariant::iconCommand));

    const auto colour = ! isEnabled() ? navigatorRole (ColourRole::textDisabled)
                      : highlighted   ? navigatorRole (ColourRole::textPrimary)
                                      : navigatorRole (ColourRole::textMuted);

    // The chevron fills an 18 by 22 px box centred in the button; the middle point at top + 11 is
    // on the vertical centre line.
    const auto left = bounds.getX() + (bounds.getWidth() - 18.0f) / 2.0f;
    const auto right = left + 18.0f;
    const auto top = bounds.getY() + (bounds.getHeight() - 22.0f) / 2.0f;

    juce::Path chevron;

    // The next chevron points right and the previous one points left, using the same box.
    if (next)
    {
        chevron.startNewSubPath (left, top);
        chevron.lineTo (right, top + 11.0f);
        chevron.lineTo (left, top + 22.0f);
    }
    else
    {
        chevron.startNewSubPath (right, top);
        chevron.lineTo (left, top + 11.0f);
        chevron.lineTo (right, top + 22.0f);
    }

    g.setColour (colour);
    g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

PresetNavigator::BrowseButton::BrowseButton()
    : juce::Button ("BROWSE")
{
    setButtonText ("BROWSE");
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Browse presets");
    setTooltip ("Open the preset browser.");
}

void PresetNavigator::BrowseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds();
    lantern::ui::paintSurface (g, area.toFloat(), navigatorSurfaceState (*this, highlighted, down, lantern::ui::SurfaceVariant::command));

    const auto enabled = isEnabled();
    const auto colour = navigatorRole (enabled ? ColourRole::textPrimary : ColourRole::textDisabled);

    // The text is centred in the room left of the small chevron.
    const auto inner = juce::jmax (0, area.getWidth() - 8);
    typography::drawText (g, TextStyle::valueSmall, getButtonText(),
                          { area.getX() + 4, area.getY(), inner - juce::jmin (inner, 9), juce::jmax (0, area.getHeight()) },
                          colour, juce::Justification::centred);

    // The chevron tip is 9 px from the right edge and spans 8 px vertically about the centre.
    const auto cx = (float) (area.getX() + area.getWidth() - 9);
    const auto cy = (float) area.getY() + (float) area.getHeight() / 2.0f;

    juce::Path chevron;
    chevron.startNewSubPath (cx - 2.5f, cy - 4.0f);
    chevron.lineTo (cx + 1.5f, cy);
    chevron.lineTo (cx - 2.5f, cy + 4.0f);

    g.setColour (colour.withAlpha (enabled ? 0.74f : 0.32f));
    g.strokePath (chevron, juce::PathStrokeType (1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

std::unique_ptr<PresetNavigator::ArrowButton> PresetNavigator::makeArrowButton (bool next)
{
    return std::make_unique<ArrowButton> (next);
}

PresetNavigator::PresetNavigator()
    : previousButton (makeArrowButton (false)),
      nextButton (makeArrowButton (true)),
      browseButton (std::make_unique<BrowseButton>())
{
    // The callbacks are checked on each click, so the owner may set or clear them at any time.
    previousButton->onClick = [this] { if (onPrevious) onPrevious(); };
    nextButton->onClick = [this] { if (onNext) onNext(); };
    browseButton->onClick = [this] { if (onBrowse) onBrowse(); };

    addAndMakeVisible (*previousButton);
    addAndMakeVisible (*nextButton);
    addAndMakeVisible (*browseButton);

    // The navigator takes no focus itself; its buttons and the name editor do.
    setWantsKeyboardFocus (false);
    setTooltip ("Click name to rename - right-click for preset actions");
    setSize (defaultWidth, defaultHeight);
}

PresetNavigator::~PresetNavigator()
{
    // A focus-lost callback raised while the editor goes must find no editor.
    auto editor = std::move (nameEditor);
}

void PresetNavigator::setPresetName (juce::String name)
{
    presetName = std::move (name);
    repaint();
}

void PresetNavigator::setModified (bool isModified)
{
    if (modified == isModified)
        return;

    modified = isModified;
    repaint();
}

juce::String PresetNavigator::displayedName() const
{
    // An empty name gets no marker, so the bar never shows a lone " *".
    return modified && presetName.isNotEmpty() ? presetName + " *" : presetName;
}

void PresetNavigator::setPosition (int index, int count)
{
    positionIndex = juce::jmax (1, index);
    positionCount = juce::jmax (1, count);
    repaint();
}

void PresetNavigator::setPresetActionsHandler (std::function<void (juce::Component&)> handler)
{
    presetActionsHandler = std::move (handler);
}

juce::String PresetNavigator::positionText() const
{
    // Two digits with zero padding: 3 of 12 gives "03 / 12". Larger numbers simply get wider.
    return juce::String::formatted ("%02d / %02d", positionIndex, positionCount);
}

juce::Rectangle<int> PresetNavigator::nameArea() const
{
    auto r = getLocalBounds();
    // 52 is the 44 px previous arrow plus its 8 px gap; 156 on the right is the 96 + 8 + 44 + 8
    // that resized takes. At width 420 the area spans x 52..264. Each cut is capped at the
    // remaining width.
    r.removeFromLeft (juce::jmin (52, r.getWidth()));
    r.removeFromRight (juce::jmin (156, r.getWidth()));
    return r;
}

void PresetNavigator::mouseMove (const juce::MouseEvent& e)
{
    const auto over = nameArea().contains (e.getPosition());

    if (over != nameHovered)
    {
        nameHovered = over;
        // Only the name area is repainted, since nothing else shows hover here.
        repaint (nameArea());
    }
}

void PresetNavigator::mouseExit (const juce::MouseEvent&)
{
    if (nameHovered)
    {
        nameHovered = false;
        repaint (nameArea());
    }
}

void PresetNavigator::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on the buttons go to the child buttons, so only clicks in the name area matter here.
    if (! nameArea().contains (e.getPosition()))
        return;

    // A right-click never starts a rename; with no handler set it does nothing.
    if (e.mods.isRightButtonDown())
    {
        if (presetActionsHandler)
            presetActionsHandler (*this);

        return;
    }

    beginPresetNameEdit();
}

void PresetNavigator::paint (juce::Graphics& g)
{
    // The editor covers the name area while renaming, so drawing the name would only show through
    // beneath it.
    if (nameEditor != nullptr)
        return;

    const auto a = nameArea();
    const auto position = positionText();

    const auto tw = (int) std::ceil (typography::glyphBoundsWidth (typography::font (TextStyle::label), position));
    const auto iw = juce::jmax (0, a.getWidth() - 16);
    const auto cw = juce::jmin (tw + 8, iw);
    // The name gets what is left after the position text and an 8 px gap. With an area 212 px wide
    // and position text measuring 40 px: iw 196, cw 48, and the name gets 140 px.
    const auto nameWidth = iw - cw - juce::jmin (8, iw - cw);

    lantern::ui::SurfaceState state;
    state.hovered = nameHovered;
    state.enabled = true;
    state.variant = (int) lantern::ui::SurfaceVariant::textInput;
    lantern::ui::paintSurface (g, a.toFloat(), state);

    typography::drawText (g, TextStyle::labelStrong, displayedName(), { a.getX() + 8, a.getY(), nameWidth, a.getHeight() },
                          navigatorRole (ColourRole::textPrimary), juce::Justification::centredLeft);
    typography::drawText (g, TextStyle::label, position, { a.getX() + 8 + iw - cw, a.getY(), cw, a.getHeight() },
                          navigatorRole (ColourRole::textMuted), juce::Justification::centredLeft);
}

void PresetNavigator::resized()
{
    auto r = getLocalBounds();

    // Each strip is capped at the remaining width, so narrow bounds shrink the parts in turn
    // instead of giving negative sizes. What is left becomes the editor's area, the same rectangle
    // nameArea returns.
    previousButton->setBounds (r.removeFromLeft (juce::jmin (44, r.getWidth())));
    r.removeFromLeft (juce::jmin (8, r.getWidth()));
    browseButton->setBounds (r.removeFromRight (juce::jmin (96, r.getWidth())));
    r.removeFromRight (juce::jmin (8, r.getWidth()));
    nextButton->setBounds (r.removeFromRight (juce::jmin (44, r.getWidth())));
    r.removeFromRight (juce::jmin (8, r.getWidth()));

    if (nameEditor != nullptr)
        nameEditor->setBounds (r);
}

void PresetNavigator::beginPresetNameEdit()
{
    // A second click while editing leaves the open editor as it is.
    if (nameEditor != nullptr)
        return;

    nameEditor = std::make_unique<juce::TextEditor>();
    auto& editor = *nameEditor;
    // Starts from the bare name; the modified marker lives only in displayedName.
    editor.setText (presetName, true);
    styleTextEditor (editor, 1);
    editor.applyFontToAllText (typography::font (TextStyle::labelStrong));
    // The field's own 8 px border already puts the text where the idle name is drawn; an indent
    // on top would make the name jump right when renaming starts.
    editor.setIndents (0, 0);

    // JUCE delivers these from the editor's command-message handler after its own work, so the
    // editor may be deleted inside them.
    editor.onReturnKey = [this] { commitPresetNameEdit(); };
    editor.onEscapeKey = [this] { cancelPresetNameEdit(); };
    editor.onFocusLost = [this] { commitPresetNameEdit(); };

    addAndMakeVisible (editor);
    // Gives the new editor its bounds over the name area before it is shown focused.
    resized();
    // The whole name starts selected, so typing replaces it.
    editor.selectAll();

    // Keyboard focus can only go to a component that is on screen.
    if (editor.isShowing())
        editor.grabKeyboardFocus();

    repaint();
}

void PresetNavigator::commitPresetNameEdit()
{
    if (nameEditor == nullptr)
        return;

    // A trailing asterisk would read as the unsaved marker once the name is shown, so it never
    // becomes part of a name.
    const auto name = nameEditor->getText().trim().trimCharactersAtEnd ("* ").trim();

    // An empty result keeps the old name and sends no onRename, but still closes the editor.
    if (name.isNotEmpty())
    {
        // Stored before the callback, so the bar shows the new name even before the owner sets it
        // back.
        presetName = name;

        if (onRename)
            onRename (name);
    }

    removeNameEditor();
}

void PresetNavigator::cancelPresetNameEdit()
{
    // Guards against a second call, such as focus loss arriving after Escape has already closed
    // the editor.
    if (nameEditor == nullptr)
        return;

    removeNameEditor();
}

void PresetNavigator::removeNameEditor()
{
    // Cleared before the editor goes, so the focus loss its removal causes finds nothing to commit.
    auto editor = std::move (nameEditor);
    removeChildComponent (editor.get());
    editor.reset();
    // resized no longer finds an editor, and repaint brings back the idle name.
    resized();
    repaint();
}
} // namespace wicker::widgets

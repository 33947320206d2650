/*
 * Paints three juce::Button kinds through one shared surface painter. Each paintButton turns its
 * flags into a SurfaceState with surfaceStateOf and hands it to lantern::ui::paintSurface. It then
 * draws its content in a colour from buttonContentColour, or from Tab::textColour for tabs.
 * Colours are read from the current theme on every paint, so a theme switch shows at the next
 * repaint. CommandButton computes icon and label placement in contentLayout, which paintButton
 * consumes.
 */
#include "wicker/widgets/Buttons.h"

#include "wicker/theme/Theme.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/KeyboardNavigation.h"

#include <cmath>

namespace wicker::widgets
{
namespace
{
using theme::ColourRole;
using typography::TextStyle;

// Looks the role up in the current theme on each call instead of caching it, so colours follow
// theme changes.
juce::Colour buttonRole (ColourRole r)
{
    return theme::current().colour (r);
}

// The active flag mirrors the toggle state, and focused is true only when showsFocusOutline says
// the outline should show.
lantern::ui::SurfaceState surfaceStateOf (const juce::Button& b, bool highlighted, bool down, int variant)
{
    lantern::ui::SurfaceState s;
    s.hovered = highlighted;
    s.pressed = down;
    s.active = b.getToggleState();
    s.focused = showsFocusOutline (b);
    s.enabled = b.isEnabled();
    s.variant = variant;
    return s;
}
} // namespace

// Disabled wins over tone. Danger (2) gives the error colour only while not pressed and falls back
// to primary text when pressed. Tones 0, 1 and any other value give primary text.
juce::Colour buttonContentColour (const lantern::ui::SurfaceState& state, int tone)
{
    if (! state.enabled)
        return buttonRole (ColourRole::textDisabled);

    if (tone == 2 && ! state.pressed)
        return buttonRole (ColourRole::semanticError);

    return buttonRole (ColourRole::textPrimary);
}

CommandButton::CommandButton (juce::String buttonText, int t)
    : juce::Button (buttonText), tone (t)
{
    setButtonText (buttonText);
    setTitle (buttonText);
    setTooltip (buttonText);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

CommandButton::~CommandButton() = default;

void CommandButton::setIcon (IconPainter painter, int size)
{
    icon = std::move (painter);
    iconSize = size;
    repaint();
}

void CommandButton::setTone (int newTone)
{
    tone = newTone;
    repaint();
}

CommandButton::ContentLayout CommandButton::contentLayout() const
{
    const auto b = getLocalBounds();
    // The text area is the bounds inset 8 px on each side horizontally. The width is clamped at 0,
    // so a button narrower than 16 px yields an empty rectangle rather than a negative one.
    const juce::Rectangle<int> t (b.getX() + 8, b.getY(), juce::jmax (0, b.getWidth() - 16), juce::jmax (0, b.getHeight()));

    ContentLayout layout;

    if (! icon)
    {
        layout.text = t;
        return layout;
    }

    // Measures the label with the same font paintButton draws it in, so the centred group matches
    // the drawn text.
    const auto font = typography::font (TextStyle::valueSmall);
    const auto tw = (int) std::ceil (typography::glyphBoundsWidth (font, getButtonText()));
    const auto s = juce::jmax (0, iconSize);
    // The 4 px gap appears only when both an icon and some text have width.
    const auto gap = (s >= 1 && tw >= 1) ? 4 : 0;
    // Example: a 100 px button gives t width 84; with text 40, icon 16 and gap 4, the group is 60
    // and gx = 8 + (84 - 60) / 2 = 20. The icon sits at x 20 and the text starts at 40 with width
    // 40.
    const auto group = juce::jmin (tw + s + gap, t.getWidth());
    const auto iw = juce::jmin (group, s);
    const auto gx = t.getX() + (t.getWidth() - group) / 2;
    const auto h = juce::jmax (0, b.getHeight());

    // When the group is squeezed below the icon size, the icon keeps size s centred on the
    // narrower iw and overhangs both sides evenly.
    layout.icon = juce::Rectangle<int> (gx + (iw - s) / 2, b.getY() + (h - s) / 2, s, s).toFloat();
    const auto rest = group - iw;
    // The gap shrinks to whatever remains after the icon, so the text width never goes negative.
    const auto g = juce::jmin (rest, gap);
    layout.text = { gx + iw + g, b.getY(), rest - g, h };
    layout.gap = gap;
    layout.group = group;
    return layout;
}

void CommandButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto variant = (int) (tone == 2 ? lantern::ui::SurfaceVariant::destructiveCommand
                                          : lantern::ui::SurfaceVariant::command);
    const auto state = surfaceStateOf (*this, highlighted, down, variant);
    lantern::ui::paintSurface (g, getLocalBounds().toFloat(), state);

    const auto c = buttonContentColour (state, tone);
    g.setFont (typography::font (TextStyle::valueSmall));

    const auto layout = contentLayout();
    const auto disabled = ! isEnabled();

    if (! icon)
    {
        // Without an icon the text is centred across the padded area; with one, it is
        // left-justified in its own slot right of the icon.
        typography::drawFittedText (g, getButtonText(), layout.text, c, juce::Justification::centred, 1, 0.0f, disabled);
        return;
    }

    icon (g, layout.icon, c);
    // Sets the font again after the icon call so that any font the icon painter left on the
    // context does not reach the label.
    g.setFont (typography::font (TextStyle::valueSmall));
    typography::drawFittedText (g, getButtonText(), layout.text, c, juce::Justification::centredLeft, 1, 0.0f, disabled);
}

IconButton::IconButton (juce::String name, IconPainter iconPainter)
    : juce::Button (name), icon (std::move (iconPainter))
{
    setButtonText (name);
    setTitle (name);
    setTooltip (name);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

IconButton::~IconButton() = default;

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // An icon button always passes tone 0, so its icon only switches between primary and disabled
    // colours.
    const auto state = surfaceStateOf (*this, highlighted, down, (int) lantern::ui::SurfaceVariant::iconCommand);
    lantern::ui::paintSurface (g, getLocalBounds().toFloat(), state);

    if (icon)
    {
        const auto b = getLocalBounds();
        // The icon square is inset 4 px on every side, clamped to zero size on tiny buttons.
        icon (g,
              juce::Rectangle<int> (b.getX() + 4, b.getY() + 4, juce::jmax (0, b.getWidth() - 8), juce::jmax (0, b.getHeight() - 8)).toFloat(),
              buttonContentColour (state, 0));
    }
}

Tab::Tab (juce::String buttonText)
    : juce::Button (buttonText)
{
    setButtonText (buttonText);
    setTitle (buttonText);
    setSize (96, 44);
    // Clicking flips the toggle state, which is what the tab paints as selected.
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

Tab::~Tab() = default;

void Tab::setTone (int newTone)
{
    if (tone == newTone)
        return;

    tone = newTone;
    repaint();
}

juce::Colour Tab::textColour (bool highlighted, bool down) const
{
    if (! isEnabled())
        return buttonRole (ColourRole::textDisabled);

    // Tone 1 marks a danger tab: it shows the error colour only while hovered or pressed.
    // Otherwise a selected tab uses primary text and an unselected one uses muted text.
    if (tone == 1 && (highlighted || down))
        return buttonRole (ColourRole::semanticError);

    return buttonRole (getToggleState() ? ColourRole::textPrimary : ColourRole::textMuted);
}

void Tab::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto state = surfaceStateOf (*this, highlighted, down,
                              (int) (tone == 1 ? lantern::ui::SurfaceVariant::destructiveCommand
                                               : lantern::ui::SurfaceVariant::toggle));
    // Clears active and reports the toggle as selected instead, so the painter draws a selected
    // tab rather than a lit toggle.
    state.active = false;
    state.selected = getToggleState();
    lantern::ui::paintSurface (g, getLocalBounds().toFloat(), state);

    typography::drawText (g, TextStyle::valueSmall, getButtonText(), getLocalBounds(),
                          textColour (highlighted, down), juce::Justification::centred);
}
} // namespace wicker::widgets

/*
 * A combo box that paints only the themed menu-choice surface and can hold one parameter
 * attachment.
 */
#include "wicker/widgets/ComboBox.h"

#include "ui/theme/SurfacePainter.h"
#include "wicker/widgets/KeyboardNavigation.h"

namespace wicker::widgets
{
ComboBox::ComboBox()
    : juce::ComboBox (juce::String())
{
    setWantsKeyboardFocus (true);
}

ComboBox::~ComboBox() = default;

void ComboBox::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // The old attachment is destroyed before the new one is made, so two attachments never drive
    // the box at once.
    attachment.reset();
    attachment = std::make_unique<wicker::widgets::ComboBoxAttachment> (state, parameterId, *this);
}

void ComboBox::paint (juce::Graphics& g)
{
    lantern::ui::SurfaceState s;
    s.hovered = isMouseOver (false);
    s.focused = showsFocusOutline (*this);
    s.enabled = isEnabled();
    s.variant = (int) lantern::ui::SurfaceVariant::menuChoice;
    lantern::ui::paintSurface (g, getLocalBounds().toFloat(), s);
}
} // namespace wicker::widgets

/*
 * Installs two callbacks into the widget library. Typed text is parsed with the parameter text
 * parser within the control's range, and chip surfaces are painted by copying the chip's state
 * flags into a SurfaceState for paintSurface.
 */
#include "ui/WidgetServices.h"

#include "processor/ParameterText.h"
#include "ui/theme/SurfacePainter.h"
#include "wicker/widgets/InlineChip.h"
#include "wicker/widgets/InlineValueEditor.h"

namespace lantern::ui
{
void installWidgetServices()
{
    wicker::widgets::setValueTextParser ([] (const juce::String& text, double minimum, double maximum)
    {
        const auto parsed = parseParameterText (text, minimum, maximum);
        // A failed parse is reported through the ok flag, alongside whatever value the parser
        // returned.
        return wicker::widgets::TypedValue { parsed.value, parsed.ok };
    });

    wicker::widgets::setChipSurfacePainter ([] (juce::Graphics& g, const wicker::widgets::ChipSurface& chip)
    {
        SurfaceState state;
        state.hovered = chip.hovered;
        state.pressed = chip.pressed;
        state.active = chip.active;
        state.focused = chip.focused;
        state.enabled = chip.enabled;
        state.variant = chip.variant;
        paintSurface (g, chip.area, state);
    });
}
} // namespace lantern::ui

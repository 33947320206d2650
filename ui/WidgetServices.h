#pragma once

namespace lantern::ui
{
// Hands the widget library the product rules it cannot see itself: typed values are read with the
// parameters' own parser (unit suffixes, "k", "%", the typographic minus) and inline chips paint
// through the control-surface painter. Idempotent; the editor calls it while it is built.
void installWidgetServices();
} // namespace lantern::ui

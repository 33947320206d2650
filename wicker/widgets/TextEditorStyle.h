#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace wicker::widgets
{
// The common look of single-line text fields, from the current theme. Kinds 0, 1 and 3 (search,
// name entry) are left-aligned in body text; kind 2 (numeric entry) is right-aligned in value
// text; any other kind keeps the field's justification and font. A styled field repaints whole
// after every keyboard-focus change, so its outline always shows the focus it has.
void styleTextEditor (juce::TextEditor& editor, int kind);
} // namespace wicker::widgets

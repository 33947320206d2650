#pragma once

#include <juce_core/juce_core.h>

namespace lantern::ui
{
// Shows the folder itself in the system's file browser; does nothing when it does not exist.
// juce::File::revealToUser is not the same: on Windows (and macOS) it opens the parent folder with
// this one selected.
void openFolder (const juce::File& folder);
} // namespace lantern::ui

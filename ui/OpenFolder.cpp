#include "ui/OpenFolder.h"

namespace lantern::ui
{
void openFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    // Opening a folder as a document hands it to the shell's default action for folders:
    // Explorer's "open" on Windows, xdg-open on Linux, the Finder on macOS.
    folder.startAsProcess();
}
} // namespace lantern::ui

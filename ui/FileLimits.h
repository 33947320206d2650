#pragma once

#include <juce_core/juce_core.h>

namespace lantern::ui
{
// Files the editor reads whole are bounded, so that a stray huge (or endless) file in a folder it
// scans costs a log line instead of the memory and the time to read it.
inline constexpr juce::int64 maxThemeFileBytes = 1024 * 1024;
inline constexpr juce::int64 maxPresetFileBytes = 4 * 1024 * 1024;
inline constexpr juce::int64 maxLearningDocumentBytes = 4 * 1024 * 1024;
// A stored custom theme (up to 1 MB of JSON) grows several times over when escaped into XML.
inline constexpr juce::int64 maxSettingsFileBytes = 16 * 1024 * 1024;

// True for a plain file on disk (or a link to one). A named pipe or a device named like a document
// is none: opening a pipe waits for a writer that may never come.
bool isRegularFile (const juce::File& file);

// The text of the file (decoded as juce::File::loadFileAsString does), or empty when it is missing,
// unreadable, not a regular file or longer than maxBytes. A refusal for size or kind is logged,
// naming the file as what. Never reads more than maxBytes + 1 bytes, whatever the file claims its
// size is.
juce::String readTextFileWithin (const juce::File& file, juce::int64 maxBytes, const juce::String& what);
} // namespace lantern::ui

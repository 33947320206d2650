#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace lantern::ui
{
// A property file that several objects keep open at once: the editor, the preset browser and, in
// the standalone program, JUCE's wrapper each hold one on the same file, and an object may have
// read it long before it saves. So every change is written at once and written as a merge: the
// file is read again and only the keys this object changed (or removed) since it last read or
// wrote the file go over what the file holds now. Everyone else's keys stay as they are on disk.
// After a write the object holds the merged values. Message thread only.
class SettingsFile final : public juce::PropertiesFile
{
public:
    // With juce::File() the values live in memory only; problemAtOpen says why, when that is not
    // by choice (see getSaveProblem).
    SettingsFile (const juce::File& location, const Options& fileOptions, const juce::String& problemAtOpen = {});

    // Writes this object's pending changes over the file's current values; false when nothing
    // could be written (no file, a file that must not be read, a failed write). The changes then
    // stay pending for the next write.
    bool writeChanges();
    // Takes up what others wrote since (their new keys, values and removals) and keeps this
    // object's changes not yet written. Unlike reload, it refuses a file JUCE's reader must not
    // see; false then, or without a file.
    bool readAgain();

    // Why changes made here are not reaching the file, in the musician's words ("the file is
    // damaged"), or empty while they are: what kept the file from being opened, or what stopped
    // the last write or read. A successful write clears it.
    const juce::String& getSaveProblem() const noexcept { return saveProblem; }

private:
    void propertyChanged() override;
    // Puts this object's changes since it last met the file onto target: keys set to a new value
    // and keys removed.
    void applyChanges (juce::StringPairArray& target);
    bool readFile (juce::StringPairArray& onDisk, const char* refusedWhat);

    // The values as this object last read them from the file or wrote them to it.
    juce::StringPairArray known;
    juce::String saveProblem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};

// The per-user settings file: "<applicationName>.<suffix>" in the folder named by
// WICKER_SETTINGS_HOME when that holds an absolute path (surrounding white space ignored), else at
// JUCE's default place for the application name.
// Always returns an object (a SettingsFile); a missing or blank file starts empty. A file that
// cannot be read whole, or that JUCE's reader must not see (unreadable, cut short, not a settings
// document, binary, over the size limit, nested too deep, with a document type declaration), is
// logged and left untouched: the object then keeps its values in memory only. Either that, or a
// folder it cannot write to, is what the object's getSaveProblem says from the start. Temporary
// files that earlier writes left behind are removed first (removeStaleTemporarySettingsFiles).
std::unique_ptr<SettingsFile> openSettingsFile (const juce::String& applicationName, const juce::String& suffix);

// Removes the temporary files that writes of settingsFile cut short (by a kill, a crash) left
// beside it, and returns how many: only names of the writer's own pattern, and only files last
// modified more than 30 seconds before now, since another instance may be writing one right now.
int removeStaleTemporarySettingsFiles (const juce::File& settingsFile, juce::Time now);

// The values of any settings file, through the reader that refuses what JUCE's must not see or
// cannot read whole; false (logged) when the file is missing or refused.
bool readSettingsFileValues (const juce::File& file, juce::StringPairArray& values);
} // namespace lantern::ui

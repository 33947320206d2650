/*
 * Brings a loaded parameter tree up to the current state version and stamps it. versionOf reads
 * the root's version property, and migrateState chooses the steps from it. Version 1 copies each
 * modulation slot's old entries into its first target. Versions 0 and below first derive the
 * stereo width and drive mix from the old switches, then do the same copy. Each step only adds
 * entries that are missing, so an entry already present is never overwritten and running the steps
 * twice adds nothing.
 */
#include "processor/StateMigration.h"

#include <cmath>

namespace
{
constexpr int currentVersion = 2;
const juce::Identifier migratedVersionProperty { "lanternStateVersion" };

int versionOf (const juce::ValueTree& root)
{
    const auto& property = root.getProperty (migratedVersionProperty);

    // A missing property reads as version 0, the oldest layout, so an unstamped tree gets every
    // step.
    if (property.isVoid())
        return 0;

    // Read through a double: an absurd integer text must not overflow.
    const auto value = (double) property;
    // A NaN or infinite value also reads as 0. The clamp keeps the cast in int range: a text of
    // 1e300 becomes 1000000, which is above the current version, so migrateState leaves that tree
    // untouched.
    return std::isfinite (value) ? (int) juce::jlimit (-1.0, 1.0e6, value) : 0;
}

juce::ValueTree findEntry (const juce::ValueTree& root, const juce::String& id)
{
    // Only parameter entries: any other element carrying an ID is no parameter's value.
    for (const auto& child : root)
        if (child.hasType ("PARAM") && child["id"].toString() == id)
            return child;

    return {};
}

void addEntry (juce::ValueTree& root, const juce::String& id, double value)
{
    juce::ValueTree entry ("PARAM");
    entry.setProperty ("id", id, nullptr);
    entry.setProperty ("value", value, nullptr);
    root.appendChild (entry, nullptr);
}

void copyEntry (juce::ValueTree& root, const juce::String& fromId, const juce::String& toId)
{
    const auto from = findEntry (root, fromId);

    // Copies only when the old entry exists and the new one does not, so a tree that already holds
    // the target keeps its value.
    if (from.isValid() && ! findEntry (root, toId).isValid())
        addEntry (root, toId, (double) from["value"]);
}
} // namespace

void stampStateVersion (juce::ValueTree& root)
{
    root.setProperty (migratedVersionProperty, currentVersion, nullptr);
}

void migrateModSlots (juce::ValueTree& root)
{
    for (int slot = 1; slot <= 8; ++slot)
    {
        // Slot 3 copies mod3Dest to mod3Target1Dest and mod3Amount to mod3Target1Depth.
        const auto stem = "mod" + juce::String (slot);
        copyEntry (root, stem + "Dest", stem + "Target1Dest");
        copyEntry (root, stem + "Amount", stem + "Target1Depth");
    }
}

void migrateState (juce::ValueTree& root)
{
    const auto version = versionOf (root);

    // A later version is left as it is, its own stamp included.
    if (version > currentVersion)
        return;

    if (version == 1)
        migrateModSlots (root);

    // A clamped -1 also lands here. A stereoMode below 0.5 gives a width of 1.0, and any other
    // value gives 0.0.
    if (version <= 0)
    {
        // Version 0 had a two-way stereo switch and a drive on/off switch.
        if (! findEntry (root, "stereoWidth").isValid())
            if (const auto stereoMode = findEntry (root, "stereoMode"); stereoMode.isValid())
                addEntry (root, "stereoWidth", (double) stereoMode["value"] < 0.5 ? 1.0 : 0.0);

        // A driveEnabled of 0.5 or more gives a mix of 1.0, and anything lower gives 0.0.
        if (! findEntry (root, "driveMix").isValid())
            if (const auto driveEnabled = findEntry (root, "driveEnabled"); driveEnabled.isValid())
                addEntry (root, "driveMix", (double) driveEnabled["value"] >= 0.5 ? 1.0 : 0.0);

        migrateModSlots (root);
    }

    // Stamped after the steps, so the same tree loaded again is read as current and takes no step.
    stampStateVersion (root);
}

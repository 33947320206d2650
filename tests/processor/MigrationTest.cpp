/*
 * Runs migrateState on small PARAMS trees built in place and checks what each one holds
 * afterwards. Each tree has PARAM children with "id" and "value" properties and may carry a
 * "lanternStateVersion" property. The tests cover three kinds of input: version zero (the property
 * is absent or negative), version one, and version two or later. Every migrated tree is expected
 * to end at version 2, and trees already at 2 or beyond must come back unchanged.
 */
#include "processor/StateMigration.h"

#include <gtest/gtest.h>

namespace
{
// Leaving version void writes no version property at all, which is how these tests build a state
// saved before versioning.
juce::ValueTree makeTree (std::initializer_list<std::pair<const char*, double>> entries, juce::var version = {})
{
    juce::ValueTree root ("PARAMS");
    if (! version.isVoid())
        root.setProperty ("lanternStateVersion", version, nullptr);

    for (const auto& [id, value] : entries)
    {
        juce::ValueTree entry ("PARAM");
        entry.setProperty ("id", id, nullptr);
        entry.setProperty ("value", value, nullptr);
        root.appendChild (entry, nullptr);
    }
    return root;
}

// Returns the value of the first child whose id matches, or a void var when no child has that id;
// the tests use the void result to prove an entry was never added.
juce::var valueOf (const juce::ValueTree& root, const juce::String& id)
{
    for (const auto& child : root)
        if (child["id"].toString() == id)
            return child["value"];
    return {};
}
} // namespace

TEST (Migration, VersionZeroGainsWidthDriveMixAndTargetSlots)
{
    struct Case
    {
        const char* name;
        juce::ValueTree tree;
        double stereoWidth, driveMix;   // -1: must stay absent
    };

    // From the expected values, stereoMode 1 maps to a width of 0 and stereoMode 0 to a width of
    // 1, while driveEnabled carries over as driveMix. An entry that already exists keeps its own
    // value, so the stored width of 0.4 wins over what stereoMode 0 would give.
    const Case cases[] = {
        { "mono, drive on", makeTree ({ { "stereoMode", 1 }, { "driveEnabled", 1 } }), 0, 1 },
        { "wide, drive off", makeTree ({ { "stereoMode", 0 }, { "driveEnabled", 0 } }), 1, 0 },
        { "width already there", makeTree ({ { "stereoMode", 0 }, { "stereoWidth", 0.4 }, { "driveEnabled", 1 } }), 0.4, 1 },
        { "drive mix already there", makeTree ({ { "driveEnabled", 0 }, { "driveMix", 0.7 } }), -1, 0.7 },
        { "nothing to derive from", makeTree ({ { "filterCutoff", 500 } }), -1, -1 },
        { "negative version counts as zero", makeTree ({ { "stereoMode", 0 } }, -3), 1, -1 },
    };

    for (auto c : cases)
    {
        migrateState (c.tree);
        // The negative version in the last case must also come out as 2, because it is migrated as
        // if it were zero.
        EXPECT_EQ ((int) c.tree["lanternStateVersion"], 2) << c.name;

        const auto width = valueOf (c.tree, "stereoWidth");
        const auto mix = valueOf (c.tree, "driveMix");
        // A sentinel below zero means the entry must still be missing; any other value must match
        // exactly.
        if (c.stereoWidth < 0) EXPECT_TRUE (width.isVoid()) << c.name;
        else EXPECT_DOUBLE_EQ ((double) width, c.stereoWidth) << c.name;
        if (c.driveMix < 0) EXPECT_TRUE (mix.isVoid()) << c.name;
        else EXPECT_DOUBLE_EQ ((double) mix, c.driveMix) << c.name;
    }
}

TEST (Migration, VersionOneCopiesSlotDestinationsButNotStereo)
{
    // mod3 has only old-style entries, so it should gain mod3Target1Dest 7 and mod3Target1Depth
    // 0.5. mod5 already has mod5Target1Dest 9, so its old value of 2 must not be copied over it.
    auto tree = makeTree ({ { "mod3Dest", 7 }, { "mod3Amount", 0.5 }, { "mod5Dest", 2 }, { "mod5Target1Dest", 9 },
                            { "stereoMode", 0 } }, 1);
    const auto before = tree.getNumChildren();
    migrateState (tree);

    EXPECT_DOUBLE_EQ ((double) valueOf (tree, "mod3Target1Dest"), 7.0);
    EXPECT_DOUBLE_EQ ((double) valueOf (tree, "mod3Target1Depth"), 0.5);
    EXPECT_DOUBLE_EQ ((double) valueOf (tree, "mod5Target1Dest"), 9.0) << "the new ID wins";
    // Width is derived from stereoMode only for version-zero trees, so a version-one tree must not
    // gain it.
    EXPECT_TRUE (valueOf (tree, "stereoWidth").isVoid());
    EXPECT_DOUBLE_EQ ((double) valueOf (tree, "mod3Dest"), 7.0) << "old entries stay";
    // Only mod3's two new entries are added, and no old entry is removed.
    EXPECT_EQ (tree.getNumChildren(), before + 2);
    EXPECT_EQ (tree.getChild (tree.getNumChildren() - 1)["id"].toString(), "mod3Target1Depth") << "appended at the end";
    EXPECT_EQ ((int) tree["lanternStateVersion"], 2);
}

TEST (Migration, CurrentAndLaterVersionsAreLeftAlone)
{
    // The 2000000000 case checks that a version far beyond the current one is still treated as
    // later, not as garbage.
    for (const auto version : { 2, 3, 5, 2000000000 })
    {
        auto tree = makeTree ({ { "stereoMode", 0 }, { "mod1Dest", 4 } }, version);
        const auto before = tree.createCopy();
        migrateState (tree);
        // isEquivalentTo compares properties and children deeply, so any added or changed entry
        // would fail this check.
        EXPECT_TRUE (tree.isEquivalentTo (before)) << version;
    }

    // A version text that is not a sane number is read through a double and cannot overflow.
    auto absurd = makeTree ({ { "stereoMode", 0 } }, "99999999999999999999999");
    const auto before = absurd.createCopy();
    migrateState (absurd);
    EXPECT_TRUE (absurd.isEquivalentTo (before));
}

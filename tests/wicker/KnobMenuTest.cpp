/*
 * Tests the knob's right-click menu: buildContextMenu adds entries only for the callbacks that
 * have been set, and handleContextMenuResult turns an item ID into an action on the value, the
 * modulation or the owner. describe flattens a menu into strings, and sourceItems reads the first
 * submenu it finds. The fixture attaches the knob to the host's "gain" parameter. Other tests
 * check that owners may delete the knob from its callbacks, and cover how DepthSliderItem formats
 * its text and maps drags to a depth.
 */
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/KnobModulationMenu.h"

#include "KnobTestSupport.h"

#include "wicker/typography/Typography.h"

#include <gtest/gtest.h>

using wicker::widgets::DepthSliderItem;
using wicker::widgets::Knob;
using namespace wicker::test;

namespace
{
// The menu as a list of entries: "---" separator, "# text" header, "text >" submenu,
// "[id]" custom item, "id text" plain item.
juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // The checks run in order, so an entry is described by its first matching kind;
        // "(disabled)" is added as a separate entry right after the item.
        if (item.isSeparator)
            entries.add ("---");
        else if (item.isSectionHeader)
            entries.add ("# " + item.text);
        else if (item.subMenu != nullptr)
            entries.add (item.text + " >");
        else if (item.customComponent != nullptr)
            entries.add ("[" + juce::String (item.itemID) + "]");
        else
            entries.add (juce::String (item.itemID) + " " + item.text);

        if (! item.isEnabled)
            entries.add ("(disabled)");
    }

    return entries;
}

// Returns the entries of the first submenu only, or an empty list when there is none.
juce::StringArray sourceItems (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            return describe (*it.getItem().subMenu);

    return {};
}

struct KnobMenu : ::testing::Test
{
    KnobMenu() { knob.attach (host.state, "gain"); }

    ParameterHost host;
    Knob knob { Knob::Size::standard, true, false };
};
} // namespace

TEST_F (KnobMenu, EntriesFollowTheCallbacksThatAreSet)
{
    // The IDs used below: 2 MIDI learn, 3 reset, 4 copy, 5 paste, 6 enter value, 7 reveal, 8
    // remove modulation, 101 and up for sources, 300 for the depth slider.
    const juce::StringArray plain { "3 Reset to default", "4 Copy value", "5 Paste value", "6 Enter value..." };
    EXPECT_EQ (describe (knob.buildContextMenu()), plain);

    juce::String summary;
    knob.setSourceMenu ({ "Velocity", "Key", "LFO 1" }, [] (int) {});
    knob.setOnMidiLearn ([] {});

    // Names without a summary: the submenu runs straight into the learn item.
    EXPECT_EQ (describe (knob.buildContextMenu()),
               (juce::StringArray { "Modulate from >", "2 MIDI learn", "3 Reset to default", "4 Copy value", "5 Paste value", "6 Enter value..." }));
    // Source IDs are 100 plus the 1-based position of the name.
    EXPECT_EQ (sourceItems (knob.buildContextMenu()), (juce::StringArray { "101 Velocity", "102 Key", "103 LFO 1" }));

    summary = "LFO 1 +40%";
    knob.setModulationSummary ([&] { return summary; }, [] {});
    knob.setDepthAccessors ([] { return 0.4f; }, {}, [] (float) {}, {});
    knob.setOnRevealInMatrix ([] {});
    knob.setMidiLearnActive (true);

    // With a summary, a header and the depth slider come first, an active learn reads "Cancel MIDI
    // learn", and reveal sits after a final separator.
    EXPECT_EQ (describe (knob.buildContextMenu()),
               (juce::StringArray { "# LFO 1 +40%", "[300]", "---", "Modulate from >", "8 Remove modulation", "---",
                                    "2 Cancel MIDI learn", "3 Reset to default", "4 Copy value", "5 Paste value",
                                    "6 Enter value...", "---", "7 Reveal in matrix" }));

    // No depth slider without a setter.
    knob.setDepthAccessors ([] { return 0.4f; }, {}, {}, {});
    EXPECT_EQ (describe (knob.buildContextMenu())[1], "Modulate from >");
}

TEST_F (KnobMenu, ResultsActOnValueModulationAndOwner)
{
    int picked = 0, removed = 0, learned = 0, revealed = 0;
    knob.setSourceMenu ({ "Velocity", "Key", "LFO 1" }, [&] (int position) { picked = position; });
    knob.setModulationSummary ([] { return juce::String ("Key +10%"); }, [&] { ++removed; });
    knob.setOnMidiLearn ([&] { ++learned; });
    knob.setOnRevealInMatrix ([&] { ++revealed; });

    // Item 103 passes position 3 to the source callback, marks the knob modulated and builds the
    // tooltip from the summary.
    knob.handleContextMenuResult (103);
    EXPECT_EQ (picked, 3);
    EXPECT_TRUE (knob.isModulated());
    EXPECT_EQ (knob.getTooltip(), "Key +10%  -  Cmd-drag to adjust, right-click for slots");

    knob.handleContextMenuResult (104);
    EXPECT_EQ (picked, 3) << "beyond the names";

    knob.handleContextMenuResult (8);
    EXPECT_EQ (removed, 1);
    EXPECT_FALSE (knob.isModulated());

    // IDs 0 and 300 must do nothing, so learn and reveal fire once each.
    knob.handleContextMenuResult (2);
    knob.handleContextMenuResult (7);
    knob.handleContextMenuResult (0);
    knob.handleContextMenuResult (300);
    EXPECT_EQ (learned, 1);
    EXPECT_EQ (revealed, 1);

    knob.setValue (-7.0, juce::sendNotificationSync);
    const auto begins = host.begins.load();
    // Reset writes the default of 3 inside exactly one begin/end gesture.
    knob.handleContextMenuResult (3);
    EXPECT_FLOAT_EQ (host.value ("gain"), 3.0f);
    EXPECT_EQ (host.begins, begins + 1);
    EXPECT_EQ (host.ends, host.begins);

    // Enter value opens an editor only after the read-out has been painted once.
    knob.handleContextMenuResult (6);
    EXPECT_EQ (knob.getInlineEditor(), nullptr) << "no read-out painted yet";
    paintToImage (knob);
    knob.handleContextMenuResult (6);
    EXPECT_NE (knob.getInlineEditor(), nullptr);
}

TEST_F (KnobMenu, PasteTakesNumbersClampedAndIgnoresText)
{
    struct Case { const char* clipboard; float expected; };
    // 99 is clamped to the 12 maximum, and text or empty clipboard content leaves the earlier 1.0
    // unchanged.
    const Case cases[] = {
        { "7.25", 7.25f },
        { "99", 12.0f },
        { " -2.5 ", -2.5f },
        { "hello", 1.0f },
        { "", 1.0f },
    };

    for (const auto& c : cases)
    {
        knob.setValue (1.0, juce::sendNotificationSync);
        juce::SystemClipboard::copyTextToClipboard (c.clipboard);

        // Skips the test where the system clipboard cannot hold text, such as a headless display.
        if (juce::SystemClipboard::getTextFromClipboard() != c.clipboard)
            GTEST_SKIP() << "no clipboard on this display";

        knob.handleContextMenuResult (5);
        EXPECT_FLOAT_EQ (host.value ("gain"), c.expected) << c.clipboard;
    }

    knob.setValue (4.5, juce::sendNotificationSync);
    knob.handleContextMenuResult (4);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard().getDoubleValue(), 4.5);
}

TEST_F (KnobMenu, OwnerMayDeleteTheKnobFromAMenuCallback)
{
    auto owned = std::make_unique<Knob> (Knob::Size::standard, false, false);
    owned->setSourceMenu ({ "Velocity" }, [&] (int) { owned.reset(); });
    owned->handleContextMenuResult (101);
    EXPECT_EQ (owned, nullptr);

    owned = std::make_unique<Knob> (Knob::Size::standard, false, true);
    owned->setModulationSummary ({}, [&] { owned.reset(); });
    owned->handleContextMenuResult (8);
    EXPECT_EQ (owned, nullptr);

    owned = std::make_unique<Knob> (Knob::Size::standard, false, false);
    owned->setModulatable (true);
    owned->setOnSourceDropped ([&] (int) { owned.reset(); return true; });
    // A drop whose description is "key" reaches the source callback; the knob must tolerate
    // deletion whether the callback returns true or false.
    owned->itemDropped ({ juce::var ("key"), nullptr, {} });
    EXPECT_EQ (owned, nullptr);

    owned = std::make_unique<Knob> (Knob::Size::standard, false, false);
    owned->setModulatable (true);
    owned->setOnSourceDropped ([&] (int) { owned.reset(); return false; });
    owned->itemDropped ({ juce::var ("key"), nullptr, {} });
    EXPECT_EQ (owned, nullptr);

    owned = std::make_unique<Knob> (Knob::Size::standard, false, true);
    owned->setDepthAccessors ({}, {}, [] (float) {}, [&] { owned.reset(); });
    // A drag with Ctrl held from y 24 to 14 goes through the depth callbacks, the last of which
    // deletes the knob; pumpMessages then runs anything still queued after the deletion.
    dragThrough (*owned, { 48.0f, 24.0f }, { { 48.0f, 14.0f } }, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (owned, nullptr);
    pumpMessages();
}

TEST (DepthSliderItem, ShowsWholePercentRoundedHalfToEven)
{
    struct Case { float depth; const char* text; };
    // Percentages round half to even: 0.125 gives 12.5 and so 12, 0.375 gives 37.5 and so 38, and
    // near-zero values of either sign show "+0%".
    const Case cases[] = {
        { -0.125f, "-12%" }, { 0.005f, "+0%" }, { -0.004f, "+0%" }, { 0.35f, "+35%" },
        { 0.125f, "+12%" }, { 0.375f, "+38%" }, { 1.0f, "+100%" }, { -1.0f, "-100%" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DepthSliderItem::depthText (c.depth), c.text) << c.depth;
}

TEST (DepthSliderItem, DraggingSetsDepthFromTheCentreAndClamps)
{
    std::vector<float> sets;
    int begins = 0, ends = 0;
    // A start depth of 3 is clamped to 1.
    DepthSliderItem item (juce::Colours::transparentBlack, 3.0f, [&] { ++begins; }, [&] (float d) { sets.push_back (d); }, [&] { ++ends; });

    EXPECT_EQ (item.getWidth(), 200);
    EXPECT_EQ (item.getHeight(), 24);
    EXPECT_EQ (item.getDepth(), 1.0f) << "clamped at construction";

    // Track from x = 13 to 135 (8 px inset, a 44 px value column and 8 px before it, the handle's
    // 5 px radius at each end): centre 74, half width 61.
    EXPECT_EQ (item.trackArea(), juce::Rectangle<float> (13.0f, 0.0f, 122.0f, 24.0f));
    // Depth is (x - 74) / 61: the press at 104.5 gives 0.5, the drag to 43.5 gives -0.5, and -40
    // gives about -1.87, clamped to -1; begin fires once on press and end once on release.
    item.mouseDown (mouseEvent (item, { 104.5f, 12.0f }, leftButton(), { 104.5f, 12.0f }));
    item.mouseDrag (mouseEvent (item, { 43.5f, 12.0f }, leftButton(), { 104.5f, 12.0f }));
    item.mouseDrag (mouseEvent (item, { -40.0f, 12.0f }, leftButton(), { 104.5f, 12.0f }));
    item.mouseUp (mouseEvent (item, { -40.0f, 12.0f }, {}, { 104.5f, 12.0f }));

    EXPECT_EQ (begins, 1);
    EXPECT_EQ (ends, 1);
    EXPECT_EQ (sets, (std::vector<float> { 0.5f, -0.5f, -1.0f }));
}

// At full depth either way the handle stays clear of the value, which keeps 8 px from the edge and
// holds its widest text.
TEST (DepthSliderItem, TheValueHasAColumnOfItsOwn)
{
    DepthSliderItem item (juce::Colours::red, 1.0f, {}, {}, {});
    const auto value = item.valueArea();
    // At full depth the handle's right edge is the track's right edge plus its 5 px radius.
    const auto handleRight = item.trackArea().getRight() + 5.0f;

    EXPECT_LE (handleRight + 8.0f, value.getX());
    EXPECT_EQ (value.getRight(), (float) item.getWidth() - 8.0f);
    EXPECT_GE (value.getWidth(), wicker::typography::glyphBoundsWidth (wicker::typography::font (wicker::typography::TextStyle::value), "-100%"));
}

/*
 * Tests the scrub field, a vertical velocity-based slider with an optional label, unit, sign,
 * modulation badge, context menu, inline editor and drop target. Pure helpers such as the badge
 * text and badge layout are called as static functions. State that is only computed while painting
 * is read after widget_test::snapshot. Bound behaviour goes through a fixture that attaches the
 * field to a host parameter and counts its begin, change and end gestures. Asynchronous effects,
 * such as parameter updates, posted menus and click callbacks, are flushed with pump before
 * asserting.
 */
#include "MenuWatch.h"
#include "WidgetTestHost.h"

#include "wicker/typography/Typography.h"
#include "wicker/widgets/ScrubField.h"

#include "wicker/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace wicker;
using widgets::ScrubField;
using widget_test::GestureHost;
using widget_test::left;
using widget_test::mouseAt;
using widget_test::pump;

// Width the badge text needs in the chip text style, rounded up to match the integer bounds that
// badgeLayout returns.
int chipTextWidth (const juce::String& text)
{
    return (int) std::ceil (typography::glyphBoundsWidth (typography::font (typography::TextStyle::chip), text));
}

// Builds drag details with only a description: no source component and a zero position, which is
// all the interest and drop checks read.
juce::DragAndDropTarget::SourceDetails sourceDetails (const juce::var& description)
{
    return { description, nullptr, {} };
}

TEST (ScrubField, LayoutSetsTheSize)
{
    struct Case
    {
        ScrubField::Layout layout;
        int w, h;
    };

    const Case cases[] = {
        { ScrubField::Layout::valueOnly, 96, 22 },
        { ScrubField::Layout::labelled, 148, 22 },
        { ScrubField::Layout::labelledCompact, 96, 22 },
        { ScrubField::Layout::stacked, 96, 44 },
    };

    // Every layout keeps keyboard focus and the vertical, velocity-based slider style. Only the
    // size differs, and stacked doubles the height to 44.
    for (const auto& c : cases)
    {
        ScrubField field (c.layout, false);
        EXPECT_EQ (field.getWidth(), c.w);
        EXPECT_EQ (field.getHeight(), c.h);
        EXPECT_TRUE (field.getWantsKeyboardFocus());
        EXPECT_EQ (field.getSliderStyle(), juce::Slider::LinearVertical);
        EXPECT_TRUE (field.getVelocityBasedMode());
    }
}

TEST (ScrubField, ValueTextTakesSignAndUnitOnce)
{
    struct Case
    {
        bool plus;
        double value;
        const char* formatted;
        const char* unit;
        const char* expected;
    };

    // A plus sign is added only to a positive value whose text lacks one, so zero and negative
    // values pass unchanged. The unit is appended after a space only when the formatted text
    // doesn't already carry it, and it keeps the case it was given.
    const Case cases[] = {
        { true, 5.0, "5.00", "", "+5.00" },
        { true, 5.0, "+5.00", "", "+5.00" },
        { true, 0.0, "0.00", "", "0.00" },
        { true, -3.0, "-3.00", "", "-3.00" },
        { false, 440.0, "440 Hz", "Hz", "440 Hz" },
        { false, 440.0, "440", "Hz", "440 Hz" },
        { true, 440.0, "440", "hz", "+440 hz" },
    };

    for (const auto& c : cases)
    {
        ScrubField field (ScrubField::Layout::valueOnly, c.plus);
        field.setRange (-1000.0, 1000.0);
        field.setValue (c.value, juce::dontSendNotification);
        const juce::String formatted (c.formatted);
        field.setValueFormatter ([formatted] (double) { return formatted; });
        field.setUnit (c.unit);
        EXPECT_EQ (field.displayText(), c.expected) << c.formatted << " " << c.unit;
    }

    // With the formatter cleared, the text falls back to two decimals, so 0.5 shows as 0.50.
    ScrubField field (ScrubField::Layout::valueOnly, false);
    field.setRange (0.0, 1.0);
    field.setValue (0.5);
    field.setValueFormatter ({});
    EXPECT_EQ (field.displayText(), "0.50");
}

TEST (ScrubField, BadgeTextFromTheSummary)
{
    struct Case
    {
        const char* summary;
        const char* badge;
    };

    // Everything up to and including a case-insensitive "Modulating:" is dropped. Source names are
    // shortened (LFO 1 to LFO, Velocity to VEL, DCW env osc 2 to DCW2), the space before the
    // percent sign goes and several sources stay comma-separated. A summary without the marker
    // gives no badge.
    const Case cases[] = {
        { "Modulating: LFO 1 \xc2\xb7 +35 %", "LFO +35%" },
        { "modulating:   Velocity \xc2\xb7 -12 %  ", "VEL -12%" },
        { "Cutoff. Modulating: Mod wheel \xc2\xb7 +5 %, Aftertouch \xc2\xb7 +10 %", "MW +5%, AT +10%" },
        { "Modulating: DCW env osc 2 \xc2\xb7 +100 %", "DCW2 +100%" },
        { "No modulation", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ScrubField::modulationBadgeText (juce::String::fromUTF8 (c.summary)), c.badge) << c.summary;
}

TEST (ScrubField, BadgeFallsBackToTheFirstWordThenToADot)
{
    // The layout tries three forms in turn: the full text (kind 1), then its first word (kind 2),
    // then a bare dot (kind 3). Kind 0 means no badge.
    const auto full = juce::String ("LFO +35%");
    const auto wide = chipTextWidth (full) + 18;
    auto badge = ScrubField::badgeLayout ({ 10, 0, wide + 10, 22 }, full);
    EXPECT_EQ (badge.kind, 1);
    // With the area 10 px wider than the chip, the chip is inset 5 px on each side and centred
    // vertically at (22 - 16) / 2 = 3.
    EXPECT_EQ (badge.bounds, juce::Rectangle<int> (10 + 5, 3, wide, 16));
    EXPECT_EQ (badge.text, full);

    // One pixel short of the full chip drops to the first word, and that chip is never narrower
    // than 32.
    badge = ScrubField::badgeLayout ({ 0, 0, wide - 1, 22 }, full);
    EXPECT_EQ (badge.kind, 2);
    EXPECT_EQ (badge.text, "LFO");
    EXPECT_EQ (badge.bounds.getWidth(), juce::jmax (32, chipTextWidth ("LFO") + 18));

    badge = ScrubField::badgeLayout ({ 0, 0, 40, 22 }, "AFTERTOUCHING +35%");
    EXPECT_EQ (badge.kind, 3);
    // Even the first word doesn't fit in 40 px, so a 14 px dot is centred: (40 - 14) / 2 = 13 and
    // (22 - 14) / 2 = 4.
    EXPECT_EQ (badge.bounds, juce::Rectangle<int> (13, 4, 14, 14));

    // An area only 13 px wide or tall can't hold the 14 px dot, so nothing is laid out.
    EXPECT_EQ (ScrubField::badgeLayout ({ 0, 0, 13, 22 }, "A").kind, 0);
    EXPECT_EQ (ScrubField::badgeLayout ({ 0, 0, 60, 13 }, "A").kind, 0);
}

TEST (ScrubField, BadgeIsPaintedAndClickableOnlyWhereThereIsRoom)
{
    struct Case
    {
        ScrubField::Layout layout;
        int width;
        bool expectBadge;
    };

    const Case cases[] = {
        { ScrubField::Layout::labelled, 148, true },
        { ScrubField::Layout::valueOnly, 200, true },
        { ScrubField::Layout::stacked, 200, false },
        { ScrubField::Layout::valueOnly, 60, false },
    };

    for (const auto& c : cases)
    {
        ScrubField field (c.layout, false);
        field.setRange (0.0, 1.0);
        field.setValue (0.5);
        field.setLabel ("Rate");
        field.setSize (c.width, field.getHeight());
        field.setModulationSummary ([] { return juce::String::fromUTF8 ("Modulating: LFO 1 \xc2\xb7 +35 %"); }, {});
        // Badge bounds are only filled in while painting, hence the snapshot. The stacked layout
        // never shows a badge, and a 60 px value field is too narrow for one.
        widget_test::snapshot (field);
        EXPECT_EQ (! field.getBadgeBounds().isEmpty(), c.expectBadge) << (int) c.layout << " " << c.width;
    }
}

TEST (ScrubField, TooltipJoinsBaseAndModulationText)
{
    ScrubField field (ScrubField::Layout::valueOnly, false);
    field.setTooltipText ("Cutoff frequency");
    EXPECT_EQ (field.getTooltip(), "Cutoff frequency");

    field.setModulationSummary ([] { return juce::String ("Modulating: LFO 1"); }, {});
    // The modulation summary goes on a new line after the base tooltip, with the click hint
    // appended. With no base text it stands alone.
    EXPECT_EQ (field.getTooltip(), "Cutoff frequency\nModulating: LFO 1  -  click badge or right-click for depth");

    field.setTooltipText ({});
    EXPECT_EQ (field.getTooltip(), "Modulating: LFO 1  -  click badge or right-click for depth");
}

TEST (ScrubField, TitleAndDecimals)
{
    ScrubField field (ScrubField::Layout::labelled, false);
    field.setLabel ("Cutoff");
    EXPECT_EQ (field.getTitle(), "Cutoff");
    field.setAccessibleTitle ("Filter cutoff");
    // An explicit accessible title outlasts later label changes. Until one is set, the title
    // follows the label.
    EXPECT_EQ (field.getTitle(), "Filter cutoff");
    field.setLabel ("Freq");
    EXPECT_EQ (field.getTitle(), "Filter cutoff");

    field.setDecimals (9);
    // Decimals are clamped into 0..6.
    EXPECT_EQ (field.getDecimals(), 6);
    field.setDecimals (-2);
    EXPECT_EQ (field.getDecimals(), 0);
}

// A field bound to a parameter, with the host's gestures counted.
struct BoundScrubField : ::testing::Test
{
    BoundScrubField()
    {
        // Attaching may already touch the parameter, so the counts are reset afterwards and every
        // test starts from zero.
        field.attach (host.state, "cutoff");
        host.resetCounts();
    }

    // Reads the parameter in its own units by mapping the normalised value back through its range.
    float cutoff() { return host.parameter ("cutoff").convertFrom0to1 (host.parameter ("cutoff").getValue()); }

    GestureHost host;
    ScrubField field { ScrubField::Layout::labelled, false };
};

TEST_F (BoundScrubField, DoubleClickOpensTheEditorWithFixedDecimalsAndCommitIsOneGesture)
{
    host.parameter ("cutoff").setValueNotifyingHost (host.parameter ("cutoff").convertTo0to1 (1234.5678f));
    // Lets the 1234.5678 update reach the field before the counts are cleared.
    pump();
    host.resetCounts();

    field.mouseDoubleClick (mouseAt (field, { 40, 11 }, {}, 2));
    auto* editor = field.getInlineEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (field.isEditing());
    EXPECT_EQ (editor->getText(), "1234.57");
    // The editor shows two fixed decimals, so 1234.5678 becomes 1234.57. It is inset 8 px at the
    // sides and 2 px at the top and bottom of the 148 x 22 field.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (8, 2, 132, 18));
    EXPECT_EQ (host.changes, 0) << "a double-click never resets";

    // While editing a second double-click changes nothing.
    field.mouseDoubleClick (mouseAt (field, { 40, 11 }, {}, 2));
    // A second double-click during editing keeps the same editor object instead of replacing it.
    EXPECT_EQ (field.getInlineEditor(), editor);

    editor->setText ("880", false);
    // Committing a value that parses closes the editor and writes it as exactly one begin/end
    // gesture.
    editor->onReturnKey();
    EXPECT_EQ (field.getInlineEditor(), nullptr);
    EXPECT_FALSE (field.isEditing());
    EXPECT_NEAR (cutoff(), 880.0f, 0.01f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);

    field.mouseDoubleClick (mouseAt (field, { 40, 11 }, {}, 2));
    // Text that doesn't parse still closes the editor but leaves both the value and the gesture
    // count unchanged.
    field.getInlineEditor()->setText ("bright", false);
    field.getInlineEditor()->onReturnKey();
    EXPECT_EQ (field.getInlineEditor(), nullptr);
    EXPECT_NEAR (cutoff(), 880.0f, 0.01f);
    EXPECT_EQ (host.begins, 1);
}

TEST_F (BoundScrubField, AltClickRestoresTheDefaultInOneGesture)
{
    host.parameter ("cutoff").setValueNotifyingHost (0.9f);
    pump();
    host.resetCounts();

    // An Alt-click puts back the parameter's default, 440 here, inside one begin/end pair.
    field.mouseDown (mouseAt (field, { 40, 11 }, left (juce::ModifierKeys::altModifier)));
    field.mouseUp (mouseAt (field, { 40, 11 }, juce::ModifierKeys (juce::ModifierKeys::altModifier)));
    EXPECT_NEAR (cutoff(), 440.0f, 0.01f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
}

TEST_F (BoundScrubField, UpwardScrubRaisesTheValueInsideOneGesture)
{
    const auto before = cutoff();
    field.mouseDown (mouseAt (field, { 40, 11 }, left()));

    // Ten drags, each 6 px above the last, carry the pointer from y 11 to -49, above the field,
    // while the press position stays at (40, 11).
    for (int i = 1; i <= 10; ++i)
        field.mouseDrag (mouseAt (field, { 40.0f, 11.0f - 6.0f * (float) i }, left(), 1, { 40, 11 }));

    field.mouseUp (mouseAt (field, { 40, -49 }, {}, 1, { 40, 11 }));

    EXPECT_GT (cutoff(), before);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
}

TEST_F (BoundScrubField, MenuActionsReachTheirCallbacks)
{
    juce::StringArray calls;
    field.setSourceMenu ({ "Velocity", "Key" }, [&calls] (int i) { calls.add ("pick " + juce::String (i)); });
    field.setModulationSummary ([] { return juce::String ("Modulating: Key"); }, [&calls] { calls.add ("remove"); });
    field.setOnMidiLearn ([&calls] { calls.add ("learn"); });
    field.setOnRevealInMatrix ([&calls] { calls.add ("reveal"); });

    // As the expectation shows, 102 picks source 2, 8 removes the modulation, 2 starts MIDI learn
    // and 7 reveals the route in the matrix. Ids 0 and 103 call nothing.
    field.handleContextMenuResult (102);
    field.handleContextMenuResult (8);
    field.handleContextMenuResult (2);
    field.handleContextMenuResult (7);
    field.handleContextMenuResult (0);
    field.handleContextMenuResult (103);
    EXPECT_EQ (calls, (juce::StringArray { "pick 2", "remove", "learn", "reveal" }));

    juce::SystemClipboard::copyTextToClipboard ("2000");
    field.handleContextMenuResult (5);
    // Id 5 pastes a number from the clipboard. If the clipboard didn't take the text, the value
    // stays at its default of 440, so the expected value depends on what the clipboard reads back.
    EXPECT_NEAR (cutoff(), juce::SystemClipboard::getTextFromClipboard() == "2000" ? 2000.0f : 440.0f, 0.5f);

    host.resetCounts();
    juce::SystemClipboard::copyTextToClipboard ("no number");
    field.handleContextMenuResult (5);
    // Clipboard text that isn't a number makes no parameter change.
    EXPECT_EQ (host.changes, 0);

    // Id 6 opens the inline editor, the same as a double-click.
    field.handleContextMenuResult (6);
    EXPECT_TRUE (field.isEditing());

    std::vector<int> ids;
    const auto menu = field.buildContextMenu();   // the iterator keeps a reference to it

    // Walks only the top level of the built menu and collects each item id.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        ids.push_back (it.getItem().itemID);

    EXPECT_NE (std::find (ids.begin(), ids.end(), 6), ids.end()) << "Enter value is always offered";
}

TEST (ScrubField, DropTargetAcceptsOnlyTheSevenSourcesWhileModulatable)
{
    ScrubField field (ScrubField::Layout::valueOnly, false);
    std::vector<int> drops;
    field.setOnSourceDropped ([&drops] (int s) { drops.push_back (s); });

    // A field that isn't modulatable refuses every source.
    EXPECT_FALSE (field.isInterestedInDragSource (sourceDetails ("lfo1")));
    field.setModulatable (true);

    struct Case
    {
        juce::var description;
        bool interested;
    };

    // Names are matched case-sensitively, so "LFO1" is refused. As integers, 5 is accepted while 0
    // and 8 are refused.
    const Case cases[] = { { "lfo1", true }, { 5, true }, { "LFO1", false }, { 8, false }, { "velocity", true }, { 0, false } };

    for (const auto& c : cases)
        EXPECT_EQ (field.isInterestedInDragSource (sourceDetails (c.description)), c.interested) << c.description.toString();

    // The menu that a drop posts finds a field deleted meanwhile gone and does nothing.
    widget_test::ignoreXErrors();
    lantern::test::MenuWatch menus;
    {
        auto doomed = std::make_unique<ScrubField> (ScrubField::Layout::valueOnly, false);
        doomed->setOnSourceDropped ([] (int) {});
        // The drop posts its menu asynchronously, and the field is destroyed before pump runs it.
        // The posted call must notice this and open no menu.
        doomed->itemDropped (sourceDetails ("key"));
    }

    pump();
    EXPECT_EQ (menus.opened(), 0);

    field.itemDragEnter (sourceDetails ("lfo1"));
    EXPECT_TRUE (field.isDragHovering());
    // The drop reports the source as an index, 5 for "lfo1", and ends the hover before the menu
    // opens.
    field.itemDropped (sourceDetails ("lfo1"));
    EXPECT_FALSE (field.isDragHovering());
    EXPECT_EQ (drops, std::vector<int> { 5 });

    EXPECT_TRUE (menus.waitForMenu()) << "the drop opens the menu";
}

TEST (ScrubField, TurningModulatableOffClearsHighlightAndHover)
{
    ScrubField field (ScrubField::Layout::valueOnly, false);
    field.setModulatable (true);
    field.setRoutingHighlight (true, juce::Colours::orange);
    field.itemDragEnter (sourceDetails ("key"));
    EXPECT_TRUE (field.hasRoutingHighlight());

    // Turning modulation off clears both the routing highlight and any drag hover in one call.
    field.setModulatable (false);
    EXPECT_FALSE (field.hasRoutingHighlight());
    EXPECT_FALSE (field.isDragHovering());
}

TEST (ScrubField, MidiLearnPulsesAndResetsItsPhase)
{
    ScrubField field (ScrubField::Layout::valueOnly, false);
    field.setMidiLearnActive (true);
    // The pulse is timer-driven, so messages are pumped until the phase leaves zero or the limit
    // runs out. Turning learn off resets the phase at once.
    EXPECT_TRUE (lantern::test::pumpUntil ([&field] { return field.getPulsePhase() > 0.0f; }, 20000));
    field.setMidiLearnActive (false);
    EXPECT_EQ (field.getPulsePhase(), 0.0f);
}
} // namespace

namespace
{
TEST_F (BoundScrubField, KeysAndWheelAreTheBaseSlidersAndBalanceTheirGestures)
{
    const auto before = cutoff();
    // Arrow keys and the wheel go through the base slider. The final check needs only matching
    // begin and end counts, not a particular number of gestures.
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    const auto afterKey = cutoff();
    EXPECT_GT (afterKey, before);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    field.mouseWheelMove (mouseAt (field, { 40, 11 }), wheel);
    EXPECT_GT (cutoff(), afterKey);

    EXPECT_EQ (host.begins, host.ends);
}
} // namespace

/*
 * Checks the modulation-source chip: its size, tooltip and cursor as the source and draggability
 * change, and activation by click, keys and accessibility actions. It also checks the drag image,
 * the dot colours, and real drag-and-drop. The last two tests put the chip and a DropTarget inside
 * a Container that acts as the drag-and-drop container. They feed mouse events through the
 * container's desktop peer with send, so a drag really starts and ends over the target.
 */
#include "WidgetTestHost.h"

#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/SourceChip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace wicker;
using widget_test::left;
using widget_test::mouseAt;
using widget_test::pump;

// The tail of a draggable chip's tooltip. The tooltip is the label or description, then ". ", then
// this sentence.
const juce::String dragSentence = "Drag to a destination, or press Return to choose a modulation destination.";

TEST (SourceChip, ConstructionAndHelpText)
{
    // A new chip is 156 x 44, takes keyboard focus, is titled with its label and shows the
    // dragging-hand cursor. Its help text mirrors the tooltip.
    widgets::SourceChip chip ("lfo1", "LFO 1");
    EXPECT_EQ (chip.getWidth(), 156);
    EXPECT_EQ (chip.getHeight(), 44);
    EXPECT_TRUE (chip.getWantsKeyboardFocus());
    EXPECT_EQ (chip.getTitle(), "LFO 1");
    EXPECT_EQ (chip.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    EXPECT_EQ (chip.getTooltip(), "LFO 1. " + dragSentence);
    EXPECT_EQ (chip.getHelpText(), chip.getTooltip());

    // Once a description is given, it replaces the label at the head of the tooltip.
    chip.setSource ("lfo1", "LFO 1", "Low-frequency oscillator", juce::Colours::orange, false);
    EXPECT_EQ (chip.getTooltip(), "Low-frequency oscillator. " + dragSentence);

    // Turning dragging off swaps the drag sentence for a plain choose sentence and the cursor for
    // the pointing hand.
    chip.setDraggable (false);
    EXPECT_EQ (chip.getTooltip(), "Low-frequency oscillator. Choose a modulation source.");
    EXPECT_EQ (chip.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // With an empty label the tooltip is only the drag sentence, with no leading ". ".
    widgets::SourceChip unnamed ("key", {});
    EXPECT_EQ (unnamed.getTooltip(), dragSentence);
}

TEST (SourceChip, ClickReturnAndSpaceActivateOtherKeysFallThrough)
{
    widgets::SourceChip chip ("velocity", "Velocity");
    int activations = 0;
    // A click, Return and Space each activate once, 3 in total. Other keys return false, so they
    // pass on to the parent.
    chip.setOnActivate ([&activations] { ++activations; });

    chip.mouseDown (mouseAt (chip, { 20, 20 }, left()));
    chip.mouseUp (mouseAt (chip, { 20, 20 }));
    EXPECT_EQ (activations, 1);

    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (chip.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (activations, 3);

    // A press that moved without starting a drag (no container here) activates nothing.
    chip.mouseDown (mouseAt (chip, { 20, 20 }, left()));
    // The pointer moves 40 px from the press with no drag-and-drop container above the chip. No
    // drag can start, and the release is not taken as a click.
    chip.mouseDrag (mouseAt (chip, { 60, 20 }, left(), 1, { 20, 20 }));
    chip.mouseUp (mouseAt (chip, { 60, 20 }, {}, 1, { 20, 20 }));
    EXPECT_EQ (activations, 3);
    EXPECT_FALSE (chip.isDraggingSource());
}

TEST (SourceChip, AccessibleButtonWhosePressAndMenuActivate)
{
    widgets::SourceChip chip ("modwheel", "Mod wheel");
    int activations = 0;
    chip.setOnActivate ([&activations] { ++activations; });

    // The accessibility handler presents the chip as a button. Both the press and showMenu actions
    // run the activate callback, so the count reaches 2.
    const auto handler = chip.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::button);
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::showMenu));
    EXPECT_EQ (activations, 2);
}

TEST (SourceChip, DragImageWidthFollowsTheLabel)
{
    // Builds a throwaway chip for each label and keeps only its drag image width.
    const auto widthOf = [] (const juce::String& label)
    {
        return widgets::SourceChip ("lfo1", label).createDragImage().getWidth();
    };

    // An empty label gives the 72 px minimum, and an overlong one is capped at 148 px.
    EXPECT_EQ (widthOf ({}), 72);
    EXPECT_EQ (widthOf ("A label far too long to fit the drag image of any source chip"), 148);

    const auto mid = juce::String ("Aftertouch");
    // For a label in between, the width is the ceiling of its glyph width in the label font plus
    // 56, kept within 72 to 148. The image height is fixed at 34.
    const auto measured = (int) std::ceil (typography::glyphBoundsWidth (typography::font (typography::TextStyle::label), mid));
    EXPECT_EQ (widthOf (mid), juce::jlimit (72, 148, measured + 56));
    EXPECT_EQ (widgets::SourceChip ("lfo1", mid).createDragImage().getHeight(), 34);
}

TEST (SourceChip, TransparentColourDrawsAHollowDotAndAModRingOutline)
{
    widgets::SourceChip chip ("dcw1Env", "DCW env 1");
    // A chip built without a colour draws the drag-image dot at (13, 17) in the mod-ring outline
    // colour, within 8 per channel.
    const auto image = chip.createDragImage();
    const auto modRing = theme::current().colour (theme::ColourRole::accentModRing);

    // The dot of the drag image, filled in the outline colour.
    EXPECT_TRUE (widget_test::close (image.getPixelAt (13, 17), modRing, 8));

    // Giving the source red turns the drag-image dot red.
    chip.setSource ("dcw1Env", "DCW env 1", {}, juce::Colours::red, false);
    EXPECT_TRUE (widget_test::close (chip.createDragImage().getPixelAt (13, 17), juce::Colours::red, 8));

    // On the chip: a filled dot in the source colour, hollow when muted.
    auto filled = widget_test::snapshot (chip);
    EXPECT_TRUE (widget_test::close (filled.getPixelAt (21, 22), juce::Colours::red, 8));
    chip.setMuted (true);
    auto hollow = widget_test::snapshot (chip);
    // A tolerance of 60 requires the muted pixel to be well away from red, not merely shifted a
    // little.
    EXPECT_FALSE (widget_test::close (hollow.getPixelAt (21, 22), juce::Colours::red, 60));
}

// A window-like container holding a chip and a drop target, driven through its peer so that the
// mouse source really drags, as it does in the editor.
struct DropTarget : juce::Component, juce::DragAndDropTarget
{
    // Accepts only drags described as "lfo1", counts each entry of such a drag and records the
    // description of every drop.
    bool isInterestedInDragSource (const SourceDetails& d) override { return d.description.toString() == "lfo1"; }
    void itemDragEnter (const SourceDetails&) override { ++enters; }
    void itemDropped (const SourceDetails& d) override { dropped.add (d.description.toString()); }

    int enters = 0;
    juce::StringArray dropped;
};

struct Container : juce::Component, juce::DragAndDropContainer
{
    // Places the chip at (10, 10) and the target over x 300 to 450, y 10 to 110. The point (360,
    // 40) used by the drag tests therefore lies inside the target.
    Container()
    {
        setSize (500, 200);
        chip.setTopLeftPosition (10, 10);
        target.setBounds (300, 10, 150, 100);
        addAndMakeVisible (chip);
        addAndMakeVisible (target);
    }

    // Counts drag operations that have finished on this container.
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override { ++ended; }

    widgets::SourceChip chip { "lfo1", "LFO 1" };
    DropTarget target;
    int ended = 0;
};

void send (juce::ComponentPeer& peer, juce::Point<float> pos, juce::ModifierKeys mods)
{
    // The static timestamp advances 20 ms per call, so each event carries a later time than the
    // one before, across all tests in this file.
    static juce::int64 time = juce::Time::currentTimeMillis();
    time += 20;
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, mods,
                           juce::MouseInputSource::defaultPressure, 0.0f, time);
}

TEST (SourceChip, DraggingOntoATargetDropsTheSourceId)
{
    Container container;
    widget_test::ignoreXErrors();
    // The container goes on the desktop so that it has a peer to feed events to.
    container.addToDesktop (0);
    container.setVisible (true);
    auto* peer = container.getPeer();
    ASSERT_NE (peer, nullptr);

    juce::StringArray events;
    int activations = 0;
    container.chip.setOnActivate ([&activations] { ++activations; });
    container.chip.setDragCallbacks ([&events] (const juce::String& id, juce::Colour) { events.add ("started " + id); },
                                     [&events] { events.add ("ended"); });

    // A buttonless move to (30, 30), over the chip, then a left press at the same point.
    send (*peer, { 30, 30 }, {});
    send (*peer, { 30, 30 }, left());

    // Nine drag events from x = 40 to 360 in 40 px steps. The pointer enters the target once x
    // reaches 300.
    for (float x = 40; x <= 360; x += 40)
        send (*peer, { x, 40 }, left());

    EXPECT_TRUE (container.isDragAndDropActive());
    EXPECT_TRUE (container.chip.isDraggingSource());
    EXPECT_GE (container.target.enters, 1);

    // Releasing over the target drops the chip's id. The message loop is pumped before the results
    // are read.
    send (*peer, { 360, 40 }, {});
    pump();

    EXPECT_EQ (container.target.dropped, juce::StringArray { "lfo1" });
    // The drag callbacks report the start with the source id and then the end. Because the press
    // became a drag, it never counts as an activation.
    EXPECT_EQ (events, (juce::StringArray { "started lfo1", "ended" }));
    EXPECT_EQ (activations, 0);
    EXPECT_FALSE (container.chip.isDraggingSource());
    container.removeFromDesktop();
}

TEST (SourceChip, NotDraggableNeverStartsADrag)
{
    Container container;
    widget_test::ignoreXErrors();
    container.addToDesktop (0);
    container.setVisible (true);
    auto* peer = container.getPeer();
    ASSERT_NE (peer, nullptr);
    // Dragging is turned off before the same press-and-sweep gesture as in the previous test.
    container.chip.setDraggable (false);

    int starts = 0, activations = 0;
    container.chip.setDragCallbacks ([&starts] (const juce::String&, juce::Colour) { ++starts; }, {});
    container.chip.setOnActivate ([&activations] { ++activations; });

    send (*peer, { 30, 30 }, left());

    for (float x = 40; x <= 360; x += 40)
        send (*peer, { x, 40 }, left());

    // No drag-and-drop is active even after the sweep across the target.
    EXPECT_FALSE (container.isDragAndDropActive());
    send (*peer, { 360, 40 }, {});
    pump();

    // Nothing started, the moved press did not count as a click, and the target received no drop.
    EXPECT_EQ (starts, 0);
    EXPECT_EQ (activations, 0);
    EXPECT_TRUE (container.target.dropped.isEmpty());
    container.removeFromDesktop();
}
} // namespace

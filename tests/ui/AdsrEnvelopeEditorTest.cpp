/*
 * Tests the envelope widgets: the time formatter, a graph-only AdsrRow at the amplitude card's
 * size, the AdsrEnvelopeEditor that pairs a graph row with knobs, and the AmpEnvelopePanel card.
 * The EnvelopeGraph fixture uses MatrixFixture's real processor and host log, and it moves
 * parameters without logging them, so each log holds only the gestures the row writes. Tests send
 * synthetic mouse events to the row and call timerCallback directly. That poll is what moves the
 * cached values, and with them the handles, to new parameter values.
 */
#include "ui/RoutingTestSupport.h"
#include "wicker/WidgetTestHost.h"

#include "ui/widgets/sound/AdsrEnvelopeEditor.h"
#include "ui/widgets/sound/AmpEnvelopePanel.h"
#include "ui/matrix/RoutingRegistry.h"
#include "processor/ChoiceLists.h"

namespace
{
using namespace lantern::test;
using lantern::ui::widgets::AdsrEnvelopeEditor;
using lantern::ui::widgets::AdsrRow;
using lantern::ui::widgets::AmpEnvelopePanel;
using wicker::widget_test::left;
using wicker::widget_test::mouseAt;

// The cases fix the unit boundary. 0.9996 s gives "1000ms", not seconds, so the unit follows the
// unrounded value. Sub-second times show whole milliseconds whatever the decimals are. Seconds
// keep their decimals, so 2.0 gives "2.0s".
TEST (EnvelopeTimeText, ShowsMillisecondsBelowASecondAndSecondsFromOne)
{
    struct Case { double seconds; int decimals; const char* text; };
    const Case cases[] {
        { 0.25, 1, "250ms" }, { 1.5, 1, "1.5s" }, { 0.9996, 1, "1000ms" },
        { 0.0004, 1, "0ms" }, { 2.0, 1, "2.0s" }, { 12.25, 2, "12.25s" },
    };

    // Streaming c.seconds names the failing input.
    for (const auto& c : cases)
        EXPECT_EQ (lantern::ui::widgets::formatEnvelopeTime (c.seconds, c.decimals), c.text) << c.seconds;
}

// A graph-only row of the amplitude card's size: its graph is 372 x 122 at (8, 4).
class EnvelopeGraph : public MatrixFixture
{
public:
    // With the knob row hidden, the graph fills the row. At 388 x 130 the graph is inset 8 px at
    // each side (388 - 16 = 372) and 4 px at top and bottom (130 - 8 = 122).
    EnvelopeGraph()
    {
        row.setGraphOnly (true);
        // The range has to admit the 122 px graph, or the graph height would be clamped away from
        // the card's.
        row.setGraphHeightRange (44, 204);
        row.setBounds (0, 0, 388, 130);
    }

    // The log stops listening during the write, so a test's setup values never show up in
    // log.events. It listens again afterwards so that the row's own writes do.
    void setNormalised (const juce::String& id, float v)
    {
        processor.removeListener (&log);
        processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (v);
        processor.addListener (&log);
    }

    // Reads the normalised 0..1 value, not the plain value.
    float normalised (const juce::String& id) { return processor.getValueTreeState().getParameter (id)->getValue(); }

    // One whole gesture: press, a single drag step, release. The press point goes with the later
    // events as the drag's origin, and the release carries no buttons.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        row.mouseDown (mouseAt (row, from, left()));
        row.mouseDrag (mouseAt (row, to, left(), 1, from));
        row.mouseUp (mouseAt (row, to, {}, 1, from));
    }

    lantern::ui::matrix::RoutingRegistry registry;
    // Parameters are passed in attack, decay, sustain, release order, and cachedValues and
    // handlePoints follow that order.
    AdsrRow row { processor.getValueTreeState(), "ampAttack", "ampDecay", "ampSustain", "ampRelease" };
};

// At the defaults: the attack peak sits 26.57 px in (372 / 14), the decay end twice as far
// (53.14), the sustain end the same distance from the right (372 - 53.14 = 318.86), and the
// release end at the bottom right. The sustain line is 36.6 px down, which is 0.3 of 122.
TEST_F (EnvelopeGraph, HandlesSitOnTheKnobScalesBeforeTheFirstPoll)
{
    const auto g = row.graphArea();
    EXPECT_EQ (g, juce::Rectangle<float> (8.0f, 4.0f, 372.0f, 122.0f));

    const auto p = row.handlePoints();
    EXPECT_NEAR (p[0].x, g.getX() + 26.57f, 0.01f);
    EXPECT_FLOAT_EQ (p[0].y, g.getY());
    EXPECT_NEAR (p[1].x, g.getX() + 53.14f, 0.01f);
    EXPECT_NEAR (p[1].y, g.getY() + 36.6f, 0.01f);
    EXPECT_NEAR (p[2].x, g.getX() + 318.86f, 0.01f);
    EXPECT_NEAR (p[2].y, g.getY() + 36.6f, 0.01f);
    EXPECT_NEAR (p[3].x, g.getRight(), 0.01f);
    EXPECT_FLOAT_EQ (p[3].y, g.getBottom());
}

// The hit test ranks points before segments. 18 px below the decay end still picks that point, but
// 19 px along the decay segment picks the segment, so a point's reach lies between 18 and 19 px.
// The hit area reaches outside the graph: x = 4 lies left of the graph's x = 8 yet is tested as
// inside. 19 px below the graph's bottom hits nothing.
TEST_F (EnvelopeGraph, HitTestPrefersPointsThenSegments)
{
    const auto p = row.handlePoints();
    // The decay segment's direction, to step along it away from its end.
    const auto along = (p[0] - p[1]) / p[0].getDistanceFrom (p[1]);

    struct Case { juce::Point<float> at; int handle; const char* what; };
    const Case cases[] {
        { p[1] + juce::Point<float> (0.0f, 18.0f), AdsrRow::decayEnd, "18 px below the decay end" },
        { p[1] + along * 19.0f, AdsrRow::decaySegment, "on the decay segment 19 px from its end" },
        { p[2] + juce::Point<float> (-100.0f, 0.0f), AdsrRow::sustainSegment, "on the sustain segment" },
        { p[3], AdsrRow::releaseEnd, "on the release end" },
        { { 4.0f, 60.0f }, AdsrRow::none, "inside the grown graph, near no handle" },
        { { 200.0f, 4.0f + 122.0f + 19.0f }, AdsrRow::none, "19 px below the graph" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (row.hitTestHandle (c.at), c.handle) << c.what;
}

// From decay 0.3, sustain 0.4 and release 0.5: moving the sustain end right by a tenth of the
// width takes 0.1 off release, with sustain and decay unchanged. A vertical move of half the
// graph's height adds 0.5 to sustain, and a second such move clamps sustain at 1.
TEST_F (EnvelopeGraph, DraggingTheSustainEndMovesSustainAndReleaseInGestures)
{
    setNormalised ("ampDecay", 0.3f);
    setNormalised ("ampSustain", 0.4f);
    setNormalised ("ampRelease", 0.5f);
    // The poll moves the handles to the values just set. Without it the drag would start from the
    // default positions.
    row.timerCallback();

    const auto g = row.graphArea();
    const auto start = row.handlePoints()[2];
    drag (start, start + juce::Point<float> (g.getWidth() * 0.1f, 0.0f));

    EXPECT_NEAR (normalised ("ampRelease"), 0.4f, 1.0e-3f);
    EXPECT_NEAR (normalised ("ampSustain"), 0.4f, 1.0e-3f);
    EXPECT_NEAR (normalised ("ampDecay"), 0.3f, 1.0e-6f);

    // Both gestures begin before any value is set and end together, so the host sees a single
    // combined edit.
    const std::vector<juce::String> expected { "begin ampSustain", "begin ampRelease", "set ampSustain", "set ampRelease",
                                               "end ampSustain", "end ampRelease" };
    EXPECT_EQ (log.events, expected);

    log.events.clear();
    row.timerCallback();
    const auto next = row.handlePoints()[2];
    // Half the height lifts sustain by 0.5 (0.4 to 0.9), so the graph's full height spans the
    // whole sustain range.
    drag (next, next - juce::Point<float> (0.0f, g.getHeight() * 0.5f));
    EXPECT_NEAR (normalised ("ampSustain"), 0.9f, 1.0e-3f);

    row.timerCallback();
    const auto top = row.handlePoints()[2];
    drag (top, top - juce::Point<float> (0.0f, g.getHeight() * 0.5f));
    EXPECT_FLOAT_EQ (normalised ("ampSustain"), 1.0f) << "clamped";
}

// The deltas are a tenth of the graph, 37.2 of 372 across and 12.2 of 122 up. The decay end moves
// two parameters, and each moved parameter gets exactly one begin and one end.
TEST_F (EnvelopeGraph, EachHandleWritesItsOwnParameters)
{
    struct Case { int handle; juce::Point<float> delta; std::vector<const char*> moved; };
    const Case cases[] {
        { AdsrRow::attackPeak, { 37.2f, 0.0f }, { "ampAttack" } },
        { AdsrRow::decayEnd, { 37.2f, -12.2f }, { "ampDecay", "ampSustain" } },
        { AdsrRow::releaseEnd, { -37.2f, 0.0f }, { "ampRelease" } },
    };

    for (const auto& c : cases)
    {
        // Each case starts from all four parameters at 0.5, so one case's drag cannot leak into
        // the next.
        for (const auto* id : { "ampAttack", "ampDecay", "ampSustain", "ampRelease" })
            setNormalised (id, 0.5f);

        row.timerCallback();
        log.events.clear();
        // A handle's id is one more than its point's index in handlePoints.
        const auto from = row.handlePoints()[(size_t) c.handle - 1];
        drag (from, from + c.delta);

        for (const auto* id : { "ampAttack", "ampDecay", "ampSustain", "ampRelease" })
        {
            const auto expectMoved = std::find_if (c.moved.begin(), c.moved.end(),
                                                   [id] (const char* m) { return juce::String (m) == id; })
                                     != c.moved.end();
            // A parameter counts as moved when it ends more than 0.05 from 0.5, and one that
            // should not move must stay within that distance.
            EXPECT_EQ (std::abs (normalised (id) - 0.5f) > 0.05f, expectMoved) << c.handle << " " << id;
            EXPECT_EQ (std::count (log.events.begin(), log.events.end(), juce::String ("begin ") + id), expectMoved ? 1 : 0);
            EXPECT_EQ (std::count (log.events.begin(), log.events.end(), juce::String ("end ") + id), expectMoved ? 1 : 0);
        }
    }
}

// Hover follows mouseMove. Releasing a drag over another handle lights that handle at once,
// without waiting for a further move.
TEST_F (EnvelopeGraph, HoverFollowsThePointerAndReleaseOverAnotherHandle)
{
    const auto p = row.handlePoints();
    row.mouseMove (mouseAt (row, p[0]));
    EXPECT_EQ (row.getHoverHandle(), AdsrRow::attackPeak);

    // Dragging the attack peak onto the decay end: releasing there lights the decay end at once.
    row.mouseDown (mouseAt (row, p[0], left()));
    EXPECT_EQ (row.getDragHandle(), AdsrRow::attackPeak);
    row.mouseUp (mouseAt (row, p[1], {}, 1, p[0]));
    EXPECT_EQ (row.getDragHandle(), AdsrRow::none);
    EXPECT_EQ (row.getHoverHandle(), AdsrRow::decayEnd);

    // (500, 500) lies outside the 388 x 130 row, so hover clears.
    row.mouseExit (mouseAt (row, { 500.0f, 500.0f }));
    EXPECT_EQ (row.getHoverHandle(), AdsrRow::none);
}

// This press hits no handle (see the hit-test cases), so dragging from it must start no gesture at
// all.
TEST_F (EnvelopeGraph, APressAwayFromTheHandlesWritesNothing)
{
    row.mouseDown (mouseAt (row, { 4.0f, 60.0f }, left()));
    row.mouseDrag (mouseAt (row, { 100.0f, 10.0f }, left(), 1, { 4.0f, 60.0f }));
    row.mouseUp (mouseAt (row, { 100.0f, 10.0f }, {}, 1, { 4.0f, 60.0f }));
    EXPECT_TRUE (log.events.empty());
}

// Index 2 of the cache is sustain. A change of a millionth stays under the poll's threshold, so
// the decay end keeps its exact position.
TEST_F (EnvelopeGraph, PollFollowsTheParametersAndIgnoresTinyMoves)
{
    setNormalised ("ampSustain", 0.25f);
    row.timerCallback();
    EXPECT_FLOAT_EQ (row.getCachedValues()[2], 0.25f);

    const auto before = row.handlePoints()[1];
    setNormalised ("ampSustain", 0.250001f);
    row.timerCallback();
    EXPECT_EQ (row.handlePoints()[1], before);
}

// The editor's knobs and the parameters follow each other both ways. The compact knob labels ("A")
// differ from the graph row's knob labels ("ATTACK").
TEST_F (EnvelopeGraph, KnobsAndParametersFollowEachOther)
{
    AdsrEnvelopeEditor editor (processor.getValueTreeState(), "ampAttack", "ampDecay", "ampSustain", "ampRelease");
    auto& tree = processor.getValueTreeState();

    editor.getSustainKnob()->setValue (0.6, juce::sendNotificationSync);
    EXPECT_NEAR (tree.getRawParameterValue ("ampSustain")->load(), 0.6f, 1.0e-3f);

    setNormalised ("ampRelease", 0.2f);
    // The knob holds plain values, so normalised 0.2 is converted through the parameter's range
    // before comparing.
    const auto plain = tree.getParameter ("ampRelease")->convertFrom0to1 (0.2f);
    EXPECT_NEAR (editor.getReleaseKnob()->getValue(), plain, 1.0e-3);
    EXPECT_EQ (editor.getAttackKnob()->getLabel(), "A");
    EXPECT_EQ (editor.getGraphRow().getKnob (0)->getLabel(), "ATTACK");
}

// A bare row is 280 x 141 and gets no graph, because the graph needs 48 and the knobs 120. At 168
// the graph gets exactly 48. For the row, setGraphHeightRange (10, 5) gives 16 for both bounds;
// for the editor it gives 10, so in both the maximum is never below the minimum.
TEST_F (EnvelopeGraph, RowsAndEditorLayOutAsTheCardsNeed)
{
    auto& tree = processor.getValueTreeState();
    AdsrRow standalone (tree, "ampAttack", "ampDecay", "ampSustain", "ampRelease");
    EXPECT_EQ (standalone.getBounds(), juce::Rectangle<int> (0, 0, 280, 141));
    EXPECT_TRUE (standalone.graphArea().isEmpty()) << "141 < 48 + 120";
    EXPECT_TRUE (standalone.getKnobRow().isVisible());

    standalone.setSize (280, 168);
    EXPECT_FLOAT_EQ (standalone.graphArea().getHeight(), 48.0f);

    standalone.setGraphHeightRange (10, 5);
    EXPECT_EQ (standalone.getMinGraphHeight(), 16);
    EXPECT_EQ (standalone.getMaxGraphHeight(), 16);

    AdsrEnvelopeEditor editor (tree, "osc1DcwAttack", "osc1DcwDecay", "osc1DcwSustain", "osc1DcwRelease");
    editor.setGraphHeightRange (10, 5);
    EXPECT_EQ (editor.getMinGraphHeight(), 10);
    EXPECT_EQ (editor.getMaxGraphHeight(), 10);

    // At 172 x 120 the graph row takes the minimum of 36, and its graph is inset to 156 x 28. The
    // knob row starts 8 px below, at 44, and takes the remaining 76.
    editor.setGraphHeightRange (36, 44);
    editor.setBounds (0, 0, 172, 120);
    EXPECT_EQ (editor.getGraphRow().getBounds(), juce::Rectangle<int> (0, 0, 172, 36));
    EXPECT_EQ (editor.getGraphRow().graphArea(), juce::Rectangle<float> (8.0f, 4.0f, 156.0f, 28.0f));
    EXPECT_EQ (editor.getKnobRow().getBounds(), juce::Rectangle<int> (0, 44, 172, 76));

    juce::Component leading;
    // A leading control is adopted as a child and placed 44 px wide at the left. The knob row then
    // moves right by 44 + 8 to 52 and narrows to 120. Passing nullptr detaches it again.
    editor.setLeadingControl (&leading);
    EXPECT_EQ (leading.getParentComponent(), &editor);
    EXPECT_EQ (leading.getBounds(), juce::Rectangle<int> (0, 44, 44, 76));
    EXPECT_EQ (editor.getKnobRow().getBounds(), juce::Rectangle<int> (52, 44, 120, 76));
    editor.setLeadingControl (nullptr);
    EXPECT_EQ (leading.getParentComponent(), nullptr);
}

// In the 420 x 312 card: the title is inset 20 at the sides, and the envelope 16. The graph row is
// 130 high, and the knob row sits 8 below it at 138 and takes the remaining 96. Its inner knob row
// is inset 8 at each side with 4 px gaps.
TEST_F (EnvelopeGraph, AmpCardPlacesTitleGraphAndKnobs)
{
    AmpEnvelopePanel panel (processor.getValueTreeState(), processor, registry);
    panel.setBounds (0, 0, 420, 312);

    EXPECT_EQ (panel.getTitle().getBounds(), juce::Rectangle<int> (20, 8, 380, 22));
    EXPECT_EQ (panel.getTitle().getTitleText(), "AMP ENV");
    auto& envelope = panel.getEnvelope();
    EXPECT_EQ (envelope.getBounds(), juce::Rectangle<int> (16, 62, 388, 234));
    EXPECT_EQ (envelope.getGraphRow().getBounds(), juce::Rectangle<int> (0, 0, 388, 130));
    EXPECT_EQ (envelope.getGraphRow().graphArea(), juce::Rectangle<float> (8.0f, 4.0f, 372.0f, 122.0f));
    EXPECT_EQ (envelope.getKnobRow().getBounds(), juce::Rectangle<int> (0, 138, 388, 96));
    EXPECT_EQ (envelope.getKnobRow().getKnobRow().getBounds(), juce::Rectangle<int> (8, 0, 372, 96));
    EXPECT_EQ (envelope.getKnobRow().getKnobRow().getGap(), 4);
    EXPECT_EQ (panel.getProperties()["lanternHierarchyTier"].toString(), "primary");

}

// Building the card registers its four knobs in A, D, S, R order, each under its own parameter's
// destination.
TEST_F (EnvelopeGraph, AmpCardKnobsAreRoutableToTheirDestinations)
{
    {
        AmpEnvelopePanel panel (processor.getValueTreeState(), processor, registry);
        auto& envelope = panel.getEnvelope();
        const std::vector<juce::Component*> knobs { envelope.getAttackKnob(), envelope.getDecayKnob(),
                                                    envelope.getSustainKnob(), envelope.getReleaseKnob() };
        ASSERT_EQ (registry.knobs.size(), 4u);

        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (registry.knobs[i].component.get(), knobs[i]);
            EXPECT_EQ (registry.knobs[i].destination, modDestinationIndexFor (juce::StringArray { "ampAttack", "ampDecay", "ampSustain", "ampRelease" }[(int) i]));
        }
    }
}
} // namespace

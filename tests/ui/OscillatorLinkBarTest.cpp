/*
 * Tests that drive a DetuneBar built on the fixture's processor and routing. Each test writes
 * parameters through set(), which pumps the message loop so the bar's listeners and the oscillator
 * link can react. It then checks three things: plain parameter values, the host log of set, begin
 * and end events, and the bar's knobs. Tests whose copies or conversions are delivered
 * asynchronously pump twice, so that a copy and the notification it raises have both settled
 * before the assertions run.
 */
#include "ui/CardTestSupport.h"

#include "processor/ChoiceLists.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/sound/DetuneBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

// The oscillator link bar against a real processor: its knobs edit their parameters in host
// gestures, the unit choice rebinds DETUNE between cents and Hz keeping the pitch, and the
// oscillator relation's "edit" copies every per-oscillator change across once.
namespace
{
using lantern::test::CardFixture;
using lantern::test::displayedText;
using lantern::test::HostLog;
using lantern::ui::widgets::DetuneBar;
using wicker::widget_test::pump;

// The enumerator values are the plain values of oscRelation, so tests cast them to float when
// writing the parameter.
enum Relation { freeRelation = 0, editRelation = 1, followRelation = 2 };

class LinkBar : public CardFixture
{
protected:
    // Every test starts in cents with the free relation: DETUNE is bound to osc2Detune and nothing
    // is mirrored. 204 by 312 is the size whose layout LayoutAtTheDesignSize checks.
    LinkBar()
    {
        set ("detuneMode", 0.0f);
        set ("oscRelation", (float) freeRelation);
        bar.setSize (204, 312);
    }

    // A host or preset write, delivered to the bar's listeners.
    void set (const juce::String& id, float plainValue)
    {
        harness.setParameter (id, plainValue);
        // Without the pump, a listener reacting on the message thread would not have run before
        // the caller's next check.
        pump();
    }

    // The base class members harness and routing are built before this derived member, so the bar
    // can take references to them here.
    DetuneBar bar { harness.processor, routing };
};

TEST_F (LinkBar, KnobsEditTheirParametersInOneGestureAndFollowThemBack)
{
    struct Case
    {
        wicker::widgets::Knob* knob;
        const char* label;
        const char* tooltip;
        const char* id;
        double value;
    };

    // Each value lies inside its parameter's range, so the plain value read back should equal it
    // to within 1e-3.
    const Case cases[] = {
        { &bar.getDetuneKnob(), "DETUNE", "Osc 2 detune", "osc2Detune", -7.0 },
        { &bar.getDriftKnob(), "DRIFT", "Oscillator drift", "oscDrift", 0.4 },
        { &bar.getPhaseKnob(), "PHASE", "Osc 2 phase offset", "osc2PhaseOffset", 90.0 },
        { &bar.getStereoKnob(), "STEREO", "Stereo width", "stereoWidth", 0.75 },
        { &bar.getMorphKnob(), "MORPH", "Wave morph", "pdMorphAmount", 0.2 },
        { &bar.getModeKnob(), "MODE", "Osc combine mode", "mode", 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.knob->getLabel(), c.label);
        // Tooltips may carry more lines, so only the text before the first newline is compared.
        EXPECT_EQ (c.knob->getTooltip().upToFirstOccurrenceOf ("\n", false, false), c.tooltip);

        // Clearing the log first leaves only this knob's gesture to compare against.
        log.events.clear();
        ASSERT_TRUE (wicker::widgets::setValueAsGesture (*c.knob, c.value));
        EXPECT_NEAR (plain (c.id), c.value, 1.0e-3);
        EXPECT_EQ (log.events, HostLog::gesture (c.id));

        // This writes normalised zero from the parameter side. The knob must follow back to its
        // start, which is checked as a proportion because the plain minimums differ, for example
        // negative for DETUNE.
        parameter (c.id).setValueNotifyingHost (0.0f);
        EXPECT_NEAR (c.knob->valueToProportionOfLength (c.knob->getValue()), 0.0, 1.0e-6);
    }

    EXPECT_EQ (bar.getDetuneUnitChoice().getComboBox().getTooltip(), "Detune unit");
}

TEST_F (LinkBar, ModeRestsOnlyAtMixOrRing)
{
    // Each attempt snaps to the nearer detent: 0.3 rests at 0 (MIX), while 0.7 and 1.0 rest at 1
    // (RING).
    for (const auto& [attempt, rest] : { std::pair { 0.3, 0.0 }, std::pair { 0.7, 1.0 }, std::pair { 1.0, 1.0 } })
    {
        ASSERT_TRUE (wicker::widgets::setValueAsGesture (bar.getModeKnob(), attempt));
        EXPECT_EQ (bar.getModeKnob().getValue(), rest) << attempt;
        EXPECT_EQ (plain ("mode"), (float) rest) << attempt;
    }

    EXPECT_EQ (bar.getModeKnob().getDetents(), (std::vector<double> { 0.0, 1.0 }));
}

TEST_F (LinkBar, RoutingFollowsTheBoundDetuneParameter)
{
    // The lambda finds the routing entry registered for this component and returns its
    // destination, or -1 when the component has no entry.
    const auto destinationOf = [this] (juce::Component& c)
    {
        for (const auto& e : routing.knobs)
            if (e.component.get() == &c)
                return e.destination;

        return -1;
    };

    EXPECT_EQ (destinationOf (bar.getDetuneKnob()), modDestinationIndexFor ("osc2Detune"));
    EXPECT_EQ (destinationOf (bar.getDriftKnob()), modDestinationIndexFor ("oscDrift"));
    EXPECT_EQ (destinationOf (bar.getPhaseKnob()), modDestinationIndexFor ("osc2PhaseOffset"));
    EXPECT_EQ (destinationOf (bar.getMorphKnob()), modDestinationIndexFor ("pdMorphAmount"));
    // STEREO and MODE carry no modulation destination, so neither appears in the routing.
    EXPECT_EQ (destinationOf (bar.getStereoKnob()), -1);
    EXPECT_EQ (destinationOf (bar.getModeKnob()), -1);

    juce::Component dragSource;
    // The drag is described as coming from "lfo1". Only a routed knob accepts it.
    const juce::DragAndDropTarget::SourceDetails lfoDrag ("lfo1", &dragSource, {});
    EXPECT_TRUE (bar.getDetuneKnob().isInterestedInDragSource (lfoDrag));
    EXPECT_FALSE (bar.getStereoKnob().isInterestedInDragSource (lfoDrag));
    EXPECT_FALSE (bar.getModeKnob().isInterestedInDragSource (lfoDrag));

    // Switching to Hz must repoint DETUNE's routing entry. The next check proves the two
    // destinations differ, so this assertion is not vacuous.
    set ("detuneMode", 1.0f);
    EXPECT_EQ (destinationOf (bar.getDetuneKnob()), modDestinationIndexFor ("osc2DetuneHz"));
    EXPECT_NE (modDestinationIndexFor ("osc2DetuneHz"), modDestinationIndexFor ("osc2Detune"));
}

TEST_F (LinkBar, UnitSwitchRebindsDetuneAndKeepsThePitch)
{
    struct Case
    {
        // Worked example: 12 cents at 440 Hz is 440 × (2^(12/1200) − 1) = 440 × 0.006956 ≈ 3.0609
        // Hz, and −50 cents gives about −12.5259 Hz.
        float cents;
        float hz;     // after switching to Hz
        float back;   // cents after switching back
    };

    // 100 cents is 26.16 Hz at 440 Hz, beyond the Hz range: it lands on 20 Hz, which is 76.96 cents.
    const Case cases[] = { { 12.0f, 3.0609f, 12.0f }, { 0.0f, 0.0f, 0.0f }, { -50.0f, -12.5259f, -50.0f }, { 100.0f, 20.0f, 76.96f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cents);
        set ("osc2Detune", c.cents);

        log.events.clear();
        set ("detuneMode", 1.0f);
        EXPECT_EQ (bar.getCurrentDetuneId(), "osc2DetuneHz");
        EXPECT_NEAR (plain ("osc2DetuneHz"), c.hz, 0.01f);
        // The mode write comes first. The converted value then reaches the host as a single
        // gesture on the Hz parameter.
        EXPECT_EQ (log.events, (std::vector<juce::String> { "set detuneMode", "begin osc2DetuneHz", "set osc2DetuneHz", "end osc2DetuneHz" }));

        // DETUNE now edits the Hz parameter.
        EXPECT_NEAR (bar.getDetuneKnob().getValue(), c.hz, 0.01);
        // A maximum of 20 shows the knob's range was rebound along with its parameter, not just
        // its value.
        EXPECT_EQ (bar.getDetuneKnob().getMaximum(), 20.0);

        set ("detuneMode", 0.0f);
        EXPECT_EQ (bar.getCurrentDetuneId(), "osc2Detune");
        EXPECT_NEAR (plain ("osc2Detune"), c.back, 0.02f);
        EXPECT_NEAR (bar.getDetuneKnob().getValue(), c.back, 0.02);
    }

    set ("detuneMode", 1.0f);
    log.events.clear();
    // Once rebound, a knob gesture lands on osc2DetuneHz, not on the cents parameter.
    ASSERT_TRUE (wicker::widgets::setValueAsGesture (bar.getDetuneKnob(), 2.5));
    EXPECT_EQ (log.events, HostLog::gesture ("osc2DetuneHz"));
}

TEST_F (LinkBar, ValueTexts)
{
    struct Case
    {
        wicker::widgets::Knob* knob;
        const char* id;
        float value;
        juce::String text;
    };

    // Cents and degrees are signed with "+" when positive and carry no sign at zero. Fractions
    // such as 0.4 display as percentages (40%).
    const Case cases[] = {
        { &bar.getDetuneKnob(), "osc2Detune", 12.0f, "+12 ct" },   { &bar.getDetuneKnob(), "osc2Detune", 0.0f, "0 ct" },
        { &bar.getDetuneKnob(), "osc2Detune", -7.0f, "-7 ct" },    { &bar.getPhaseKnob(), "osc2PhaseOffset", 90.0f, juce::CharPointer_UTF8 ("+90\xc2\xb0") },
        { &bar.getPhaseKnob(), "osc2PhaseOffset", 0.0f, juce::CharPointer_UTF8 ("0\xc2\xb0") },
        { &bar.getPhaseKnob(), "osc2PhaseOffset", -45.0f, juce::CharPointer_UTF8 ("-45\xc2\xb0") },
        { &bar.getDriftKnob(), "oscDrift", 0.4f, "40%" },          { &bar.getStereoKnob(), "stereoWidth", 1.0f, "100%" },
        { &bar.getMorphKnob(), "pdMorphAmount", 0.0f, "0%" },      { &bar.getModeKnob(), "mode", 0.0f, "MIX" },
        { &bar.getModeKnob(), "mode", 1.0f, "RING" },
    };

    for (const auto& c : cases)
    {
        set (c.id, c.value);
        EXPECT_EQ (displayedText (*c.knob), c.text) << c.id << " " << c.value;
    }

    set ("detuneMode", 1.0f);

    // Hz texts keep one decimal place even at zero, unlike the whole-number cents texts.
    for (const auto& [hz, text] : { std::pair { 2.5f, "+2.5 Hz" }, std::pair { 0.0f, "0.0 Hz" }, std::pair { -1.0f, "-1.0 Hz" } })
    {
        set ("osc2DetuneHz", hz);
        EXPECT_EQ (displayedText (bar.getDetuneKnob()), text);
    }
}

TEST_F (LinkBar, EditRelationCopiesEachOscillatorChangeOnce)
{
    // Each suffix is tested with both the osc1 and osc2 prefixes.
    const juce::StringArray suffixes { "Wave", "DcwDepth", "DcwAttack", "DcwDecay", "DcwSustain",
                                       "DcwRelease", "Level", "PulseWidth", "Semitone", "Fine" };

    set ("oscRelation", (float) editRelation);

    for (const auto& suffix : suffixes)
    {
        for (const auto& [from, to] : { std::pair<juce::String, juce::String> { "osc1", "osc2" }, { "osc2", "osc1" } })
        {
            SCOPED_TRACE (from + suffix);
            auto& source = parameter (from + suffix);
            // The new value lies on the other side of 0.5 from the current normalised value, so
            // the write always changes the parameter. For example, a current 0.0 gets 0.8.
            const auto value = source.getValue() > 0.5f ? 0.2f : 0.8f;

            log.events.clear();
            source.setValueNotifyingHost (value);
            // The first pump delivers the source change to the link. The second lets the copy and
            // its own notification settle.
            pump();
            pump();

            EXPECT_NEAR (parameter (to + suffix).getValue(), source.getValue(), 1.0e-6f);
            // The link must make exactly one gesture on the other side and never copy back onto
            // the source.
            EXPECT_EQ (log.events, (std::vector<juce::String> { "set " + from + suffix, "begin " + to + suffix,
                                                                 "set " + to + suffix, "end " + to + suffix }));
        }
    }

    // Parameters outside the per-oscillator set are never mirrored.
    log.events.clear();
    // osc2Detune has no osc1 counterpart in the suffix set, so the log must hold only the write
    // itself.
    set ("osc2Detune", 30.0f);
    pump();
    EXPECT_EQ (log.events, (std::vector<juce::String> { "set osc2Detune" }));
}

TEST_F (LinkBar, ANewerValueWinsOverTheLinksOwnEcho)
{
    // Writes the newer value right after the link copies the first one, as a host or a second
    // edit can: it arrives while the copy's own notification is still queued.
    struct WriteWhenCopied final : juce::AudioProcessorValueTreeState::Listener
    {
        // When armed, the first change seen on the copied side queues the newer write.
        // std::exchange disarms the writer, so at most one such write is queued.
        void parameterChanged (const juce::String&, float) override
        {
            if (std::exchange (armed, false))
                juce::MessageManager::callAsync (next);
        }

        bool armed = false;
        std::function<void()> next;
    };

    struct Case
    {
        const char* suffix;
        float first, second;
        bool echoQueued;
    };

    const Case cases[] = {
        { "Semitone", 3.0f, 7.0f, false }, { "Semitone", 3.0f, 7.0f, true },
        { "Fine", 12.0f, -20.0f, false },  { "Fine", 12.0f, -20.0f, true },
    };

    set ("oscRelation", (float) editRelation);
    auto& state = harness.processor.getValueTreeState();

    for (const auto& c : cases)
    {
        const juce::String one = juce::String ("osc1") + c.suffix, two = juce::String ("osc2") + c.suffix;
        SCOPED_TRACE (one + (c.echoQueued ? " with the echo queued" : " with nothing delivered"));
        // Zeroing both sides and pumping clears any copies left by the previous case before the
        // log is cleared.
        set (one, 0.0f);
        set (two, 0.0f);
        pump();
        log.events.clear();

        WriteWhenCopied writer;
        writer.next = [&] { harness.setParameter (one, c.second); };
        state.addParameterListener (two, &writer);

        harness.setParameter (one, c.first);

        // With the echo queued, the link copies first and then second, giving two begins on the
        // other side. Writing second at once, before any pump, lets the link see only the latest
        // value, giving one begin.
        if (c.echoQueued)
            writer.armed = true;
        else
            harness.setParameter (one, c.second);

        pump();
        pump();
        // The listener must be removed before writer goes out of scope at the end of the
        // iteration.
        state.removeParameterListener (two, &writer);

        EXPECT_FLOAT_EQ (plain (one), c.second);
        EXPECT_FLOAT_EQ (plain (two), c.second);

        // One copy for each value the link saw, and never one back onto the edited side.
        const auto begins = [&] (const juce::String& id) { return std::count (log.events.begin(), log.events.end(), "begin " + id); };
        EXPECT_EQ (begins (one), 0);
        EXPECT_EQ (begins (two), c.echoQueued ? 2 : 1);
    }
}

TEST_F (LinkBar, FreeAndFollowMirrorNothing)
{
    // Neither the free nor the follow relation may copy osc1Semitone onto osc2.
    for (const auto relation : { freeRelation, followRelation })
    {
        set ("oscRelation", (float) relation);
        set ("osc2Semitone", 0.0f);

        log.events.clear();
        set ("osc1Semitone", 7.0f);
        pump();

        EXPECT_EQ (log.events, (std::vector<juce::String> { "set osc1Semitone" })) << relation;
        EXPECT_EQ (plain ("osc2Semitone"), 0.0f);
    }
}

TEST_F (LinkBar, ALoadedStateKeepsBothOscillatorsAndBothDetuneValuesAsStored)
{
    auto& processor = harness.processor;

    // The stored state: the edit link on, yet the oscillators apart, in Hz with both detunes set.
    const auto store = [this]
    {
        set ("detuneMode", 1.0f);
        set ("osc2Detune", 12.0f);
        set ("osc2DetuneHz", 5.0f);
        set ("osc1Semitone", 0.0f);
        set ("osc2Semitone", 7.0f);
        set ("oscRelation", (float) editRelation);
    };

    const auto disturb = [this]
    {
        // Free is set first so the semitone writes that follow are not mirrored. Both detunes are
        // then overwritten after the mode switch.
        set ("oscRelation", (float) freeRelation);
        set ("detuneMode", 0.0f);
        set ("osc1Semitone", 3.0f);
        set ("osc2Semitone", 3.0f);
        set ("osc2Detune", -20.0f);
        set ("osc2DetuneHz", -3.0f);
    };

    struct Loader
    {
        const char* name;
        std::function<std::function<void()>()> capture; // returns what puts the captured state back
    };

    // Each capture records the state now and returns a closure that restores it through one of
    // three paths: preset XML, host chunk, or parameter tree. Shared pointers keep the captured
    // data alive in the copyable std::function.
    const Loader loaders[] = {
        { "preset", [&processor]
          {
              std::shared_ptr<juce::XmlElement> document (processor.buildPresetState());
              return std::function<void()> ([&processor, document] { processor.applyPresetState (*document); });
          } },
        { "host chunk", [&processor]
          {
              auto chunk = std::make_shared<juce::MemoryBlock>();
              processor.getStateInformation (*chunk);
              return std::function<void()> ([&processor, chunk] { processor.setStateInformation (chunk->getData(), (int) chunk->getSize()); });
          } },
        { "snapshot", [&processor]
          {
              const auto tree = processor.getValueTreeState().copyState();
              // The recall receives a deep copy, leaving the captured tree unchanged.
              return std::function<void()> ([&processor, tree] { processor.recallParameterState (tree.createCopy()); });
          } },
    };

    for (const auto& loader : loaders)
    {
        SCOPED_TRACE (loader.name);
        store();
        const auto load = loader.capture();
        disturb();

        // A load must neither mirror the edit relation (osc1 0 against osc2 7) nor convert either
        // detune on the mode change.
        load();
        pump();
        pump();

        EXPECT_EQ (plain ("oscRelation"), (float) editRelation);
        EXPECT_EQ (plain ("detuneMode"), 1.0f);
        EXPECT_EQ (plain ("osc1Semitone"), 0.0f);
        EXPECT_EQ (plain ("osc2Semitone"), 7.0f);
        EXPECT_NEAR (plain ("osc2Detune"), 12.0f, 1.0e-3f);
        EXPECT_NEAR (plain ("osc2DetuneHz"), 5.0f, 1.0e-3f);
        EXPECT_EQ (bar.getDetuneKnob().getValue(), plain ("osc2DetuneHz")) << "DETUNE is bound to Hz";
    }

    // After a load, edits by hand are linked and converted again.
    set ("osc1Semitone", 5.0f);
    pump();
    EXPECT_EQ (plain ("osc2Semitone"), 5.0f);
    set ("detuneMode", 0.0f);
    // Switching back to cents converts the stored 5 Hz: 1200 × log2(445/440) ≈ 19.55 cents.
    EXPECT_NEAR (plain ("osc2Detune"), 1200.0f * std::log2 (445.0f / 440.0f), 0.05f);
}

TEST_F (LinkBar, LinkLineShowsWhileEditOrFollow)
{
    // Each call renders a fresh snapshot. Row 34 is where the link line is read, with x 100 at its
    // middle and x 12 at its end mark.
    const auto lineColourAt = [this] (int x)
    {
        const auto image = wicker::widget_test::snapshot (bar);
        return image.getPixelAt (x, 34);
    };

    struct Case
    {
        Relation relation;
        bool line;
    };

    // The background is sampled under the free relation set by the constructor, while no line is
    // drawn.
    const auto background = lineColourAt (100);

    for (const auto& c : { Case { editRelation, true }, Case { followRelation, true }, Case { freeRelation, false } })
    {
        set ("oscRelation", (float) c.relation);
        const auto middle = lineColourAt (100);
        const auto endMark = lineColourAt (12);
        EXPECT_EQ (middle != background, c.line) << c.relation;
        EXPECT_EQ (endMark != background, c.line) << c.relation;
    }

    // Following draws the stronger line.
    set ("oscRelation", (float) editRelation);
    const auto edit = lineColourAt (100);
    set ("oscRelation", (float) followRelation);
    const auto follow = lineColourAt (100);
    const auto accent = lantern::ui::palette::accentPrimary;
    // The distance is the sum of the absolute RGB differences from the accent colour; a smaller
    // distance counts as a stronger line.
    const auto distance = [accent] (juce::Colour c)
    { return std::abs (c.getRed() - accent.getRed()) + std::abs (c.getGreen() - accent.getGreen()) + std::abs (c.getBlue() - accent.getBlue()); };
    EXPECT_LT (distance (follow), distance (edit));
}

TEST_F (LinkBar, LayoutAtTheDesignSize)
{
    // These bounds hold at the 204 by 312 size set in the constructor.
    EXPECT_EQ (bar.getTitle().getBounds(), juce::Rectangle<int> (20, 8, 164, 22));
    EXPECT_EQ (bar.getDetuneKnob().getBounds(), juce::Rectangle<int> (22, 60, 44, 96));
    EXPECT_EQ (bar.getDetuneUnitChoice().getBounds(), juce::Rectangle<int> (18, 156, 52, 22));
    EXPECT_EQ (bar.getDriftKnob().getBounds(), juce::Rectangle<int> (79, 60, 44, 96));
    EXPECT_EQ (bar.getPhaseKnob().getBounds(), juce::Rectangle<int> (137, 60, 44, 96));
    EXPECT_EQ (bar.getStereoKnob().getBounds(), juce::Rectangle<int> (22, 194, 44, 96));
    EXPECT_EQ (bar.getMorphKnob().getBounds(), juce::Rectangle<int> (79, 194, 44, 96));
    EXPECT_EQ (bar.getModeKnob().getBounds(), juce::Rectangle<int> (137, 194, 44, 96));

    // 212 px high: content 142 px, a 118 px first row, a 16 px gap and an 8 px second row.
    bar.setSize (204, 212);
    EXPECT_EQ (bar.getDriftKnob().getBounds(), juce::Rectangle<int> (79, 54, 44, 96));
    // At this height the second row keeps its x positions but is only 8 px tall.
    EXPECT_EQ (bar.getMorphKnob().getBounds(), juce::Rectangle<int> (79, 188, 44, 8));
}
} // namespace

/*
 * Checks the FX page's effect cards against a real processor harness. A fixture builds one FxPage
 * over a processor and a routing registry. Helpers synthesize mouse events to drag a knob, and a
 * parameter listener counts gesture begins, ends and value changes, so each test can check that a
 * control edits its own parameter inside one host gesture. Row tables pair each card, by its index
 * in page order, with expected labels, ids, routability, choices, tooltips and texts. The layout
 * tests build single cards alone at chosen sizes and compare their bounds with exact pixel
 * rectangles.
 */
#include "support/ProcessorHarness.h"
#include "ui/matrix/RoutingRegistry.h"
#include "wicker/WidgetTestHost.h"

#include "ui/widgets/effects/EffectCards.h"
#include "ui/widgets/effects/FxPage.h"
#include "processor/ChoiceLists.h"

#include <gtest/gtest.h>

#include <vector>

// The effect cards against a real processor: every control edits the parameter it names, inside a
// host gesture; the enable chips switch their effect and dim the card; the value texts and the card
// layout.
namespace
{
using lantern::test::ProcessorHarness;
using lantern::ui::widgets::EffectCard;
using lantern::ui::widgets::FxPage;
using wicker::widget_test::pump;

// Counts the host gestures and changes of one parameter.
struct CardGestureCounter final : juce::AudioProcessorParameter::Listener
{
    // Registers in the constructor and unregisters in the destructor, so a counter must not
    // outlive its parameter; the tests create it after their own setup write, so that write is not
    // counted.
    explicit CardGestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~CardGestureCounter() override { parameter.removeListener (this); }

    // Every value change counts, inside a gesture or not, so one drag can yield several.
    void parameterValueChanged (int, float) override { ++changes; }
    // A start adds to begins and an end adds to ends; one balanced gesture reads 1 and 1.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, changes = 0, ends = 0;
};

// The component is both event and originating component, event and down times are the same
// instant, the click count is one, and the dragged flag is set whenever pos differs from down.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods, juce::Point<float> down)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, mods, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, pos != down };
}

// A left-button drag from the dial's centre, straight up, in five steps.
void dragUp (wicker::widgets::Knob& knob, float pixels)
{
    // The button flag is held through the down and drag events; the mouse-up carries empty
    // modifiers because the button is released.
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const auto from = knob.dialCentre();
    knob.mouseDown (mouseEvent (knob, from, left, from));

    // Step k moves to pixels * k / 5 above the centre, so 50 px gives 10, 20, 30, 40 and 50; every
    // event keeps the original down point, so the knob measures the drag from there.
    for (int step = 1; step <= 5; ++step)
        knob.mouseDrag (mouseEvent (knob, from.translated (0.0f, -pixels * (float) step / 5.0f), left, from));

    const auto to = from.translated (0.0f, -pixels);
    knob.mouseUp (mouseEvent (knob, to, {}, from));
}

class EffectCards : public testing::Test
{
protected:
    // The cards only lay out once the page has a size; the 44 by 96 knob size checked below is
    // measured at this one.
    EffectCards() { page.setSize (1332, 640); }

    // The cards in page order: voice rack, then master rack.
    std::vector<EffectCard*> cards() const
    {
        // The order must match the Card enum, because the row tables index this vector by enum
        // value.
        return { &page.getMultibandDriveCard(), &page.getModFxCard(), &page.getPostEqCard(), &page.getDelayCard(),
                 &page.getReverbCard(), &page.getBitCrushCard(), &page.getLimiterCard() };
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = harness.processor.getValueTreeState().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Declared before page so both exist when page's initializer takes them, and are destroyed
    // after it.
    lantern::ui::matrix::RoutingRegistry routing;
    ProcessorHarness harness;
    FxPage page { harness.processor, routing };
};

// The index of each card in the vector cards() returns.
enum Card { mbd, modFx, postEq, delay, reverb, crush, limiter };

TEST_F (EffectCards, EveryKnobWritesItsOwnParameterInOneGesture)
{
    struct Row
    {
        Card card;
        const char* label;
        const char* parameterId;
        bool routable;
    };

    // One inner vector per card in page order, each in knob index order; the routable flags add up
    // to six, checked after the loop.
    const std::vector<std::vector<Row>> expected = {
        { { mbd, "LOW", "mbdLowAmount", true }, { mbd, "MID", "mbdMidAmount", true }, { mbd, "HIGH", "mbdHighAmount", true },
          { mbd, "X-LOW", "mbdLowCross", false }, { mbd, "X-HI", "mbdHighCross", false }, { mbd, "MIX", "mbdMix", false } },
        { { modFx, "RATE", "modFxRate", true }, { modFx, "DEPTH", "modFxDepth", true },
          { modFx, "FDBK", "modFxFeedback", false }, { modFx, "MIX", "modFxMix", false } },
        { { postEq, "TILT", "postEqTilt", false }, { postEq, "NOTCH", "postEqNotchHz", true },
          { postEq, "DEPTH", "postEqNotchDepth", false } },
        { { delay, "TIME", "delayTimeMs", false }, { delay, "FDBK", "delayFeedback", false },
          { delay, "TONE", "delayTone", false }, { delay, "MIX", "delayMix", false } },
        { { reverb, "PRE", "reverbPredelayMs", false }, { reverb, "BW", "reverbBandwidth", false },
          { reverb, "DECAY", "reverbDecay", false }, { reverb, "DAMP", "reverbDamping", false },
          { reverb, "MIX", "reverbMix", false } },
        { { crush, "BITS", "crushBits", false }, { crush, "RATE", "crushRateHz", false },
          { crush, "JITT", "crushJitter", false }, { crush, "MIX", "crushMix", false } },
        { { limiter, "CEIL", "limiterCeilingDb", false }, { limiter, "REL", "limiterReleaseMs", false } },
    };

    const auto all = cards();
    int routable = 0;

    for (size_t c = 0; c < all.size(); ++c)
    {
        auto& card = *all[c];
        // Stops the test on a count mismatch, because the inner loop indexes knobs by the expected
        // row count.
        ASSERT_EQ (card.getNumKnobs(), (int) expected[c].size()) << card.sectionTitle().getTitle();

        for (size_t k = 0; k < expected[c].size(); ++k)
        {
            const auto& row = expected[c][k];
            SCOPED_TRACE (row.parameterId);
            auto& knob = *card.getKnob ((int) k);
            EXPECT_EQ (knob.getLabel(), row.label);
            EXPECT_EQ (card.isKnobRoutable ((int) k), row.routable);
            routable += row.routable ? 1 : 0;

            EXPECT_EQ (knob.getWidth(), 44);
            EXPECT_EQ (knob.getHeight(), 96);
            EXPECT_FALSE (knob.isModulated());

            auto& p = parameter (row.parameterId);
            // Starting at 0.3 leaves room to rise; the counter is attached after this write, so it
            // sees only the drag.
            p.setValueNotifyingHost (0.3f);
            CardGestureCounter counter (p);

            // Drag the dial upwards: the knob's own parameter must move, inside one gesture.
            dragUp (knob, 50.0f);
            // The drag must raise the value, and the knob's proportion must match this parameter
            // within 0.005, which shows the knob wrote its own parameter and not a neighbour's.
            EXPECT_GT (p.getValue(), 0.35f);
            EXPECT_NEAR (p.getValue(), knob.valueToProportionOfLength (knob.getValue()), 0.005);
            EXPECT_EQ (counter.begins, 1);
            EXPECT_EQ (counter.ends, 1);
            EXPECT_GE (counter.changes, 1);

            // And the knob follows the parameter back.
            p.setValueNotifyingHost (0.8f);
            // A write from outside must move the knob to the same proportion, so the link runs
            // both ways.
            EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.8, 0.005);
        }
    }

    EXPECT_EQ (routable, 6);
    EXPECT_TRUE (page.getPostEqCard().getKnob (0) != nullptr);
}

TEST (EffectCardRouting, OnlyTheSixVoiceAmountsAreRoutable)
{
    // The registry sits outside the inner scope, so the page and harness are destroyed while it
    // still exists.
    lantern::ui::matrix::RoutingRegistry registry;

    {
        ProcessorHarness harness;
        FxPage page (harness.processor, registry);

        const juce::StringArray routable { "mbdLowAmount", "mbdMidAmount", "mbdHighAmount", "modFxRate", "modFxDepth", "postEqNotchHz" };
        std::vector<std::pair<juce::Component*, int>> expected;

        const std::vector<EffectCard*> cards = { &page.getMultibandDriveCard(), &page.getModFxCard(), &page.getPostEqCard(),
                                                 &page.getDelayCard(), &page.getReverbCard(), &page.getBitCrushCard(),
                                                 &page.getLimiterCard() };

        // A dragged modulation source is accepted only by knobs wired for routing.
        juce::Component dragSource;
        // A drag description named "lfo1"; only knobs wired for routing may take interest in it.
        const juce::DragAndDropTarget::SourceDetails lfoDrag ("lfo1", &dragSource, {});

        for (auto* card : cards)
        {
            for (int i = 0; i < card->getNumKnobs(); ++i)
            {
                const auto& id = card->getKnobParameterId (i);
                const auto isRoutable = routable.contains (id);
                EXPECT_EQ (card->getKnob (i)->isInterestedInDragSource (lfoDrag), isRoutable) << id;

                if (isRoutable)
                {
                    // Each routable id must map to a modulation destination index of at least 1.
                    EXPECT_GE (modDestinationIndexFor (id), 1) << id;
                    expected.emplace_back (card->getKnob (i), modDestinationIndexFor (id));
                }
            }
        }

        // The registry must hold exactly the routable knobs, in the order the cards were walked,
        // each with its component and destination.
        ASSERT_EQ (registry.knobs.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (registry.knobs[i].component.get(), expected[i].first);
            EXPECT_EQ (registry.knobs[i].destination, expected[i].second);
        }
    }
}

TEST_F (EffectCards, ChoiceFieldsWriteTheirParameterInOneGesture)
{
    struct Row
    {
        Card card;
        int field;
        const char* parameterId;
        const char* tooltip;
        juce::StringArray choices;
    };

    const juce::StringArray driveModes { "FOLLOW", "SOFT", "DIODE", "FOLD" };
    const Row rows[] = {
        { mbd, 0, "mbdLowMode", "Low drive mode", driveModes },
        { mbd, 1, "mbdMidMode", "Mid drive mode", driveModes },
        { mbd, 2, "mbdHighMode", "High drive mode", driveModes },
        { modFx, 0, "modFxMode", "Effect type", { "CHORUS", "FLANGER", "PHASER" } },
        { delay, 0, "delayPingPong", "Delay mode", { "STEREO", "PING-PONG" } },
        { crush, 0, "crushDither", "Dither shape", { "OFF", "TPDF" } },
    };

    const auto all = cards();
    // In page order: three drive-mode fields on the drive card, one each on mod FX, delay and bit
    // crush, and none on post EQ, reverb or limiter.
    const int expectedFields[] = { 3, 1, 0, 1, 0, 1, 0 };

    for (size_t c = 0; c < all.size(); ++c)
        EXPECT_EQ (all[c]->getNumChoiceFields(), expectedFields[c]) << all[c]->sectionTitle().getTitle();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.parameterId);
        auto& card = *all[(size_t) row.card];
        auto* box = card.getFieldBox (row.field);
        auto* dropdown = card.getDropdown (row.field);
        ASSERT_NE (box, nullptr);
        ASSERT_NE (dropdown, nullptr);

        EXPECT_TRUE (box->isStacked());
        // Stacked means the caption sits above the control, which must be this dropdown.
        EXPECT_EQ (box->getControl(), dropdown);
        auto& combo = dropdown->getComboBox();
        EXPECT_EQ (combo.getTooltip(), row.tooltip);
        ASSERT_EQ (combo.getNumItems(), row.choices.size());

        for (int i = 0; i < row.choices.size(); ++i)
            EXPECT_EQ (combo.getItemText (i), row.choices[i]);

        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (row.parameterId));
        ASSERT_NE (choice, nullptr);
        CardGestureCounter counter (*choice);

        const auto last = row.choices.size() - 1;
        // The synchronous notification runs the combo's callback before the checks; the parameter
        // index must equal the item index, so items follow the parameter's choice order, written
        // inside one gesture.
        combo.setSelectedItemIndex (last, juce::sendNotificationSync);
        EXPECT_EQ (choice->getIndex(), last);
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.ends, 1);
    }
}

TEST_F (EffectCards, EnableChipsSwitchTheirEffectAndDimTheCard)
{
    struct Row
    {
        const char* enableId;
        const char* name;
        const char* tooltip;
    };

    const Row rows[] = {
        { "mbdEnable", "Multiband drive enable", "Enable multiband drive." },
        { "modFxEnable", "Mod FX enable", "Enable mod FX." },
        { "postEqEnable", "Post EQ enable", "Enable post EQ." },
        { "delayEnable", "Delay enable", "Enable master delay." },
        { "reverbEnable", "Reverb enable", "Enable plate reverb." },
        { "crushEnable", "Bit crush enable", "Enable bit crusher." },
        { "limiterEnable", "Limiter enable", "Enable final output limiter." },
    };

    const auto all = cards();

    // Every control of the card follows the chip: knobs and choice fields alike. Components keep
    // their alpha in 8 bits, hence the tolerance.
    auto controlsAtAlpha = [] (EffectCard& card, float alpha)
    {
        // True only when every knob and field box is within 0.003 of alpha; one 8-bit step is
        // 1/255, about 0.0039, so the nearest stored value passes and the next step does not.
        bool ok = true;

        for (int i = 0; i < card.getNumKnobs(); ++i)
            ok = ok && std::abs (card.getKnob (i)->getAlpha() - alpha) < 0.003f;

        for (int i = 0; i < card.getNumChoiceFields(); ++i)
            ok = ok && std::abs (card.getFieldBox (i)->getAlpha() - alpha) < 0.003f;

        return ok;
    };

    for (size_t c = 0; c < all.size(); ++c)
    {
        // rows follows the same page order as cards().
        const auto& row = rows[c];
        SCOPED_TRACE (row.enableId);
        auto& card = *all[c];
        auto* chip = card.getChip();
        ASSERT_NE (chip, nullptr);
        EXPECT_EQ (chip->getTitle(), row.name);
        EXPECT_EQ (chip->getHelpText(), row.tooltip);
        EXPECT_EQ (chip->getWidth(), 22);

        auto& p = parameter (row.enableId);
        // The test reads the starting state and expects the opposite after the click, so it holds
        // for effects that start on or off.
        const auto wasOn = p.getValue() >= 0.5f;
        EXPECT_EQ (card.isSectionEnabled(), wasOn);
        // Controls of a disabled card sit at the card's dimmingNow alpha instead of fully opaque.
        EXPECT_TRUE (controlsAtAlpha (card, wasOn ? 1.0f : card.dimmingNow()));

        CardGestureCounter counter (p);
        chip->triggerClick();
        pump();

        // The chip toggles the parameter to exactly 0 or 1, inside one gesture.
        EXPECT_EQ (p.getValue(), wasOn ? 0.0f : 1.0f);
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.ends, 1);
        EXPECT_EQ (card.isSectionEnabled(), ! wasOn);
        EXPECT_TRUE (controlsAtAlpha (card, wasOn ? card.dimmingNow() : 1.0f));

        // Automation reaches the card too.
        p.setValueNotifyingHost (wasOn ? 1.0f : 0.0f);
        pump();
        EXPECT_EQ (card.isSectionEnabled(), wasOn);
        EXPECT_TRUE (controlsAtAlpha (card, wasOn ? 1.0f : card.dimmingNow()));
    }
}

TEST_F (EffectCards, ValueTextsReadAsTheKnobsShowThem)
{
    struct Row
    {
        Card card;
        const char* parameterId;
        double value;
        const char* text;
    };

    // The rows probe unit and rounding boundaries: times under 100 ms read as whole ms, so 99.6
    // reads "100 ms" while 100.0 reads "0.10 s"; delay tone and bit-crush rate switch to kHz with
    // one decimal at 1000 Hz, so 22050 reads "22.1 kHz"; crossovers and notch stay in Hz at 2200;
    // 0 to 1 fractions read as whole percents.
    const Row rows[] = {
        { delay, "delayTimeMs", 99.4, "99 ms" },
        { delay, "delayTimeMs", 99.6, "100 ms" },
        { delay, "delayTimeMs", 100.0, "0.10 s" },
        { delay, "delayTimeMs", 1500.0, "1.50 s" },
        { limiter, "limiterReleaseMs", 80.0, "80 ms" },
        { limiter, "limiterReleaseMs", 250.0, "0.25 s" },
        { delay, "delayTone", 999.0, "999 Hz" },
        { delay, "delayTone", 1000.0, "1.0 kHz" },
        { delay, "delayTone", 6000.0, "6.0 kHz" },
        { crush, "crushRateHz", 22050.0, "22.1 kHz" },
        { crush, "crushRateHz", 100.0, "100 Hz" },
        { postEq, "postEqTilt", -3.0, "-3.0 dB" },
        { postEq, "postEqTilt", 3.0, "3.0 dB" },
        { postEq, "postEqTilt", 0.0, "0.0 dB" },
        { mbd, "mbdLowAmount", 24.0, "24.0 dB" },
        { limiter, "limiterCeilingDb", -0.3, "-0.3 dB" },
        { limiter, "limiterCeilingDb", -12.0, "-12.0 dB" },
        { crush, "crushBits", 12.0, "12.0 b" },
        { modFx, "modFxRate", 0.6, "0.60 Hz" },
        { modFx, "modFxDepth", 0.3, "30 %" },
        { modFx, "modFxFeedback", 0.95, "95 %" },
        { reverb, "reverbMix", 0.0, "0 %" },
        { crush, "crushJitter", 1.0, "100 %" },
        { mbd, "mbdLowCross", 200.0, "200 Hz" },
        { mbd, "mbdHighCross", 2200.0, "2200 Hz" },
        { postEq, "postEqNotchHz", 800.0, "800 Hz" },
        { reverb, "reverbPredelayMs", 10.0, "10 ms" },
        { reverb, "reverbPredelayMs", 200.0, "200 ms" },
    };

    const auto all = cards();

    for (const auto& row : rows)
    {
        const auto& card = *all[(size_t) row.card];
        const auto index = card.findKnob (row.parameterId);
        // findKnob gives a negative index when no knob of the card has the id; the assertion then
        // stops the test.
        ASSERT_GE (index, 0) << row.parameterId;
        // knobValueText formats the given value, not the knob's current one, so no parameter
        // changes here.
        EXPECT_EQ (card.knobValueText (index, row.value), juce::String (row.text)) << row.parameterId << " at " << row.value;
    }
}

// Card layout at a given size, built alone against the processor's parameter tree.
template <typename CardType>
std::unique_ptr<CardType> cardOfSize (ProcessorHarness& harness, lantern::ui::matrix::RoutingRegistry& routing, int w, int h)
{
    // The card is built from the parameter tree, the processor and the registry, with no page
    // around it.
    auto card = std::make_unique<CardType> (harness.processor.getValueTreeState(), harness.processor, routing);
    card->setSize (w, h);
    return card;
}

// Bounds in knob index order, relative to the card.
std::vector<juce::Rectangle<int>> knobBounds (const EffectCard& card)
{
    std::vector<juce::Rectangle<int>> bounds;

    for (int i = 0; i < card.getNumKnobs(); ++i)
        bounds.push_back (card.getKnob (i)->getBounds());

    return bounds;
}

using R = juce::Rectangle<int>;
using Bounds = std::vector<R>;

TEST (EffectCardLayout, KnobRowsSitBelowTheChoiceRowInACentredBlock)
{
    lantern::ui::matrix::RoutingRegistry routing;
    ProcessorHarness harness;

    // Content starts at (16, 16); 38 px of header; a 66 px choice row and 12 px gap where present.
    auto delay = cardOfSize<lantern::ui::widgets::DelayCard> (harness, routing, 300, 248);
    EXPECT_EQ (delay->getFieldBox (0)->getBounds(), R (16, 54, 268, 66));
    EXPECT_EQ (delay->getDropdown (0)->getBounds(), R (0, 22, 268, 44)) << "stacked under its caption";
    // Content is 300 - 32 = 268 px wide and knobs sit at 54 + 66 + 12 = 132; four 44 px knobs with
    // 8 px gaps make a 200 px row, centred at 16 + (268 - 200) / 2 = 50.
    EXPECT_EQ (knobBounds (*delay), (Bounds { { 50, 132, 44, 96 }, { 102, 132, 44, 96 }, { 154, 132, 44, 96 }, { 206, 132, 44, 96 } }));

    auto limiter = cardOfSize<lantern::ui::widgets::LimiterCard> (harness, routing, 300, 248);
    // The limiter has no choice field, yet its row sits at y 132; two knobs make 96 px, centred at
    // 16 + (268 - 96) / 2 = 102.
    EXPECT_EQ (knobBounds (*limiter), (Bounds { { 102, 132, 44, 96 }, { 154, 132, 44, 96 } })) << "level with the delay's knobs";

    auto postEq = cardOfSize<lantern::ui::widgets::PostEqCard> (harness, routing, 300, 248);
    // With no choice row the knobs start right under the header at 54; three knobs make 148 px, so
    // x starts at 16 + (268 - 148) / 2 = 76.
    EXPECT_EQ (knobBounds (*postEq), (Bounds { { 76, 54, 44, 96 }, { 128, 54, 44, 96 }, { 180, 54, 44, 96 } }));

    auto reverb = cardOfSize<lantern::ui::widgets::ReverbCard> (harness, routing, 300, 248);
    // Five knobs make 252 px, so the row starts at 16 + (268 - 252) / 2 = 24 and ends at 24 + 4 *
    // 52 = 232.
    EXPECT_EQ (knobBounds (*reverb).front(), R (24, 54, 44, 96));
    EXPECT_EQ (knobBounds (*reverb).back(), R (232, 54, 44, 96));

    auto drive = cardOfSize<lantern::ui::widgets::MultibandDriveCard> (harness, routing, 422, 248);
    // Content is 390 px wide; three 96 px boxes with 8 px gaps make 304 px, centred at 16 + (390 -
    // 304) / 2 = 59. Six knobs also make 304 px, so they start at 59 and the last sits at 59 + 5 *
    // 52 = 319.
    EXPECT_EQ (drive->getFieldBox (0)->getBounds(), R (59, 54, 96, 66));
    EXPECT_EQ (drive->getFieldBox (1)->getBounds(), R (163, 54, 96, 66));
    EXPECT_EQ (drive->getFieldBox (2)->getBounds(), R (267, 54, 96, 66));
    EXPECT_EQ (knobBounds (*drive).front(), R (59, 132, 44, 96));
    EXPECT_EQ (knobBounds (*drive).back(), R (319, 132, 44, 96));

    // The chip is a 22 px square whose right edge, 258 + 22 = 280, sits 20 px in from the card's
    // edge.
    EXPECT_EQ (delay->getChip()->getBounds(), R (258, 12, 22, 22));
}

TEST (EffectCardLayout, ShortNarrowAndTinyCards)
{
    lantern::ui::matrix::RoutingRegistry routing;
    ProcessorHarness harness;

    // 52 px left for a 96 px row: it moves up by half the 44 px shortfall.
    auto shortCard = cardOfSize<lantern::ui::widgets::DelayCard> (harness, routing, 300, 200);
    EXPECT_EQ (shortCard->getKnob (0)->getY(), 110);
    // The knob keeps its full 96 px height and moves up instead of shrinking.
    EXPECT_EQ (shortCard->getKnob (0)->getHeight(), 96);

    // A block narrower than the row cuts the knobs that do not fit.
    auto narrow = cardOfSize<lantern::ui::widgets::DelayCard> (harness, routing, 150, 248);
    // The 200 px row is wider than the 118 px content, so it starts at the left edge and knobs are
    // clipped at 134: the third keeps 134 - 120 = 14 px, the fourth none.
    EXPECT_EQ (knobBounds (*narrow), (Bounds { { 16, 132, 44, 96 }, { 68, 132, 44, 96 }, { 120, 132, 14, 96 }, { 172, 132, 0, 96 } }));

    auto tiny = cardOfSize<lantern::ui::widgets::MultibandDriveCard> (harness, routing, 20, 248);
    // At 20 px wide the content width is negative, so every knob and field box must end up empty.
    for (const auto& b : knobBounds (*tiny))
        EXPECT_TRUE (b.isEmpty());
    for (int i = 0; i < tiny->getNumChoiceFields(); ++i)
        EXPECT_TRUE (tiny->getFieldBox (i)->getBounds().isEmpty());

    auto flat = cardOfSize<lantern::ui::widgets::ReverbCard> (harness, routing, 300, 0);
    // With no height the knobs still keep their 96 px height.
    EXPECT_EQ (flat->getKnob (0)->getHeight(), 96) << "a zero-height card must not crash its layout";
}
} // namespace

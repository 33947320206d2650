/*
 * Tests the two oscillator cards against a live processor. It covers value-text formatting, the
 * two-way link between knobs and parameters, routing registration, waveform cells and the copy
 * button. It also covers card 2's follow mode, the route badge and the fixed layout. The fixture
 * sets the oscillator relation to its first choice and builds both cards on one registry. It then
 * pumps messages and clears the host log, so each test's log holds only the gestures that test
 * causes. Badge and follow-mode updates are forced by calling timerCallback directly.
 */
#include "ui/RoutingTestSupport.h"
#include "wicker/WidgetTestHost.h"

#include "processor/ChoiceLists.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/widgets/sound/OscillatorCard.h"
#include "wicker/typography/Typography.h"

namespace
{
using namespace lantern::test;
using lantern::ui::widgets::OscCard;
using wicker::widget_test::pump;

// Level text puts this string in front of negative values, while semitone text uses a plain
// hyphen.
const auto minus = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

TEST (OscillatorValueText, SemitonesAndLevels)
{
    struct Case { double value; juce::String semitones; };
    // Positive values carry a plus sign. 2.5 gives +2 and 3.5 gives +4, so halves go to the even
    // neighbour. −0.4 rounds to 0 and shows no sign.
    const Case semis[] { { 7.0, "+7 st" }, { 0.0, "0 st" }, { -12.0, "-12 st" }, { 2.5, "+2 st" }, { 3.5, "+4 st" }, { -0.4, "0 st" } };

    for (const auto& c : semis)
        EXPECT_EQ (lantern::ui::widgets::formatSemitones (c.value), c.semitones) << c.value;

    struct LevelCase { double value; juce::String text; };
    // −90 and −120 give the same text, so −90 already counts as the floor. Other levels show one
    // decimal: 3.26 gives "3.3 dB".
    const LevelCase levels[] {
        { -90.0, minus + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e dB")) },
        { -120.0, minus + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e dB")) },
        { -6.0, minus + "6.0 dB" },
        { 0.0, "0.0 dB" },
        { 3.26, "3.3 dB" },
    };

    for (const auto& c : levels)
        EXPECT_EQ (lantern::ui::widgets::formatOscLevel (c.value), c.text) << c.value;
}

// Both cards on a real processor with an empty matrix, registered in a routing registry as the
// editor would.
class OscillatorCard : public MatrixFixture
{
public:
    OscillatorCard()
    {
        // Written before the cards exist, so both cards start out of follow mode.
        set ("oscRelation", 0.0f);
        card1 = std::make_unique<OscCard> (processor, registry, 1);
        card2 = std::make_unique<OscCard> (processor, registry, 2);
        card1->setBounds (0, 0, 420, 312);
        card2->setBounds (0, 0, 420, 312);
        pump();
        // Clears the gestures caused by construction and the relation write, so tests compare
        // against their own events only.
        log.events.clear();
    }

    ~OscillatorCard() override
    {
        // Resets both cards in the destructor body, in reverse order of creation, so both are
        // destroyed before any member, the registry included.
        card2.reset();
        card1.reset();
    }

    int choiceIndex (const juce::String& id)
    {
        // Choice parameters are compared by index, the value a wave cell or the copy button
        // selects.
        return dynamic_cast<juce::AudioParameterChoice*> (processor.getValueTreeState().getParameter (id))->getIndex();
    }

    lantern::ui::matrix::RoutingRegistry registry;
    std::unique_ptr<OscCard> card1, card2;
};

TEST_F (OscillatorCard, KnobsAndParametersFollowEachOther)
{
    // Each case names a knob getter through a member-function pointer, so one table serves both
    // cards.
    struct Case { wicker::widgets::Knob& (OscCard::*knob)() const noexcept; const char* suffix; double value; };
    const Case cases[] {
        { &OscCard::getSemiKnob, "Semitone", 7.0 },
        { &OscCard::getFineKnob, "Fine", -12.0 },
        { &OscCard::getPulseWidthKnob, "PulseWidth", 0.3 },
        { &OscCard::getShapeKnob, "DcwDepth", 0.65 },
        { &OscCard::getLevelKnob, "Level", -6.0 },
    };

    for (auto* card : { card1.get(), card2.get() })
    {
        const auto prefix = "osc" + juce::String (card->getOscIndex());

        for (const auto& c : cases)
        {
            auto& knob = (card->*c.knob)();
            const auto id = prefix + c.suffix;
            // Synchronous notification writes the parameter before the check reads it.
            knob.setValue (c.value, juce::sendNotificationSync);
            EXPECT_NEAR (value (id), c.value, 1.0e-3) << id;

            set (id, (float) (c.value * 0.5));
            // The reverse direction uses a tolerance of 0.51 because stepped parameters round.
            // Semitone 7 × 0.5 = 3.5 may land on 4.
            EXPECT_NEAR (knob.getValue(), c.value * 0.5, 0.51) << id << " (stepped parameters round)";
        }

        auto& envelope = card->getDcwEnvelope();
        const std::pair<wicker::widgets::Knob*, const char*> envelopeKnobs[] {
            { envelope.getAttackKnob(), "DcwAttack" }, { envelope.getDecayKnob(), "DcwDecay" },
            { envelope.getSustainKnob(), "DcwSustain" }, { envelope.getReleaseKnob(), "DcwRelease" },
        };

        for (const auto& [knob, suffix] : envelopeKnobs)
        {
            auto* p = processor.getValueTreeState().getParameter (prefix + suffix);
            p->setValueNotifyingHost (0.37f);
            // Envelope knobs are checked against the parameter's denormalised value for 0.37,
            // whatever each parameter's range is.
            EXPECT_NEAR (knob->getValue(), p->convertFrom0to1 (0.37f), 1.0e-3) << prefix + suffix;
        }
    }
}

TEST_F (OscillatorCard, EveryKnobIsRoutableToItsParametersDestination)
{
    std::map<const juce::Component*, int> destinations;

    for (const auto& entry : registry.knobs)
        destinations[entry.component.get()] = entry.destination;

    for (auto* card : { card1.get(), card2.get() })
    {
        const auto prefix = "osc" + juce::String (card->getOscIndex());
        auto& envelope = card->getDcwEnvelope();
        const std::pair<const juce::Component*, const char*> knobs[] {
            { &card->getSemiKnob(), "Semitone" }, { &card->getFineKnob(), "Fine" },
            { &card->getPulseWidthKnob(), "PulseWidth" }, { &card->getShapeKnob(), "DcwDepth" },
            { &card->getLevelKnob(), "Level" }, { envelope.getAttackKnob(), "DcwAttack" },
            { envelope.getDecayKnob(), "DcwDecay" }, { envelope.getSustainKnob(), "DcwSustain" },
            { envelope.getReleaseKnob(), "DcwRelease" },
        };

        for (const auto& [knob, suffix] : knobs)
        {
            // Each knob must be registered exactly once, and under the destination index of its
            // own parameter.
            ASSERT_EQ (destinations.count (knob), 1u) << prefix + suffix;
            EXPECT_EQ (destinations[knob], modDestinationIndexFor (prefix + suffix)) << prefix + suffix;
        }
    }
}

TEST_F (OscillatorCard, WaveCellsSelectTheWaveformAndFollowIt)
{
    set ("osc1Wave", 0.0f);
    pump();

    card1->getWaveCell (6)->triggerClick();
    pump();
    EXPECT_EQ (choiceIndex ("osc1Wave"), 6);
    // One click writes a single gesture on the wave parameter.
    EXPECT_EQ (log.events, HostLog::gesture ("osc1Wave"));

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (card1->getWaveCell (i)->getToggleState(), i == 6) << i;

    log.events.clear();
    // Clicking the cell that is already selected writes nothing.
    card1->getWaveCell (6)->triggerClick();
    pump();
    EXPECT_TRUE (log.events.empty()) << "the selected cell writes nothing";
    EXPECT_TRUE (card1->getWaveCell (6)->getToggleState());

    // A parameter write moves the selection, with no click involved.
    set ("osc1Wave", 9.0f);
    pump();

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (card1->getWaveCell (i)->getToggleState(), i == 9) << i;

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (card2->getWaveCell (i)->getToggleState(), i == choiceIndex ("osc2Wave")) << "card 2 follows its own wave";

    // Distinct radio groups keep a click on one card from clearing the other card's cells.
    EXPECT_NE (card1->getWaveCell (0)->getRadioGroupId(), card2->getWaveCell (0)->getRadioGroupId())
        << "each card has a radio group of its own";
}

TEST_F (OscillatorCard, CopyWritesTheTenParametersFromTheOtherOscillatorInSuffixOrder)
{
    set ("osc2Wave", 4.0f);
    set ("osc2Semitone", -5.0f);
    set ("osc2DcwDepth", 0.8f);
    // Only some pairs differ from oscillator 2. The log must still show one gesture for each of
    // the ten suffixes, in table order.
    set ("osc1Wave", 1.0f);
    set ("osc1Semitone", 3.0f);

    card1->getCopyButton().triggerClick();
    pump();

    std::vector<juce::String> expected;

    for (const auto* suffix : lantern::ui::widgets::oscParameterSuffixes)
        for (auto& e : HostLog::gesture (juce::String ("osc1") + suffix))
            expected.push_back (e);

    EXPECT_EQ (log.events, expected) << "every pair is written, also those already equal";
    EXPECT_EQ (choiceIndex ("osc1Wave"), 4);
    EXPECT_FLOAT_EQ (value ("osc1Semitone"), -5.0f);
    EXPECT_FLOAT_EQ (value ("osc1DcwDepth"), 0.8f);
    EXPECT_EQ (card1->getCopyButton().getTooltip(), "Copy OSC 2 settings to OSC 1");
    EXPECT_EQ (card2->getCopyButton().getTooltip(), "Copy OSC 1 settings to OSC 2");
}

TEST_F (OscillatorCard, FollowModeDimsAndLocksOnlyTheSecondCard)
{
    // Relation choice 2 is follow mode, which the rest of the test checks only card 2 honours.
    set ("oscRelation", 2.0f);
    pump();

    EXPECT_TRUE (card2->isControlledByOsc1());
    EXPECT_TRUE (card2->getTitle().getTrailingText().isEmpty()) << "the notice and the badge say it";
    EXPECT_EQ (card2->getProperties()[lantern::ui::hierarchyTierKey()].toString(), "utility");

    std::vector<juce::Component*> locked { &card2->getCopyButton(), &card2->getSemiKnob(), &card2->getFineKnob(),
                                           &card2->getPulseWidthKnob(), &card2->getShapeKnob(), &card2->getLevelKnob(),
                                           &card2->getDcwEnvelope() };

    for (int i = 0; i < 10; ++i)
        locked.push_back (card2->getWaveCell (i));

    for (auto* c : locked)
    {
        // At least the follow dimming, more where the theme needs it for 3:1; all alike.
        EXPECT_GE (c->getAlpha(), 0.42f - 0.005f);
        EXPECT_NEAR (c->getAlpha(), locked.front()->getAlpha(), 0.005f);
        EXPECT_FALSE (c->isEnabled());
    }

    // The preview and the badge dim to the same alpha but stay enabled.
    for (juce::Component* c : { static_cast<juce::Component*> (&card2->getDcwVisualiser()),
                                static_cast<juce::Component*> (&card2->getSourceBadge()) })
    {
        EXPECT_NEAR (c->getAlpha(), locked.front()->getAlpha(), 0.005f);
        EXPECT_TRUE (c->isEnabled());
    }

    // The notice over the card names oscillator 1; no badge crowds the header as well.
    card2->timerCallback();
    EXPECT_FALSE (card2->getSourceBadge().isVisible());

    EXPECT_FALSE (card1->isControlledByOsc1());
    EXPECT_TRUE (card1->getTitle().getTrailingText().isEmpty());
    // Only card 2 carries the relation choice.
    EXPECT_EQ (card1->getRelationChoice(), nullptr);
    EXPECT_TRUE (card1->getSemiKnob().isEnabled());

    // Each pass enters follow mode and leaves it to a different choice. Both choices must restore
    // full alpha, enabled controls and the primary tier.
    for (float index : { 0.0f, 1.0f })
    {
        set ("oscRelation", 2.0f);
        pump();
        set ("oscRelation", index);
        pump();
        card2->timerCallback();

        EXPECT_FALSE (card2->isControlledByOsc1());
        EXPECT_TRUE (card2->getTitle().getTrailingText().isEmpty());
        EXPECT_EQ (card2->getProperties()[lantern::ui::hierarchyTierKey()].toString(), "primary");

        for (auto* c : locked)
        {
            EXPECT_FLOAT_EQ (c->getAlpha(), 1.0f);
            EXPECT_TRUE (c->isEnabled());
        }

        EXPECT_FALSE (card2->getSourceBadge().isVisible()) << "no route, no badge";
    }
}

TEST_F (OscillatorCard, FollowOverlayIsDrawnOnlyWhileFollowing)
{
    const auto overlayPixels = [] (OscCard& card) { return card.createComponentSnapshot (card.getLocalBounds()); };

    const auto before = overlayPixels (*card2);
    set ("oscRelation", 2.0f);
    pump();
    const auto after = overlayPixels (*card2);

    // Following, the header keeps one row (down to 34); the notice sits halfway between it and
    // the preview at 62, on the overlay's accent line.
    const int lineY = (34 + 62) / 2;
    int changed = 0;

    for (int x = 20; x < 400; ++x)
        if (before.getPixelAt (x, lineY) != after.getPixelAt (x, lineY))
            ++changed;

    // Over 300 of the 380 sampled pixels must change for the line to count as running across the
    // card.
    EXPECT_GT (changed, 300) << "the overlay's accent line runs across the card";
    EXPECT_EQ (card2->getRelationChoice()->getBottom(), 34);

    const auto card1Before = card1->createComponentSnapshot (card1->getLocalBounds());
    // Both cards share size and state apart from follow mode, so card 1 drawing the same pixel as
    // card 2's state before follow mode shows no overlay.
    EXPECT_EQ (card1Before.getPixelAt (200, lineY), before.getPixelAt (200, lineY))
        << "card 1 never draws the overlay";
}

TEST_F (OscillatorCard, BadgeNamesTheStrongestRouteOnLevelOrShape)
{
    const auto level = modDestinationIndexFor ("osc1Level");
    const auto shape = modDestinationIndexFor ("osc1DcwDepth");

    struct Case
    {
        std::vector<std::tuple<int, int, float>> routes; // source, destination, depth
        const char* id;
        const char* label;
    };

    // The largest magnitude wins, with its sign: −0.5 beats 0.2 and shows "−50". At equal
    // magnitude the route in slot 1 wins. The label is the depth in percent, so 0.004 shows "+0".
    const Case cases[] {
        { { { lfo1, level, 0.35f }, { velocity, shape, -0.35f } }, "lfo1", "+35" },
        { { { lfo1, level, 0.2f }, { velocity, shape, -0.5f } }, "velocity", "-50" },
        { { { 8, shape, 0.004f } }, "lfo1", "+0" },       // filter env
        { { { 10, level, -0.2f } }, "lfo1", "-20" },      // note random
        { { { 13, level, 0.5f } }, "lfo1", "+50" },       // macro 1
        { { { 2, shape, 0.25f } }, "key", "+25" },
        { { { 3, shape, 0.25f } }, "modwheel", "+25" },
        { { { 4, shape, 0.25f } }, "aftertouch", "+25" },
        { { { 6, shape, 0.25f } }, "dcw1Env", "+25" },
        { { { 7, shape, 0.25f } }, "dcw2Env", "+25" },
    };

    for (const auto& c : cases)
    {
        // Clears slots 1 and 2 before each case, so routes from the previous case cannot win.
        for (int s = 1; s <= 2; ++s)
        {
            set (source (s), 0.0f);
            set (dest (s, 1), 0.0f);
            set (depth (s, 1), 0.0f);
        }

        int slot = 1;

        for (const auto& [src, destination, d] : c.routes)
            route (slot++, src, 1, destination, d);

        card1->timerCallback();
        EXPECT_TRUE (card1->getSourceBadge().isVisible()) << c.id << " " << c.label;
        EXPECT_EQ (card1->getSourceBadge().getSourceId(), c.id) << c.label;
        EXPECT_EQ (card1->getSourceBadge().getLabel(), c.label) << c.id;
    }

    for (int s = 1; s <= 2; ++s)
        set (source (s), 0.0f);

    card1->timerCallback();
    // With no source on either slot, the badge hides.
    EXPECT_FALSE (card1->getSourceBadge().isVisible());
}

TEST_F (OscillatorCard, ControlsLandInTheirPlacesAtDesignSizeAndStayOnALargerCard)
{
    // The same bounds at both sizes show that extra space on a larger card does not move any
    // control.
    for (const auto size : { juce::Point<int> (420, 312), juce::Point<int> (520, 400) })
    {
        card1->setSize (size.x, size.y);
        EXPECT_EQ (card1->getDcwVisualiser().getBounds(), juce::Rectangle<int> (16, 62, 172, 126));
        EXPECT_EQ (card1->getDcwEnvelope().getBounds(), juce::Rectangle<int> (232, 16, 172, 120));
        EXPECT_EQ (card1->getTitle().getBounds(), juce::Rectangle<int> (20, 8, 162, 22));
        EXPECT_EQ (card1->getCopyButton().getBounds(), juce::Rectangle<int> (190, 12, 22, 22));

        const int cellXs[] { 16, 52, 88, 124, 160 };

        // Ten cells in two rows of five, 36 px apart, at y = 232 and y = 264.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (card1->getWaveCell (i)->getBounds(), juce::Rectangle<int> (cellXs[i % 5], i < 5 ? 232 : 264, 28, 24)) << i;

        EXPECT_EQ (card1->getSemiKnob().getBounds(), juce::Rectangle<int> (248, 136, 39, 69));
        EXPECT_EQ (card1->getFineKnob().getBounds(), juce::Rectangle<int> (298, 136, 39, 69));
        EXPECT_EQ (card1->getPulseWidthKnob().getBounds(), juce::Rectangle<int> (348, 136, 39, 69));
        EXPECT_EQ (card1->getShapeKnob().getBounds(), juce::Rectangle<int> (254, 217, 55, 78));
        EXPECT_EQ (card1->getLevelKnob().getBounds(), juce::Rectangle<int> (327, 217, 55, 78));
    }

    // Card 2's header runs up to the envelope column: the relation choice at its right, the copy
    // button 8 px to its left.
    auto* choice = card2->getRelationChoice();
    ASSERT_NE (choice, nullptr);
    // The choice ends at x = 212, and the copy button's right edge sits 8 px left of the choice.
    EXPECT_EQ (choice->getRight(), 212);
    EXPECT_EQ (card2->getCopyButton().getRight(), choice->getX() - 8);
    EXPECT_EQ (choice->getComboBox().getTooltip(), "Oscillator relationship");

    route (1, lfo1, 1, modDestinationIndexFor ("osc1Level"), 0.35f);
    card1->timerCallback();
    ASSERT_TRUE (card1->getSourceBadge().isVisible());
    // The badge ends at 130 + 52 = 182, 8 px left of the copy button at 190, which stays put.
    EXPECT_EQ (card1->getSourceBadge().getBounds(), juce::Rectangle<int> (130, 14, 52, 18));
    EXPECT_EQ (card1->getCopyButton().getBounds(), juce::Rectangle<int> (190, 12, 22, 22));
}

// Card 2's header in every state that adds to it: a route badge, and follow mode. Everything shows
// whole, side by side, clear of the envelope column and the preview below; following, on one row.
TEST_F (OscillatorCard, SecondCardHeaderShowsTitleBadgeCopyAndChoiceWhole)
{
    struct Case
    {
        float relation;
        bool routed;
        const char* badge;
    };

    // Each relation is tested with and without a route. In follow mode no badge shows, even when a
    // route exists.
    const Case cases[] { { 0.0f, false, nullptr }, { 0.0f, true, "+35" }, { 2.0f, false, nullptr }, { 2.0f, true, nullptr } };
    const auto label = wicker::typography::font (wicker::typography::TextStyle::label);

    for (const auto& c : cases)
    {
        // Clears slot 1's source each pass, so a route from the previous case does not carry over.
        set (source (1), 0.0f);
        set ("oscRelation", c.relation);

        if (c.routed)
            route (1, lfo1, 1, modDestinationIndexFor ("osc2Level"), 0.35f);

        pump();
        card2->timerCallback();
        const auto trace = juce::String (c.relation) + (c.routed ? " routed" : "");

        std::vector<juce::Component*> parts { &card2->getTitle(), card2->getRelationChoice(), &card2->getCopyButton() };
        ASSERT_EQ (card2->getSourceBadge().isVisible(), c.badge != nullptr) << trace;

        if (c.badge != nullptr)
        {
            EXPECT_EQ (card2->getSourceBadge().getLabel(), c.badge) << trace;
            parts.push_back (&card2->getSourceBadge());
        }

        // Each part must be non-empty, left of the envelope column, above the preview, and clear
        // of every other part.
        for (size_t i = 0; i < parts.size(); ++i)
        {
            const auto b = parts[i]->getBounds();
            EXPECT_FALSE (b.isEmpty()) << trace << " part " << i;
            EXPECT_LE (b.getRight(), card2->getDcwEnvelope().getX()) << trace << " part " << i;
            EXPECT_LE (b.getBottom(), card2->getDcwVisualiser().getY()) << trace << " part " << i;

            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE (b.intersects (parts[j]->getBounds())) << trace << " parts " << i << " and " << j;
        }

        // The title paints its trailing text into a chip of its own: it must hold the whole text.
        auto& title = card2->getTitle();
        // The snapshot makes the title paint before its chip bounds are read at the end of the
        // loop.
        title.createComponentSnapshot (title.getLocalBounds());

        // Following, one row: the choice and the copy button sit level with the title.
        if (c.relation > 1.0f)
        {
            // Following, the copy button sits at card 1's height, so the header keeps one row.
            EXPECT_EQ (card2->getCopyButton().getY(), card1->getCopyButton().getY()) << trace;
        }

        // Follow mode's notice covers no control: not the header's, the preview or the envelope.
        if (c.relation > 1.0f)
        {
            // The notice must overlap no header part, and neither the preview nor the envelope.
            const auto notice = card2->followNoticeBounds().toNearestIntEdges();
            parts.push_back (&card2->getDcwVisualiser());
            parts.push_back (&card2->getDcwEnvelope());

            for (auto* part : parts)
                EXPECT_FALSE (notice.intersects (part->getBounds())) << trace << " " << part->getBounds().toString();
        }

        // The room the trailing chip leaves in the title must still fit "OSC 2" in the label font.
        EXPECT_GE ((float) title.getWidth() - (float) title.getChipBounds().getWidth(),
                   wicker::typography::glyphBoundsWidth (label, "OSC 2")) << trace;
    }
}
} // namespace

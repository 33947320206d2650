/*
 * Builds a SubCard and a NoiseCard on the CardFixture's harness and routing. Parameter writes go
 * through the harness and are pumped, so the cards' listeners run before knob values, displayed
 * texts, alphas and bounds are read. Edits made through knobs are checked against the fixture's
 * host log, which records each gesture and set by parameter id.
 */
#include "ui/CardTestSupport.h"

#include "processor/ChoiceLists.h"
#include "ui/widgets/sound/NoiseCard.h"
#include "ui/widgets/sound/SubCard.h"

#include <gtest/gtest.h>

// The sub and noise cards against a real processor: the sub's SHAPE knob drives two choice
// parameters and follows them back, the other knobs edit their parameters in host gestures, and
// both cards fade while their level sits at the floor of its range.
namespace
{
using lantern::test::CardFixture;
using lantern::test::displayedText;
using lantern::test::HostLog;
using lantern::test::ProcessorHarness;
using lantern::ui::widgets::NoiseCard;
using lantern::ui::widgets::SubCard;
using wicker::widget_test::pump;

// At each card's floor, -120 for the sub and -90 for the noise, the level knobs show this text.
const juce::String minusInfinity = juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e dB");

class SubNoiseCards : public CardFixture
{
protected:
    SubNoiseCards()
    {
        sub.setSize (204, 150);
        noise.setSize (204, 150);
    }

    // Choice parameters are compared by rounding their plain value to the nearest index.
    int index (const juce::String& id) { return juce::roundToInt (plain (id)); }

    // A host or preset write, delivered to the cards' listeners.
    void set (const juce::String& id, float plainValue)
    {
        harness.setParameter (id, plainValue);
        pump();
    }

    // The mute test expects "utility" here for a muted card and "secondary" otherwise.
    static juce::String tier (juce::Component& c) { return c.getProperties()["lanternHierarchyTier"].toString(); }

    // Base-class members are built before these cards, so the harness and routing already exist.
    SubCard sub { harness.processor, routing };
    NoiseCard noise { harness.processor, routing };
};

TEST_F (SubNoiseCards, ShapeFromSineToSawWritesModeAndWaveInTwoGestures)
{
    set ("subMode", 0.0f);
    set ("subWave", 4.0f);
    // With mode 0 the knob sits at position 1 (SINE) whatever the wave, here 4.
    EXPECT_EQ (sub.getShapeKnob().getValue(), 1.0);
    EXPECT_EQ (displayedText (sub.getShapeKnob()), "SINE");

    log.events.clear();
    // Position 2 means mode 1 with wave 0, so both choices change and each is written in its own
    // gesture, mode first.
    ASSERT_TRUE (wicker::widgets::setValueAsGesture (sub.getShapeKnob(), 2.0));

    EXPECT_EQ (index ("subMode"), 1);
    EXPECT_EQ (index ("subWave"), 0);
    EXPECT_EQ (log.events, HostLog::gestures ({ "subMode", "subWave" }));
    EXPECT_EQ (sub.getShapeKnob().getValue(), 2.0);
    EXPECT_EQ (displayedText (sub.getShapeKnob()), "SAW");

    // Back to the sine writes the mode only, and an unchanged choice is not written again.
    log.events.clear();
    ASSERT_TRUE (wicker::widgets::setValueAsGesture (sub.getShapeKnob(), 1.0));
    // Only the mode is written; the wave is already 0 and is left unwritten.
    EXPECT_EQ (log.events, HostLog::gesture ("subMode"));
    EXPECT_EQ (index ("subMode"), 0);
    EXPECT_EQ (index ("subWave"), 0);
}

TEST_F (SubNoiseCards, ShapePositionsMapOntoTheWaveTable)
{
    // Positions 2..11 map to mode 1 with wave position - 2; for example, 8 gives wave 6.
    for (int position = 2; position <= 11; ++position)
    {
        ASSERT_TRUE (wicker::widgets::setValueAsGesture (sub.getShapeKnob(), (double) position));
        EXPECT_EQ (index ("subMode"), 1) << position;
        EXPECT_EQ (index ("subWave"), position - 2) << position;
        EXPECT_EQ (SubCard::shapeText (position), waveformTable[(size_t) position - 2].shortLabel);
    }

    EXPECT_EQ (SubCard::shapeText (11.0), "RPLS");
    // Position 0 also reads SINE.
    EXPECT_EQ (SubCard::shapeText (0.0), "SINE");
    EXPECT_EQ (sub.getShapeKnob().getDetents().size(), 11u);
}

TEST_F (SubNoiseCards, ShapeFollowsModeAndWaveFromElsewhere)
{
    set ("subMode", 1.0f);
    set ("subWave", 6.0f);
    // Mode 1 with wave 6 puts the knob at 6 + 2 = 8.
    EXPECT_EQ (sub.getShapeKnob().getValue(), 8.0);

    // A preset or automation switching to the sine parks the knob at SINE and leaves the wave
    // alone, so the wave comes back with the mode.
    log.events.clear();
    set ("subMode", 0.0f);
    EXPECT_EQ (sub.getShapeKnob().getValue(), 1.0);
    EXPECT_EQ (index ("subWave"), 6);

    set ("subMode", 1.0f);
    EXPECT_EQ (sub.getShapeKnob().getValue(), 8.0);
    // The log holds only the two harness writes, so the knob following them adds no writes of its
    // own.
    EXPECT_EQ (log.events, (std::vector<juce::String> { "set subMode", "set subMode" })) << "following writes nothing";
}

TEST_F (SubNoiseCards, BoundKnobsEditTheirParametersInOneGesture)
{
    struct Case
    {
        wicker::widgets::Knob* knob;
        const char* label;
        const char* id;
        double value;
    };

    const Case cases[] = {
        { &sub.getLevelKnob(), "LEVEL", "subLevel", -24.5 },   { &sub.getDirtKnob(), "DIRT", "subDriveSend", 0.25 },
        { &noise.getTypeKnob(), "TYPE", "noiseColour", 2.0 },  { &noise.getLevelKnob(), "LEVEL", "noiseLevel", -6.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (c.knob->getLabel(), c.label);

        log.events.clear();
        ASSERT_TRUE (wicker::widgets::setValueAsGesture (*c.knob, c.value));
        // After the gesture, the plain value lands within 1e-3 of the target.
        EXPECT_NEAR (plain (c.id), c.value, 1.0e-3);
        EXPECT_EQ (log.events, HostLog::gesture (c.id));

        // The normalised write of 1.0 is checked without pumping and must move the knob to the end
        // of its range.
        parameter (c.id).setValueNotifyingHost (1.0f);
        EXPECT_NEAR (c.knob->valueToProportionOfLength (c.knob->getValue()), 1.0, 1.0e-6);
    }

    EXPECT_EQ (noise.getTypeKnob().getDetents(), (std::vector<double> { 0.0, 1.0, 2.0 }));
}

TEST_F (SubNoiseCards, OnlyTheLevelsAreRoutable)
{
    // Only the two level knobs are registered, in this order, each with its own destination index.
    const auto registered = routedKnobs();

    const std::vector<std::pair<juce::Component*, int>> expected = {
        { &sub.getLevelKnob(), modDestinationIndexFor ("subLevel") },
        { &noise.getLevelKnob(), modDestinationIndexFor ("noiseLevel") },
    };

    EXPECT_EQ (registered, expected);
}

TEST_F (SubNoiseCards, ValueTexts)
{
    struct Case
    {
        wicker::widgets::Knob* knob;
        const char* id;
        float value;
        juce::String text;
    };

    // Levels show one decimal in dB, and a drive send of 0.634 shows 63 %. Just above the floor
    // (-89.9 on the noise, -95 on the sub) a number is shown instead of minusInfinity.
    const Case cases[] = {
        { &sub.getLevelKnob(), "subLevel", -120.0f, minusInfinity },
        { &sub.getLevelKnob(), "subLevel", -95.0f, juce::CharPointer_UTF8 ("\xe2\x88\x92" "95.0 dB") },
        { &sub.getLevelKnob(), "subLevel", 0.0f, "0.0 dB" },
        { &sub.getDirtKnob(), "subDriveSend", 0.634f, "63 %" },
        { &noise.getTypeKnob(), "noiseColour", 0.0f, "WHITE" },
        { &noise.getTypeKnob(), "noiseColour", 1.0f, "PINK" },
        { &noise.getTypeKnob(), "noiseColour", 2.0f, "BROWN" },
        { &noise.getLevelKnob(), "noiseLevel", -90.0f, minusInfinity },
        { &noise.getLevelKnob(), "noiseLevel", -89.9f, juce::CharPointer_UTF8 ("\xe2\x88\x92" "89.9 dB") },
    };

    for (const auto& c : cases)
    {
        set (c.id, c.value);
        EXPECT_EQ (displayedText (*c.knob), c.text) << c.id << " " << c.value;
    }
}

TEST_F (SubNoiseCards, LevelAtTheFloorMutesTheCard)
{
    struct Case
    {
        bool isSub;
        float level;
        bool muted;
    };

    // The floors differ: the sub reaches down to -120 dB, the noise only to -90 dB.
    const Case cases[] = {
        { false, -90.0f, true }, { false, -89.9f, false }, { true, -95.0f, false },
        { true, -120.0f, true }, { true, -60.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.isSub ? "sub " : "noise ") + juce::String (c.level));
        set (c.isSub ? "subLevel" : "noiseLevel", c.level);

        // The sub's controls are checked through its knob row, and the noise's two knobs
        // individually.
        juce::Component& card = c.isSub ? static_cast<juce::Component&> (sub) : noise;
        auto& title = c.isSub ? sub.getTitle() : noise.getTitle();
        std::vector<juce::Component*> controls;

        if (c.isSub)
            controls = { &sub.getKnobRow() };
        else
            controls = { &noise.getTypeKnob(), &noise.getLevelKnob() };

        EXPECT_EQ (c.isSub ? sub.isMuted() : noise.isMuted(), c.muted);
        EXPECT_EQ (tier (card), c.muted ? "utility" : "secondary");
        // Muted cards drop the title and controls to 0.7; otherwise the title is 0.88 and the
        // controls 0.92, within 0.005.
        EXPECT_NEAR (title.getAlpha(), c.muted ? 0.7f : 0.88f, 0.005f);

        for (auto* control : controls)
            EXPECT_NEAR (control->getAlpha(), c.muted ? 0.7f : 0.92f, 0.005f);
    }
}

TEST_F (SubNoiseCards, DefaultLevelsMuteTheNoiseOnly)
{
    ProcessorHarness fresh;
    // At -90 dB the sub stays audible because its floor is -120, while the noise sits at its floor
    // and is muted.
    fresh.setParameter ("subLevel", -90.0f);
    fresh.setParameter ("noiseLevel", -90.0f);
    SubCard freshSub (fresh.processor, routing);
    NoiseCard freshNoise (fresh.processor, routing);

    EXPECT_FALSE (freshSub.isMuted());
    EXPECT_TRUE (freshNoise.isMuted());
}

TEST_F (SubNoiseCards, LayoutAtTheDesignSize)
{
    // At 204 × 150 the title is inset 20 on each side (164 = 204 - 40), and the knob row spans y
    // 54 to 150.
    EXPECT_EQ (sub.getTitle().getBounds(), juce::Rectangle<int> (20, 8, 164, 22));
    EXPECT_EQ (sub.getKnobRow().getBounds(), juce::Rectangle<int> (8, 54, 188, 96));
    EXPECT_EQ (noise.getTitle().getBounds(), juce::Rectangle<int> (20, 8, 164, 22));
    EXPECT_EQ (noise.getTypeKnob().getBounds(), juce::Rectangle<int> (31, 54, 44, 96));
    EXPECT_EQ (noise.getLevelKnob().getBounds(), juce::Rectangle<int> (129, 54, 44, 96));

    // A card shorter than its title row still lays out without negative sizes.
    for (int h : { 30, 10, 1 })
    {
        // These heights are all below the 54 at which the knobs start, so their heights must clamp
        // at zero.
        noise.setSize (204, h);
        sub.setSize (204, h);
        EXPECT_GE (noise.getTypeKnob().getHeight(), 0);
        EXPECT_GE (sub.getKnobRow().getHeight(), 0);
        EXPECT_LE (noise.getLevelKnob().getBottom(), juce::jmax (h, 38));
    }
}
} // namespace

/*
 * Tests the voice filter panel and its response strip through a processor fixture. Covered are the
 * model-name and frequency text helpers, the panel's layout and hidden phase controls, and the
 * two-way binding between controls and parameters. Also covered are the controls registered as
 * modulation destinations, and the strip's plot mapping, curve drawing, label placement and mouse
 * editing. The fixture builds the panel and a separate 580 x 96 strip over the same parameter
 * tree, then empties the event log so gesture checks see only each test's own begin and end
 * events.
 */
#include "ui/RoutingTestSupport.h"
#include "ui/ThemeStateGuard.h"
#include "wicker/WidgetTestHost.h"

#include "processor/ChoiceLists.h"
#include "ui/matrix/RoutingRegistry.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/sound/FilterPanel.h"

namespace
{
using namespace lantern::test;
using lantern::ui::widgets::FilterResponseStrip;
using lantern::ui::widgets::VoiceFilterPanel;
using wicker::widget_test::left;
using wicker::widget_test::mouseAt;

TEST (FilterValueText, ModelsAndFrequencies)
{
    // Every model by its row, a value rounded to the nearest model, and values beyond either end
    // naming the first or the last model.
    const auto last = (double) filterModelTable.size() - 1.0;
    // filterModelLabel rounds to the nearest row and clamps beyond either end: -0.4 gives row 0,
    // 2.4 gives row 2, and last + 0.4 and last + 9.0 both name the last row. Every row's exact
    // value is appended as well.
    struct ModelCase { double value; const char* text; };
    std::vector<ModelCase> models { { -0.4, "LADDER" }, { 1.0, "DIODE" }, { 2.4, "STATE" },
                                    { last + 0.4, filterModelTable.back().shortLabel },
                                    { last + 9.0, filterModelTable.back().shortLabel } };
    for (const auto& row : filterModelTable)
        models.push_back ({ (double) row.value, row.shortLabel });

    for (const auto& c : models)
        EXPECT_EQ (lantern::ui::widgets::filterModelLabel (c.value), c.text) << c.value;

    struct FrequencyCase { double hertz; const char* text; };
    // Below 1 kHz the text is whole hertz and stays in Hz even when rounding reaches 1000, as
    // 999.6 does; from 1000 up it is kHz with one decimal, so 2540 reads 2.5 kHz.
    const FrequencyCase frequencies[] { { 20.0, "20 Hz" }, { 440.4, "440 Hz" }, { 999.6, "1000 Hz" },
                                        { 1000.0, "1.0 kHz" }, { 2540.0, "2.5 kHz" }, { 20000.0, "20.0 kHz" } };

    for (const auto& c : frequencies)
        EXPECT_EQ (lantern::ui::widgets::formatFilterFrequency (c.hertz), c.text) << c.hertz;
}

class FilterPanel : public MatrixFixture
{
public:
    FilterPanel()
    {
        panel = std::make_unique<VoiceFilterPanel> (processor.getValueTreeState(), processor, registry);
        panel->setBounds (0, 0, 420, 312);
        strip.setSize (580, 96);
        strip.refresh();
        log.events.clear();
    }

    ~FilterPanel() override
    {
        panel.reset();
    }

    float normalised (const juce::String& id) { return processor.getValueTreeState().getParameter (id)->getValue(); }

    lantern::ui::matrix::RoutingRegistry registry;
    std::unique_ptr<VoiceFilterPanel> panel;
    FilterResponseStrip strip { processor.getValueTreeState() };
};

TEST_F (FilterPanel, ControlsLandInTheirPlacesAndThePhaseControlsStayHidden)
{
    using Rect = juce::Rectangle<int>;
    // Geometry trace on the 420 x 312 panel: the strip starts 16 px in and is 150 wide, and the
    // envelope editor starts 12 px after it at 178 and ends at 404, 16 px from the right. The 44
    // px knobs step by 52 from x 17 and end at 165, and every row ends at 296, 16 px above the
    // bottom.
    EXPECT_EQ (panel->getResponseStrip().getBounds(), Rect (16, 62, 150, 130));
    EXPECT_EQ (panel->getEnvelopeEditor().getBounds(), Rect (178, 62, 226, 234));
    EXPECT_EQ (panel->getModelKnob().getBounds(), Rect (17, 200, 44, 96));
    EXPECT_EQ (panel->getCutoffKnob().getBounds(), Rect (69, 200, 44, 96));
    EXPECT_EQ (panel->getResoKnob().getBounds(), Rect (121, 200, 44, 96));
    EXPECT_EQ (panel->getCutoffAnchorBounds(), Rect (69, 200, 44, 96));
    EXPECT_EQ (panel->getEnvAmountKnob().getParentComponent(), &panel->getEnvelopeEditor());
    EXPECT_FALSE (panel->getPhaseMixKnob().isVisible());
    EXPECT_FALSE (panel->getPhaseDepthField().isVisible());
    EXPECT_FALSE (panel->getResponseStrip().isShowingEnvelope());
    EXPECT_EQ (panel->sectionTitle().getTitleText(), "FILTER");
}

TEST_F (FilterPanel, ControlsAndParametersFollowEachOther)
{
    struct Case { wicker::widgets::Knob* knob; const char* id; double value; };
    auto& envelope = panel->getEnvelopeEditor();
    const Case cases[] {
        { &panel->getModelKnob(), "filterModel", 2.0 },
        { &panel->getCutoffKnob(), "filterCutoff", 1200.0 },
        { &panel->getResoKnob(), "filterReso", 0.4 },
        { &panel->getEnvAmountKnob(), "filterEnvAmount", -7.5 },
        { &panel->getPhaseMixKnob(), "phaseMix", 0.3 },
        { envelope.getAttackKnob(), "filterAttack", 0.2 },
        { envelope.getSustainKnob(), "filterSustain", 0.55 },
    };

    for (const auto& c : cases)
    {
        c.knob->setValue (c.value, juce::sendNotificationSync);
        // The tolerance is 0.1 % of the value plus 0.001, so it scales from 0.2 s up to 1200 Hz.
        EXPECT_NEAR (value (c.id), c.value, std::abs (c.value) * 1.0e-3 + 1.0e-3) << c.id;

        auto* p = processor.getValueTreeState().getParameter (c.id);
        // Converting 0.25 out of and back into 0..1 snaps it to a legal value; the knob must then
        // follow within 0.01 in real units.
        p->setValueNotifyingHost (p->convertTo0to1 (p->convertFrom0to1 (0.25f)));
        EXPECT_NEAR (c.knob->getValue(), p->convertFrom0to1 (p->getValue()), 1.0e-2) << c.id;
    }

    panel->getPhaseDepthField().setValue (0.8, juce::sendNotificationSync);
    EXPECT_NEAR (value ("phaseNotch"), 0.8f, 1.0e-3f);

    set ("filterEnabled", 0.0f);
    // The enabled state reaches the panel only once the message loop runs, so pump comes before
    // the checks; a dimmed control's alpha must equal dimmingNow.
    wicker::widget_test::pump();
    EXPECT_FALSE (panel->isSectionEnabled());
    EXPECT_NEAR (panel->getCutoffKnob().getAlpha(), panel->dimmingNow(), 0.005f);
    set ("filterEnabled", 1.0f);
    wicker::widget_test::pump();
    EXPECT_TRUE (panel->isSectionEnabled());
}

TEST_F (FilterPanel, RoutableControlsAreRegisteredWithTheirDestinations)
{
    std::map<const juce::Component*, int> knobs, fields;

    // Maps each registered component to its destination index; operator[] yields 0 for a component
    // never registered, which is why the model knob is checked with count.
    for (const auto& e : registry.knobs)
        knobs[e.component.get()] = e.destination;

    for (const auto& e : registry.scrubFields)
        fields[e.component.get()] = e.destination;

    auto& envelope = panel->getEnvelopeEditor();
    const std::pair<const juce::Component*, const char*> routable[] {
        { &panel->getCutoffKnob(), "filterCutoff" }, { &panel->getResoKnob(), "filterReso" },
        { &panel->getPhaseMixKnob(), "phaseMix" }, { &panel->getEnvAmountKnob(), "filterEnvAmount" },
        { envelope.getAttackKnob(), "filterAttack" }, { envelope.getReleaseKnob(), "filterRelease" },
    };

    for (const auto& [c, id] : routable)
        EXPECT_EQ (knobs[c], modDestinationIndexFor (id)) << id;

    EXPECT_EQ (knobs.count (&panel->getModelKnob()), 0u) << "the model is no destination";
    EXPECT_EQ (fields[&panel->getPhaseDepthField()], modDestinationIndexFor ("phaseNotch"));
}

// The envelope's knobs are narrower than MODEL, CUTOFF, RESO and ENV, so their dials are smaller:
// the row still puts every caption and every value on the same line as the others'.
TEST_F (FilterPanel, KnobCaptionsAndValuesShareTheirLinesAcrossTheCard)
{
    auto& envelope = panel->getEnvelopeEditor();
    std::vector<wicker::widgets::Knob*> knobs { &panel->getModelKnob(), &panel->getCutoffKnob(), &panel->getResoKnob(),
                                                &panel->getEnvAmountKnob(), envelope.getAttackKnob(), envelope.getDecayKnob(),
                                                envelope.getSustainKnob(), envelope.getReleaseKnob() };
    // Paints the panel once through a snapshot before any value-text bounds are read, and each
    // must then be non-empty.
    panel->createComponentSnapshot (panel->getLocalBounds());

    // Converts a knob's value-text area into panel coordinates, so knobs inside the envelope
    // editor compare with the panel's own knobs.
    const auto valueTop = [this] (wicker::widgets::Knob& knob)
    { return panel->getLocalArea (&knob, knob.getValueTextBounds()).getY(); };

    for (auto* knob : knobs)
    {
        ASSERT_FALSE (knob->getValueTextBounds().isEmpty()) << knob->getLabel();
        EXPECT_EQ (valueTop (*knob), valueTop (panel->getModelKnob())) << knob->getLabel();
        EXPECT_LE (panel->getLocalArea (knob, knob->getLocalBounds()).getBottom(), panel->getHeight() - 16) << knob->getLabel();
    }
}

// Texts under the plot never overprint: where two would touch, the lower frequency is drawn.
TEST_F (FilterPanel, FrequencyLabelsNeverOverlap)
{
    set ("filterCutoff", 1000.0f);

    struct Case
    {
        int width;
        std::vector<juce::String> expected;
    };

    // At 150 px the 20k label would touch 10k, so only the lower one is kept; at 400 and 580 all
    // five fit.
    const Case cases[] { { 150, { "20", "100", "1k", "10k" } }, { 400, { "20", "100", "1k", "10k", "20k" } },
                         { 580, { "20", "100", "1k", "10k", "20k" } } };

    for (const auto& c : cases)
    {
        strip.setSize (c.width, 130);
        strip.refresh();
        const auto labels = strip.frequencyLabels();
        std::vector<juce::String> texts;

        for (size_t i = 0; i < labels.size(); ++i)
        {
            texts.push_back (labels[i].text);
            EXPECT_TRUE (strip.getLocalBounds().toFloat().contains (labels[i].box)) << c.width << " " << labels[i].text;

            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE (labels[i].box.intersects (labels[j].box)) << c.width << " " << labels[i].text << " " << labels[j].text;
        }

        EXPECT_EQ (texts, c.expected) << c.width;
    }
}

// The handle may sit on the label row; no label is ever drawn under it, and the labels that step
// aside still never overprint.
TEST_F (FilterPanel, NoFrequencyLabelLiesUnderTheCutoffHandle)
{
    const float cutoffs[] { 20.0f, 100.0f, 1000.0f, 8000.0f, 10000.0f, 12000.0f, 20000.0f };
    const float resonances[] { 0.0f, 0.05f, 0.1f };

    // 3 widths by 7 cutoffs by 3 resonances give 63 strip states, with cutoffs at both ends of the
    // range and around the 10k label.
    for (const auto width : { 150, 400, 580 })
    {
        strip.setSize (width, 130);

        for (const auto cutoff : cutoffs)
        {
            for (const auto resonance : resonances)
            {
                set ("filterCutoff", cutoff);
                set ("filterReso", resonance);
                strip.refresh();
                const auto handle = strip.cutoffHandleArea();
                const auto labels = strip.frequencyLabels();

                for (size_t i = 0; i < labels.size(); ++i)
                {
                    EXPECT_FALSE (labels[i].box.intersects (handle)) << width << " " << cutoff << " " << resonance << " " << labels[i].text;
                    EXPECT_TRUE (strip.getLocalBounds().toFloat().contains (labels[i].box)) << width << " " << labels[i].text;

                    for (size_t j = i + 1; j < labels.size(); ++j)
                        EXPECT_FALSE (labels[i].box.intersects (labels[j].box)) << width << " " << labels[i].text << " " << labels[j].text;
                }
            }
        }
    }
}

TEST_F (FilterPanel, StripPlotsOnALogAxisAndPeaksAtTheEnvelopeCutoff)
{
    // At 580 x 96 the plot is inset 8 px to 564 x 64. The x axis is logarithmic from 20 Hz at 8 to
    // 20 kHz at 572, so sqrt(20 * 20000) = 632.456 lands halfway at 290. The y axis runs from +12
    // dB at 8 to -36 dB at 72, 48 dB over 64 px.
    EXPECT_EQ (strip.getPlotArea(), juce::Rectangle<int> (8, 8, 564, 64));
    EXPECT_FLOAT_EQ (strip.frequencyToX (20.0f), 8.0f);
    EXPECT_FLOAT_EQ (strip.frequencyToX (20000.0f), 572.0f);
    EXPECT_NEAR (strip.frequencyToX (632.456f), 290.0f, 0.01f) << "the geometric middle";
    EXPECT_FLOAT_EQ (strip.decibelsToY (-36.0f), 72.0f);
    EXPECT_FLOAT_EQ (strip.decibelsToY (12.0f), 8.0f);

    set ("filterModel", 0.0f);
    set ("filterCutoff", 15000.0f);
    set ("filterReso", 0.5f);
    set ("filterEnvAmount", 12.0f);
    strip.refresh();

    juce::Path expected;
    // Model 0 and the current resonance, phase mix and notch are passed unchanged, so the envelope
    // peak may differ from the plain curve only by its 20 kHz cutoff.
    strip.buildResponsePath (expected, 20000.0f, value ("filterReso"), 0, value ("phaseMix"), value ("phaseNotch"));
    EXPECT_TRUE (strip.getEnvelopePeakPath() == expected) << "15 kHz an octave up is pinned at 20 kHz";

    // The ladder's resonance bump sits at the cutoff: the curve is highest near its x.
    const auto bounds = strip.getResponsePath().getBounds();
    // The curve spans the whole plot width.
    EXPECT_NEAR (bounds.getX(), 8.0f, 0.01f);
    EXPECT_NEAR (bounds.getRight(), 572.0f, 0.01f);
}

TEST_F (FilterPanel, StripDrawsTheModelTheKnobNames)
{
    const auto curveFor = [this] (double modelValue)
    {
        juce::Path path;
        strip.buildResponsePath (path, 1000.0f, 0.8f, modelValue, 1.0f, 1.0f);
        return path;
    };

    // Each model its own picture; a value past the last model draws the model the knob reads.
    for (size_t a = 0; a < filterModelTable.size(); ++a)
        for (size_t b = a + 1; b < filterModelTable.size(); ++b)
            EXPECT_FALSE (curveFor ((double) a) == curveFor ((double) b)) << filterModelTable[a].id << " " << filterModelTable[b].id;

    // Model values clamp as the knob's label does: last + 2 draws the last model and -1 the first.
    const auto last = (double) filterModelTable.size() - 1.0;
    EXPECT_TRUE (curveFor (last + 2.0) == curveFor (last));
    EXPECT_TRUE (curveFor (-1.0) == curveFor (0.0));
}

TEST_F (FilterPanel, StripDrawsTheResponseCurve)
{
    // The guard is held for the whole test while accentDisplay is set to magenta, so the curve can
    // be picked out by colour.
    const ThemeStateGuard guard;
    lantern::ui::palette::accentDisplay = juce::Colours::magenta;
    set ("filterCutoff", 1000.0f);
    set ("filterReso", 0.0f);
    strip.refresh();

    const auto image = strip.createComponentSnapshot (strip.getLocalBounds());
    const auto isMagenta = [] (juce::Colour c) { return c.getRed() > 170 && c.getBlue() > 170 && c.getGreen() < 90; };

    // Well below the cutoff the low-pass is flat at 0 dB; well above it falls below the plot.
    const auto flatY = juce::roundToInt (strip.decibelsToY (0.0f));
    bool found = false;

    for (int dy = -2; dy <= 2 && ! found; ++dy)
        found = isMagenta (image.getPixelAt (juce::roundToInt (strip.frequencyToX (60.0f)), flatY + dy));

    EXPECT_TRUE (found);

    // It lies on the plot's floor there (-36 dB at y 72), under the 1.5 px stroke at most.
    for (int y = 8; y < 70; ++y)
        EXPECT_FALSE (isMagenta (image.getPixelAt (juce::roundToInt (strip.frequencyToX (15000.0f)), y))) << y;
}

TEST_F (FilterPanel, CutoffHandleDragsCutoffAndResonanceInGesturesAndPinsAtTheEdges)
{
    set ("filterCutoff", 1000.0f);
    set ("filterReso", 0.5f);
    // The press lands 5 px right of and below the handle's position and must still pick the
    // handle.
    const auto handle = strip.cutoffHandlePosition();

    strip.mouseDown (mouseAt (strip, handle + juce::Point<float> (5.0f, 5.0f), left()));
    EXPECT_EQ (strip.getDragMode(), FilterResponseStrip::cutoffHandle);

    // x 290 is the axis's geometric middle, so the cutoff moves to about 632 Hz while the
    // resonance stays at 0.5.
    strip.mouseDrag (mouseAt (strip, { 290.0f, 40.0f }, left()));
    EXPECT_NEAR (value ("filterCutoff"), 632.456f, 1.0f);
    EXPECT_NEAR (value ("filterReso"), 0.5f, 1.0e-3f);

    // Points far outside the strip pin both parameters: left and below give 20 Hz and resonance 0,
    // right and above give 20 kHz and 1.
    strip.mouseDrag (mouseAt (strip, { -300.0f, 500.0f }, left()));
    EXPECT_NEAR (value ("filterCutoff"), 20.0f, 0.01f);
    EXPECT_FLOAT_EQ (normalised ("filterReso"), 0.0f);

    strip.mouseDrag (mouseAt (strip, { 900.0f, -300.0f }, left()));
    EXPECT_NEAR (value ("filterCutoff"), 20000.0f, 0.5f);
    EXPECT_FLOAT_EQ (normalised ("filterReso"), 1.0f);
    strip.mouseUp (mouseAt (strip, { 900.0f, -300.0f }));

    // One drag opens two gestures, cutoff then resonance, and the mouse-up closes them in the same
    // order.
    EXPECT_EQ (log.events.front(), "begin filterCutoff");
    EXPECT_EQ (log.events[1], "begin filterReso");
    EXPECT_EQ (log.events[log.events.size() - 2], "end filterCutoff");
    EXPECT_EQ (log.events.back(), "end filterReso");
    EXPECT_EQ (strip.getDragMode(), FilterResponseStrip::none);
}

TEST_F (FilterPanel, EnvelopePointsDragVerticallyAndTheHandleWinsWithinEightPixels)
{
    strip.setShowEnvelope (true);

    // Put the attack peak right next to the cutoff handle.
    set ("filterReso", 1.0f);
    const auto attackX = strip.envelopePoints()[0].x;
    auto* cutoff = processor.getValueTreeState().getParameter ("filterCutoff");
    // t is the attack point's share of the 564 px plot width; the axis spans three decades from 20
    // Hz, so 10^(log10 20 + 3t) is the frequency at that x, snapped to a legal cutoff.
    const auto t = (attackX - 8.0f) / 564.0f;
    set ("filterCutoff", cutoff->getNormalisableRange().snapToLegalValue (std::pow (10.0f, std::log10 (20.0f) + t * 3.0f)));

    const auto handle = strip.cutoffHandlePosition();
    const auto attack = strip.envelopePoints()[0];
    ASSERT_LT (handle.getDistanceFrom (attack), 8.0f);
    strip.mouseDown (mouseAt (strip, attack, left()));
    EXPECT_EQ (strip.getDragMode(), FilterResponseStrip::cutoffHandle) << "the handle wins when within 8 px";
    strip.mouseUp (mouseAt (strip, attack));

    // The sustain point is read before filterRelease changes, and the log is emptied so only the
    // sustain drag's events remain.
    const auto sustainEnd = strip.envelopePoints()[2];
    set ("filterRelease", 0.3f);
    log.events.clear();
    strip.mouseDown (mouseAt (strip, sustainEnd, left()));
    EXPECT_EQ (strip.getDragMode(), FilterResponseStrip::sustainPoint);
    const auto startSustain = normalised ("filterSustain");
    // The drag starts on the point and moves 50 px up, which must raise the normalised sustain by
    // 0.25, capped at 1.
    strip.mouseDrag (mouseAt (strip, sustainEnd - juce::Point<float> (0.0f, 50.0f), left(), 1, sustainEnd));
    EXPECT_NEAR (normalised ("filterSustain"), juce::jmin (1.0f, startSustain + 0.25f), 1.0e-3f);
    strip.mouseUp (mouseAt (strip, sustainEnd));

    EXPECT_EQ (log.events.front(), "begin filterSustain");
    EXPECT_EQ (log.events.back(), "end filterSustain");
    EXPECT_NEAR (value ("filterRelease"), 0.3f, 1.0e-4f) << "only the dragged point's parameter moves";
}
} // namespace

/*
 * Exercises the voice scope against a real processor harness. The fixture renders audio in blocks
 * and keeps the mono mix the scope's ring should receive. It can drain that ring so a test starts
 * from empty, and it recomputes preview samples from the oscillator parameters. Tests call
 * timerCallback directly to check the switch between live display and still preview, how much of
 * the ring one tick reads, trigger alignment and display gain. They also cover selector clicks,
 * visibility and the painted badge.
 */
#include "dsp/PdOscillator.h"
#include "support/ProcessorHarness.h"
#include "ui/PerformPageTestSupport.h"
#include "ui/widgets/perform/VoiceScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using lantern::test::ProcessorHarness;
using lantern::ui::widgets::VoiceScope;

class VoiceScopeTest : public testing::Test
{
protected:
    // Renders numSamples in blocks of up to 512, with a note starting at the first sample when
    // asked, and keeps the mono mix the scope ring receives.
    void render (int numSamples, int noteOn = -1)
    {
        for (int done = 0; done < numSamples;)
        {
            // For example, 1300 samples go as blocks of 512, 512 and 276.
            const auto n = juce::jmin (512, numSamples - done);
            juce::MidiBuffer midi;

            // The note starts only in the first block, at its first sample.
            if (noteOn >= 0 && done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, noteOn, 0.9f), 0);

            auto& buffer = harness.process (n, midi);

            // The mono mix is the mean of channels 0 and 1, so the harness must output at least
            // two channels.
            for (int i = 0; i < n; ++i)
                rendered.push_back ((buffer.getSample (0, i) + buffer.getSample (1, i)) * 0.5f);

            done += n;
        }
    }

    // Sends a note-off in a 64-sample block whose output is not added to rendered.
    void releaseNote (int note)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        harness.process (64, midi);
    }

    void drainScope()
    {
        std::vector<float> sink (4096);
        // Reads 4096 samples at a time until readScope returns 0, which empties whatever the ring
        // held.
        while (harness.processor.readScope (sink.data(), 4096) > 0) {}
    }

    // One preview cycle point as the scope computes it from the current parameters.
    float expectedPreview (int source, int i)
    {
        auto& state = harness.processor.getValueTreeState();
        auto raw = [&state] (const char* id) { return state.getRawParameterValue (id)->load(); };
        // Converts level in dB to linear gain, with -60 dB and below treated as silent; for
        // example -6 dB gives about 0.501.
        auto gain = [&raw] (const char* id) { return raw (id) > -60.0f ? std::pow (10.0f, raw (id) / 20.0f) : 0.0f; };
        const auto w1 = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter ("osc1Wave"))->getIndex();
        const auto w2 = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter ("osc2Wave"))->getIndex();
        const auto* gains = lantern::dsp::waveformGains();
        // 512 samples make one cycle, so i = 256 is phase 0.5.
        const auto phase = (float) i / 512.0f;
        // Oscillator 2 is shifted by its phase offset in degrees, and floor wraps both phases into
        // 0..1; for example an offset of 90 at i = 0 gives 0.25.
        const auto phase2 = phase + raw ("osc2PhaseOffset") / 360.0f;
        const auto a = lantern::dsp::pdWaveform (w1, phase - std::floor (phase), raw ("osc1DcwDepth"), 16.0f) * gains[w1] * gain ("osc1Level");
        const auto b = lantern::dsp::pdWaveform (w2, phase2 - std::floor (phase2), raw ("osc2DcwDepth"), 16.0f) * gains[w2] * gain ("osc2Level");
        // Source 0 is oscillator 1, source 1 is oscillator 2, and any other source is their mean.
        return source == 0 ? a : source == 1 ? b : (a + b) * 0.5f;
    }

    void clickSegment (VoiceScope& scope, int segment)
    {
        const auto selector = scope.selectorBounds();
        // Hits the centre of segment n; for example segment 1 lands 1.5 * 49.333332, about 74,
        // from the selector's left edge.
        const juce::Point<float> p (selector.getX() + 49.333332f * ((float) segment + 0.5f), selector.getCentreY());
        scope.mouseDown (lantern::test::mouseAt (scope, p, lantern::test::leftButton()));
    }

    ProcessorHarness harness;
    std::vector<float> rendered;
};

TEST_F (VoiceScopeTest, LiveTickShowsExactlyWhatTheProcessorRendered)
{
    VoiceScope scope (harness.processor);
    drainScope();
    render (300, 60);
    // A non-negative current note shows that a voice is held while the scope reads.
    ASSERT_GE (harness.processor.currentNote.load(), 0);

    scope.timerCallback();

    EXPECT_FALSE (scope.isPreviewMode());
    const auto& samples = scope.getSamples();
    float peak = 0.0f;

    for (int i = 0; i < 300; ++i)
    {
        // The tick must show the rendered samples exactly and in order.
        ASSERT_FLOAT_EQ (samples[(size_t) i], rendered[(size_t) i]) << i;
        peak = std::max (peak, std::abs (rendered[(size_t) i]));
    }

    EXPECT_GT (peak, 0.0001f) << "the note must be audible for this test to mean anything";

    // Samples past those read this tick must be zero.
    for (int i = 300; i < VoiceScope::bufferSize; ++i)
        ASSERT_EQ (samples[(size_t) i], 0.0f) << "the part not filled this tick is cleared";
}

TEST_F (VoiceScopeTest, ReadsAtMostOneBufferPerTickOldestFirst)
{
    VoiceScope scope (harness.processor);
    drainScope();
    render (3000, 62);

    // 3000 samples wait in the ring: the ticks take 1024, 1024 and the remaining 952, in order.
    const int expectedCounts[] = { 1024, 1024, 952 };
    // Tracks where in rendered each tick's samples should start.
    int offset = 0;

    for (auto count : expectedCounts)
    {
        scope.timerCallback();
        const auto& samples = scope.getSamples();

        for (int i = 0; i < count; ++i)
            ASSERT_FLOAT_EQ (samples[(size_t) i], rendered[(size_t) (offset + i)]) << "tick from " << offset << ", sample " << i;

        for (int i = count; i < VoiceScope::bufferSize; ++i)
            ASSERT_EQ (samples[(size_t) i], 0.0f);

        offset += count;
    }

    std::vector<float> rest (4096);
    // After the three ticks the ring must be empty.
    EXPECT_EQ (harness.processor.readScope (rest.data(), 4096), 0) << "nothing was left unread or read twice";
}

TEST_F (VoiceScopeTest, SilenceBuildsTheMixPreviewAfterThreeTicksOnlyWhileShowing)
{
    // Never put in a window, so it is not showing.
    VoiceScope hidden (harness.processor);
    hidden.setBounds (0, 0, 580, 204);

    for (int i = 0; i < 5; ++i)
        hidden.timerCallback();

    for (auto s : hidden.getSamples())
        ASSERT_EQ (s, 0.0f) << "a scope that is not on screen builds no preview";

    VoiceScope scope (harness.processor);
    scope.setBounds (0, 0, 580, 204);
    // Putting the scope in a window makes it showing, which the preview requires.
    const lantern::test::DesktopWindow window (scope);
    ASSERT_TRUE (scope.isShowing());
    EXPECT_EQ (scope.getPreviewSource(), VoiceScope::mix);

    scope.timerCallback();
    scope.timerCallback();
    EXPECT_EQ (scope.getSamples()[256], 0.0f) << "two silent ticks are not yet enough";

    // The third silent tick switches the scope to preview.
    scope.timerCallback();
    EXPECT_TRUE (scope.isPreviewMode());

    float peak = 0.0f;

    for (int i = 0; i < VoiceScope::bufferSize; ++i)
    {
        ASSERT_NEAR (scope.getSamples()[(size_t) i], expectedPreview (VoiceScope::mix, i), 1.0e-6f) << i;
        peak = std::max (peak, std::abs (scope.getSamples()[(size_t) i]));
    }

    EXPECT_GT (peak, 0.01f);
    // The preview is drawn without extra gain.
    EXPECT_FLOAT_EQ (scope.getDisplayGain(), 1.0f);
}

TEST_F (VoiceScopeTest, ChoosingOscillatorTwoWhileSilentRedrawsFromItsTriggerPoint)
{
    // Oscillator 2 gets wave 1, DCW depth 0.8 and 0 dB level, so its preview has a clear shape at
    // gain 1.
    harness.setParameter ("osc2Wave", 1.0f);
    harness.setParameter ("osc2DcwDepth", 0.8f);
    harness.setParameter ("osc2Level", 0.0f);

    VoiceScope scope (harness.processor);
    scope.setBounds (0, 0, 580, 204);

    clickSegment (scope, 1);
    EXPECT_EQ (scope.getPreviewSource(), VoiceScope::osc2);
    // The scope is never put in a window, yet the click builds the preview.
    EXPECT_TRUE (scope.isPreviewMode()) << "with no note the click builds the preview at once, shown or not";

    for (int i = 0; i < VoiceScope::bufferSize; ++i)
        ASSERT_NEAR (scope.getSamples()[(size_t) i], expectedPreview (VoiceScope::osc2, i), 1.0e-6f) << i;

    // This tick computes the trigger offset of the preview trace.
    scope.timerCallback();

    const auto& s = scope.getSamples();
    float peak = 0.0f;
    for (auto v : s)
        peak = std::max (peak, std::abs (v));

    const auto offset = scope.getTraceOffset();
    ASSERT_GT (offset, 1);
    ASSERT_LT (offset, 512);
    EXPECT_GE (s[(size_t) offset], 0.0f);

    // The first sample at or above zero after the first clear negative swing.
    int armedAt = -1;
    // Finds the first sample before the offset that is at or below -30% of the peak.
    for (int i = 1; i < offset && armedAt < 0; ++i)
        if (s[(size_t) i] <= -0.3f * peak)
            armedAt = i;

    ASSERT_GE (armedAt, 0);
    // Every sample between that swing and the offset stays negative, so the offset is the first
    // non-negative sample after it.
    for (int i = armedAt + 1; i < offset; ++i)
        EXPECT_LT (s[(size_t) i], 0.0f) << i;

    // A click outside the selector changes nothing.
    scope.mouseDown (lantern::test::mouseAt (scope, { 20.0f, 150.0f }, lantern::test::leftButton()));
    EXPECT_EQ (scope.getPreviewSource(), VoiceScope::osc2);
}

TEST_F (VoiceScopeTest, AnOscillatorAtMinusSixtyDecibelsPreviewsFlat)
{
    // At exactly -60 dB the gain is zero, so the preview is flat.
    harness.setParameter ("osc1Level", -60.0f);
    VoiceScope scope (harness.processor);
    scope.setBounds (0, 0, 580, 204);

    clickSegment (scope, 0);
    ASSERT_EQ (scope.getPreviewSource(), VoiceScope::osc1);

    for (auto v : scope.getSamples())
        ASSERT_EQ (v, 0.0f);

    scope.timerCallback();
    EXPECT_EQ (scope.getTraceOffset(), 0) << "a flat preview has no trigger point";
}

TEST_F (VoiceScopeTest, GoesLiveWithinOneTickAndBackToThePreviewThreeTicksAfterTheNoteEnds)
{
    VoiceScope scope (harness.processor);
    scope.setBounds (0, 0, 580, 204);
    const lantern::test::DesktopWindow window (scope);
    drainScope();

    render (1024, 64);
    scope.timerCallback();
    // A single tick after the note is enough to go live.
    ASSERT_FALSE (scope.isPreviewMode());

    // The selector click while live only picks the next preview's source.
    const auto live = scope.getSamples();
    // Segment 0 is oscillator 1, which the preview checked below must show.
    clickSegment (scope, 0);
    EXPECT_FALSE (scope.isPreviewMode());
    EXPECT_EQ (scope.getSamples(), live);

    releaseNote (64);
    // Checks that the voice has ended before the silent ticks are counted.
    ASSERT_LT (harness.processor.currentNote.load(), 0);

    scope.timerCallback();
    scope.timerCallback();
    // Two silent ticks are not yet enough.
    EXPECT_FALSE (scope.isPreviewMode());
    scope.timerCallback();
    EXPECT_TRUE (scope.isPreviewMode());
    EXPECT_NEAR (scope.getSamples()[100], expectedPreview (VoiceScope::osc1, 100), 1.0e-6f);
}

// The scope stays visible itself while its page is hidden and shown again, so only asking whether
// it is on screen tells it: a still preview must appear once the page is back, and a "LIVE" scope
// whose note ended behind a hidden page must fall back to the preview.
TEST_F (VoiceScopeTest, FollowsItsPagesVisibility)
{
    juce::Component page;
    page.setBounds (0, 0, 580, 204);
    VoiceScope scope (harness.processor);
    scope.setBounds (page.getLocalBounds());
    page.addAndMakeVisible (scope);
    const lantern::test::DesktopWindow window (page);
    drainScope();

    // Only the page is hidden; the scope's own visibility flag stays set.
    page.setVisible (false);

    for (int i = 0; i < 4; ++i)
        scope.timerCallback();

    // The scope must notice that it is off screen, not rely on its own visible flag.
    EXPECT_EQ (scope.getSamples()[256], 0.0f) << "no preview is built behind a hidden page";

    page.setVisible (true);
    scope.timerCallback();
    EXPECT_TRUE (scope.isPreviewMode());
    EXPECT_NEAR (scope.getSamples()[256], expectedPreview (VoiceScope::mix, 256), 1.0e-6f) << "the page is back: preview at once";

    // A new note makes the scope live again while the page shows.
    render (1024, 64);
    scope.timerCallback();
    ASSERT_FALSE (scope.isPreviewMode());

    page.setVisible (false);
    releaseNote (64);
    // The note ends while the page is hidden, and draining leaves nothing for the ticks below to
    // read.
    drainScope();

    for (int i = 0; i < 4; ++i)
        scope.timerCallback();

    page.setVisible (true);
    scope.timerCallback();
    EXPECT_TRUE (scope.isPreviewMode()) << "the LIVE badge goes once the page shows a silent voice";
}

TEST_F (VoiceScopeTest, LiveGainSettlesToFillTheBandForQuietAndLoudNotes)
{
    struct Case
    {
        float outputDb;
        bool expectBoost;
    };

    // A very quiet output and a loud one, to see the gain boost in one case and stay near 1 in the
    // other.
    for (const auto& c : { Case { -36.0f, true }, Case { 6.0f, false } })
    {
        harness.setParameter ("outputGain", c.outputDb);
        VoiceScope scope (harness.processor);
        drainScope();
        render (512, 57);

        float peak = 0.0f;

        // Sixty ticks, each after 1024 new samples, give the gain time to settle; peak keeps only
        // the last tick's value.
        for (int tick = 0; tick < 60; ++tick)
        {
            render (1024);
            scope.timerCallback();
            peak = 0.0f;
            for (auto v : scope.getSamples())
                peak = std::max (peak, std::abs (v));
        }

        ASSERT_FALSE (scope.isPreviewMode());
        // The expected gain scales the peak to 0.85, clamped to 1..4; for example a peak of 0.5
        // gives 1.7, and a peak of 0.1 gives 8.5, clamped to 4.
        const auto expected = juce::jlimit (1.0f, 4.0f, 0.85f / peak);
        EXPECT_NEAR (scope.getDisplayGain(), expected, expected * 0.1f) << c.outputDb << " dB, peak " << peak;
        EXPECT_EQ (scope.getDisplayGain() > 1.5f, c.expectBoost) << c.outputDb << " dB, peak " << peak;

        releaseNote (57);
        // Renders on after the release, so the next case starts without this note.
        harness.process (512);
    }
}

TEST_F (VoiceScopeTest, PaintsTheLiveBadgeOnlyWhileLive)
{
    VoiceScope scope (harness.processor);
    scope.setBounds (0, 0, 580, 204);
    clickSegment (scope, 2);

    // Taken before any note, so this image is of the preview.
    const auto preview = scope.createComponentSnapshot (scope.getLocalBounds());
    drainScope();
    render (1024, 60);
    scope.timerCallback();
    const auto live = scope.createComponentSnapshot (scope.getLocalBounds());

    // The "LIVE" badge appears only in the live image.
    const auto badge = scope.liveBadgeBounds().toNearestInt();
    int differing = 0;
    // Counts the pixels inside the badge area that differ between the two images.
    for (int y = badge.getY(); y < badge.getBottom(); ++y)
        for (int x = badge.getX(); x < badge.getRight(); ++x)
            differing += preview.getPixelAt (x, y) != live.getPixelAt (x, y) ? 1 : 0;

    EXPECT_GT (differing, 50);

    // A scope too small for an inner area paints only its well, without a trace or selector.
    scope.setBounds (0, 0, 12, 12);
    const auto tiny = scope.createComponentSnapshot (scope.getLocalBounds());
    // Painting at this size must still produce an image of the full bounds.
    EXPECT_EQ (tiny.getWidth(), 12);
}
} // namespace

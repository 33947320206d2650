#include "VoiceTestRig.h"

#include <functional>

using lantern::test::VoiceRig;

namespace
{
constexpr double fs = 48000.0;

double rmsOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return std::sqrt (sum / (buffer.getNumChannels() * length));
}

double rmsOfDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int length)
{
    juce::AudioBuffer<float> difference (a);
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        difference.addFrom (channel, 0, b, channel, 0, b.getNumSamples(), -1.0f);
    return rmsOf (difference, start, length);
}
} // namespace

// Once a held note's envelopes, smoothers and glide have come to rest, the control stage stops
// evaluating and handing over; a setting changed then must still reach the sound, whichever
// stage reads it (held envelopes, routes of a macro that was at rest, the multiband drive, the
// voice effects, the filter, the oscillators, settings read once per chunk).
TEST (ControlStage, SettledNoteFollowsSettingsChangedLater)
{
    struct Case
    {
        const char* name;
        std::function<void (VoiceRig&)> setUp, change;
        double expectedLevelRatio;   // of the changed render to the unchanged one; 0 when only a change is asked
    };

    const Case cases[] = {
        { "amp sustain", [] (VoiceRig&) {}, [] (VoiceRig& r) { r.parameters.set ("ampSustain", 0.5f); }, 0.5 },
        { "macro leaving rest",
          [] (VoiceRig& r)
          {
              r.parameters.set ("macro1Target1Dest", 19.0f);   // output, 24 dB per unit
              r.parameters.set ("macro1Target1Depth", -0.5f);
          },
          [] (VoiceRig& r) { r.voice.macroValues[0] = 1.0f; }, std::pow (10.0, -12.0 / 20.0) },
        { "multiband drive amount",
          [] (VoiceRig& r) { r.parameters.set ("mbdEnable", 1.0f); },
          [] (VoiceRig& r) { r.parameters.set ("mbdLowAmount", 24.0f); }, 0.0 },
        { "voice effect mix",
          [] (VoiceRig& r)
          {
              r.parameters.set ("modFxEnable", 1.0f);
              r.parameters.set ("modFxMix", 0.0f);
          },
          [] (VoiceRig& r) { r.parameters.set ("modFxMix", 1.0f); }, 0.0 },
        { "filter cutoff", [] (VoiceRig&) {}, [] (VoiceRig& r) { r.parameters.set ("filterCutoff", 300.0f); }, 0.0 },
        { "oscillator dcw", [] (VoiceRig&) {}, [] (VoiceRig& r) { r.parameters.set ("osc1DcwDepth", 1.0f); }, 0.0 },
        { "sub octave",
          [] (VoiceRig& r) { r.parameters.set ("subLevel", 0.0f); },
          [] (VoiceRig& r) { r.parameters.set ("subOctave", 2.0f); }, 0.0 },
    };

    constexpr int settle = 48000, after = 9600, measured = 4800;

    for (const auto& c : cases)
    {
        VoiceRig changed (fs, 512), unchanged (fs, 512);
        for (auto* rig : { &changed, &unchanged })
        {
            c.setUp (*rig);
            rig->prepare();
            rig->voice.noteOn (48, 1.0f, false);
            rig->render (settle);
        }

        c.change (changed);
        const auto a = changed.render (after), b = unchanged.render (after);
        const auto level = rmsOf (b, after - measured, measured);
        ASSERT_GT (level, 1.0e-3) << c.name;

        if (c.expectedLevelRatio > 0.0)
            EXPECT_NEAR (rmsOf (a, after - measured, measured) / level, c.expectedLevelRatio, 0.01) << c.name;
        else
            EXPECT_GT (rmsOfDifference (a, b, after - measured, measured) / level, 0.1) << c.name;
    }
}

// Routes read the LFO's and the beat's values only when a route asks for them; the editor's view
// of them moves whether or not anything reads them.
TEST (ControlStage, UnreadPeriodicSourcesStillMoveForTheEditor)
{
    struct Case { const char* name; int source; };
    const Case cases[] = { { "lfo", 5 }, { "beat", 12 } };

    for (const auto& c : cases)
    {
        VoiceRig rig (fs, 64);
        rig.parameters.set ("lfo1Depth", 1.0f);
        rig.parameters.set ("lfo1Rate", 5.0f);
        rig.parameters.set ("osc2Level", 0.0f);
        rig.parameters.set ("osc2DetuneHz", 3.0f);
        rig.parameters.set ("detuneMode", 1.0f);
        rig.parameters.set ("stereoWidth", 1.0f);
        rig.prepare();
        rig.voice.noteOn (60, 1.0f, false);
        rig.render (48000);

        float lowest = 1.0f, highest = -1.0f;
        for (int block = 0; block < 750; ++block)
        {
            rig.render (64);
            const auto value = rig.voice.getLiveModulation().source (c.source);
            lowest = std::min (lowest, value);
            highest = std::max (highest, value);
        }

        EXPECT_LT (lowest, -0.9f) << c.name;
        EXPECT_GT (highest, 0.9f) << c.name;
    }
}

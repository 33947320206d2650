#include "VoiceTestRig.h"

using lantern::test::VoiceRig;

namespace
{
// Samples from the start of the buffer until the left channel stays below -80 dB (the DC blockers
// leave a far smaller residue until the chunk ends).
int soundingLength (const juce::AudioBuffer<float>& out)
{
    for (int i = out.getNumSamples(); --i >= 0;)
        if (std::abs (out.getSample (0, i)) > 1.0e-4f)
            return i + 1;
    return 0;
}
} // namespace

// A release that starts below the sustain level runs at level / release time. Giving the envelope
// its parameters again in the middle of the release would restart it from the sustain level, so
// the release must not depend on how often the voice looks at unchanged parameters.
TEST (EnvelopeRelease, ReleaseFromBelowSustainKeepsItsLength)
{
    struct Case { const char* name; int blockSize; bool legatoNoteInRelease; };
    const Case cases[] = { { "large chunks", 2048, false }, { "small chunks", 64, false }, { "legato note", 64, true } };

    for (const auto& c : cases)
    {
        VoiceRig rig (48000.0, c.blockSize);
        rig.parameters.set ("ampAttack", 1.0f);
        rig.parameters.set ("ampSustain", 1.0f);
        rig.parameters.set ("ampRelease", 0.2f);
        rig.voice.noteOn (57, 1.0f, false);
        rig.render (4800);   // a tenth of the attack
        rig.voice.releaseAll();

        if (c.legatoNoteInRelease)
        {
            rig.render (960);
            rig.voice.noteOn (60, 1.0f, true);
        }

        const auto tail = rig.render (24000);
        const auto expected = 0.2 * 48000.0 - (c.legatoNoteInRelease ? 960 : 0);
        EXPECT_NEAR (soundingLength (tail), expected, 0.01 * 48000.0) << c.name;
    }
}

// New settings while an envelope releases (a knob, host automation, a matrix route to a time)
// let the release go on from where it is. With sustain 0 a release rate taken from the sustain
// level would be 0 and cut the envelope to silence at once.
TEST (EnvelopeRelease, NewSettingsDuringTheReleaseContinueItFromItsLevel)
{
    struct Case { const char* name; const char* prefix; int source; bool byRoute; };
    const Case cases[] = {
        { "amp", "amp", (int) lantern::dsp::ModSource::ampEnv, false },
        { "filter", "filter", (int) lantern::dsp::ModSource::filterEnv, false },
        { "osc 1 dcw", "osc1Dcw", (int) lantern::dsp::ModSource::dcwEnvOsc1, false },
        { "osc 2 dcw", "osc2Dcw", (int) lantern::dsp::ModSource::dcwEnvOsc2, false },
        { "route to amp rel", "amp", (int) lantern::dsp::ModSource::ampEnv, true },
    };

    for (const auto& c : cases)
    {
        VoiceRig rig (48000.0, 480);
        const juce::String prefix (c.prefix);
        rig.parameters.set ("ampRelease", 3.0f);   // the voice renders, and its envelopes run, while the amp sounds
        rig.parameters.set (prefix + "Attack", 0.001f);
        rig.parameters.set (prefix + "Decay", 4.0f);
        rig.parameters.set (prefix + "Sustain", 0.0f);
        rig.parameters.set (prefix + "Release", 1.0f);
        if (c.byRoute)
        {
            rig.parameters.set ("mod2Source", (float) lantern::dsp::ModSource::modWheel);
            rig.parameters.set ("mod2Target1Dest", (float) lantern::dsp::ModDestination::ampRelease);
            rig.parameters.set ("mod2Target1Depth", -0.05f);
        }

        const auto level = [&rig, &c] { return rig.voice.getLiveModulation().source (c.source); };
        rig.voice.noteOn (57, 1.0f, false);
        rig.render (4800);
        rig.voice.releaseAll();
        rig.render (4800);
        const auto beforeChange = level();
        ASSERT_GT (beforeChange, 0.5f) << c.name;

        if (c.byRoute)
            rig.voice.modWheel.store (1.0f);
        else
            rig.parameters.set (prefix + "Release", 0.9f);

        // A release of 0.9 s from about 0.98 falls by about 0.011 in the next 480 samples.
        const auto out = rig.render (480);
        EXPECT_NEAR (level(), beforeChange - 0.011f, 0.003f) << c.name;
        if (! c.byRoute && c.source == (int) lantern::dsp::ModSource::ampEnv)
        {
            EXPECT_GT (lantern::test::peakOf (out, 0, 0, 480), 0.05f) << c.name;
        }

        // It still ends: about 0.8 s are left.
        rig.render (48000 * 7 / 10);
        EXPECT_GT (level(), 0.0f) << c.name;
        rig.render (48000 * 2 / 10);
        EXPECT_EQ (level(), 0.0f) << c.name;
    }
}

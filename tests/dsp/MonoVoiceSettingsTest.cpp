/*
 * Exercises MonoVoice patch settings by rendering notes through VoiceRig. Results are compared
 * with expected levels, with a second rig left unchanged, or with live modulation values read
 * between blocks. renderNote gives each case a fresh rig and applies the patch callback before the
 * note-on, so the settings hold from the first sample. The LFO tests set LFO 1 and read its value
 * as source 5, rendering in 48-sample blocks so they get one reading per millisecond.
 */
#include "VoiceTestRig.h"

#include <functional>

using lantern::test::VoiceRig;

namespace
{
constexpr double settingsFs = 48000.0;

using PatchSetup = std::function<void (lantern::test::FakeParameters&)>;

// Plays note 57 by default, at full velocity with legato off. Only the rendered buffer is
// returned, and the rig is discarded.
juce::AudioBuffer<float> renderNote (const PatchSetup& setup, int numSamples, int note = 57)
{
    VoiceRig rig;
    setup (rig.parameters);
    rig.voice.noteOn (note, 1.0f, false);
    return rig.render (numSamples);
}

} // namespace

TEST (MonoVoiceSettings, LevelsHaveTheirOwnFloors)
{
    struct Case { const char* name; float osc1; float sub; bool audible; };
    const Case cases[] = {
        { "sub at -100 dB sounds (floor -110)", -90.0f, -100.0f, true },
        { "sub at -110 dB is silent", -90.0f, -110.0f, false },
        { "osc 1 at -100 dB is silent (floor -90)", -100.0f, -120.0f, false },
        { "osc 1 at -89 dB sounds", -89.0f, -120.0f, true },
    };

    for (const auto& c : cases)
    {
        const auto out = renderNote ([&] (lantern::test::FakeParameters& p) { p.set ("osc1Level", c.osc1); p.set ("subLevel", c.sub); }, 9600);
        // A case counts as audible when any sample in the second 0.1 s is nonzero, so a level at
        // or below its floor must give exact zeros, not just quiet output.
        EXPECT_EQ (out.getMagnitude (0, 4800, 4800) > 0.0f, c.audible) << c.name;
    }
}

TEST (MonoVoiceSettings, FollowAndLockMakeTheSecondOscillatorCopyTheFirst)
{
    // Both oscillators share wave 5 and DCW depth 0.7, but oscillator 1 sits at its -90 dB floor,
    // so only oscillator 2 is heard. Each case then gives oscillator 2 other settings, which must
    // be overridden by oscillator 1's.
    const PatchSetup reference = [] (lantern::test::FakeParameters& p)
    {
        p.set ("osc1Level", -90.0f);
        p.set ("osc2Level", 0.0f);
        p.set ("osc1Wave", 5.0f);
        p.set ("osc2Wave", 5.0f);
        p.set ("osc1DcwDepth", 0.7f);
        p.set ("osc2DcwDepth", 0.7f);
    };
    const auto expected = renderNote (reference, 4800);

    struct Case { const char* name; PatchSetup setup; };
    const Case cases[] = {
        { "lock", [&] (lantern::test::FakeParameters& p) { reference (p); p.set ("osc2Wave", 1.0f); p.set ("reeseLock", 1.0f); p.set ("osc2DcwDepth", 0.1f); } },
        { "follow", [&] (lantern::test::FakeParameters& p) { reference (p); p.set ("osc2Wave", 1.0f); p.set ("oscRelation", 2.0f); p.set ("osc1Level", 0.0f);
                                    p.set ("osc2Level", -90.0f); p.set ("osc2DcwDepth", 0.1f); } },
    };

    for (const auto& c : cases)
    {
        auto out = renderNote (c.setup, 4800);
        if (std::string (c.name) == "follow")
        {
            // Both oscillators now play the same wave at osc 1's level: twice the reference.
            out.applyGain (0.5f);
        }
        // The cases compare sample by sample within 1e-4. ASSERT stops at the first mismatch and
        // reports the case and the index.
        for (int i = 0; i < 4800; ++i)
            ASSERT_NEAR (out.getSample (0, i), expected.getSample (0, i), 1.0e-4f) << c.name << " at " << i;
    }
}

TEST (MonoVoiceSettings, PhaseModeDecidesWhichNotesRestartTheOscillators)
{
    struct Case { float phaseMode; bool restartsOutOfSilence; bool restartsWhileSounding; };
    // Mode 2 restarts the oscillators on every note, mode 1 only on a note out of silence, and
    // mode 0 never. The second note-on below lands while the first is still sounding.
    const Case cases[] = { { 2.0f, true, true }, { 1.0f, true, false }, { 0.0f, false, false } };

    for (const auto& c : cases)
    {
        VoiceRig rig;
        rig.parameters.set ("phaseMode", c.phaseMode);
        rig.render (512);   // lets the oscillators' phases stand somewhere
        rig.voice.noteOn (60, 1.0f, false);
        rig.render (1000);
        // The same note, not legato, 1000 samples into the first. Only a restart can make this rig
        // diverge from straight.
        rig.voice.noteOn (60, 1.0f, false);
        const auto out = rig.render (2048);

        // A restart begins a 5 ms crossfade from the old phase: the output then leaves the
        // continuous cosine it would otherwise have followed.
        VoiceRig straight;
        // straight repeats every step except the second note-on, so any difference comes from that
        // note alone.
        straight.parameters.set ("phaseMode", c.phaseMode);
        straight.render (512);
        straight.voice.noteOn (60, 1.0f, false);
        straight.render (1000);
        const auto continued = straight.render (2048);

        float difference = 0.0f;
        for (int i = 0; i < 2048; ++i)
            difference = std::max (difference, std::abs (out.getSample (0, i) - continued.getSample (0, i)));
        // A difference above 1e-3 anywhere in the 2048 samples counts as a restart.
        EXPECT_EQ (difference > 1.0e-3f, c.restartsWhileSounding) << "phase mode " << c.phaseMode;
    }
}

TEST (MonoVoiceSettings, LegatoNotesKeepTheEnvelopesRunning)
{
    VoiceRig rig;
    rig.parameters.set ("ampAttack", 0.5f);
    rig.voice.noteOn (60, 1.0f, false);
    const auto first = rig.render (4800);
    // Legato is true here, so the envelope is not retriggered, and the second render continues
    // from 0.1 s into the attack.
    rig.voice.noteOn (64, 1.0f, true);
    const auto second = rig.render (4800);

    // The attack keeps rising across the legato note instead of restarting.
    EXPECT_GT (second.getMagnitude (0, 0, 1200), first.getMagnitude (0, 3600, 1200));
    EXPECT_NEAR (second.getMagnitude (0, 3600, 1200), 0.4f, 0.03f);   // 0.2 s into a 0.5 s attack
}

TEST (MonoVoiceSettings, RingModeWithSilentSecondOscillatorLeavesOnlySubAndNoise)
{
    // The sub at -120 dB is below its -110 floor and the second oscillator is silent, so the ring
    // output must be exactly zero over the whole 0.2 s.
    const auto ring = renderNote ([] (lantern::test::FakeParameters& p) { p.set ("mode", 1.0f); p.set ("subLevel", -120.0f); }, 9600);
    EXPECT_EQ (ring.getMagnitude (0, 0, 9600), 0.0f);

    const auto withSub = renderNote ([] (lantern::test::FakeParameters& p) { p.set ("mode", 1.0f); p.set ("subLevel", 0.0f); }, 9600);
    // Raising the sub to 0 dB brings the peak above 0.5, so the sub still sounds in ring mode.
    EXPECT_GT (withSub.getMagnitude (0, 4800, 4800), 0.5f);
}

TEST (MonoVoiceSettings, SwitchedSettingsCrossfadeWithoutClicks)
{
    struct Case { const char* id; float from; float to; };
    const Case cases[] = {
        { "drivePosition", 0.0f, 1.0f }, { "filterEnabled", 1.0f, 0.0f }, { "subRouting", 0.0f, 1.0f },
        { "feedbackPosition", 0.0f, 1.0f }, { "filterModel", 0.0f, 3.0f }, { "driveMode", 0.0f, 2.0f },
    };

    for (const auto& c : cases)
    {
        // Two identical voices; one switches the setting. Their difference must grow from 0 over
        // the 5 ms fade (240 samples) instead of appearing at once.
        VoiceRig switched, steady;
        for (auto* rig : { &switched, &steady })
        {
            // Drive, a resonant filter, the sub, feedback and the sub drive send are all active,
            // so each switched setting changes the sound by a measurable amount.
            rig->parameters.set ("drive", 18.0f);
            rig->parameters.set ("filterCutoff", 900.0f);
            rig->parameters.set ("filterReso", 0.6f);
            rig->parameters.set ("subLevel", -6.0f);
            rig->parameters.set ("feedbackAmount", 0.5f);
            rig->parameters.set ("subDriveSend", 0.3f);
            rig->parameters.set (c.id, c.from);
            rig->voice.noteOn (45, 1.0f, false);
            rig->render (9600);
        }

        // Only switched changes, and only after both rigs have rendered 0.2 s from the same
        // settings, so a and b start from the same state.
        switched.parameters.set (c.id, c.to);
        const auto a = switched.render (960);
        const auto b = steady.render (960);

        float early = 0.0f, late = 0.0f;
        for (int i = 0; i < 960; ++i)
        {
            // early keeps the largest difference in the first 24 samples, a tenth of the fade.
            // late keeps the largest from sample 240 on, after the fade. Samples 24 to 239 are
            // ignored.
            const auto d = std::abs (a.getSample (0, i) - b.getSample (0, i));
            (i < 24 ? early : late) = std::max (i < 24 ? early : late, i < 24 || i >= 240 ? d : 0.0f);
        }

        // late above 0.02 shows the switch is audible, and early under a quarter of it shows the
        // change did not arrive at once. For example, late = 0.1 allows early up to 0.025.
        EXPECT_GT (late, 0.02f) << c.id;
        EXPECT_LT (early, 0.25f * late) << c.id;
    }
}

TEST (MonoVoiceSettings, EffectTailKeepsTheVoiceRenderingThenStops)
{
    VoiceRig rig;
    rig.parameters.set ("modFxEnable", 1.0f);
    rig.parameters.set ("modFxMix", 1.0f);
    // A 1 ms release ends the envelope early in the first tail render, so the effect's line is
    // left as the only source of sound.
    rig.parameters.set ("ampRelease", 0.001f);
    rig.voice.noteOn (60, 1.0f, false);
    rig.render (4800);
    rig.voice.releaseAll();

    // The chorus line still holds 18 ms of sound when the envelope has finished.
    const auto tail = rig.render (960);
    // This window covers 10 to 20 ms after the release.
    EXPECT_GT (tail.getMagnitude (0, 480, 480), 0.01f);
    EXPECT_FALSE (rig.voice.isSilent());

    // A further second of rendering lets the tail die away, after which the voice must report
    // silence.
    rig.render (48000);
    EXPECT_TRUE (rig.voice.isSilent());
}

TEST (MonoVoiceSettings, SampleAndHoldLfoHoldsBetweenWraps)
{
    VoiceRig rig;
    rig.parameters.set ("lfo1Shape", 3.0f);
    rig.parameters.set ("lfo1Depth", 1.0f);
    rig.parameters.set ("lfo1Rate", 10.0f);
    rig.voice.noteOn (60, 1.0f, false);

    std::vector<float> values;
    // 100 blocks of 48 samples cover 0.1 s, one LFO cycle at 10 Hz.
    for (int block = 0; block < 100; ++block)
    {
        rig.render (48);
        values.push_back (rig.voice.getLiveModulation().source (5));
    }

    // 10 Hz at one reading per millisecond: a new value about every 100 readings.
    int changes = 0;
    for (size_t i = 1; i < values.size(); ++i)
        changes += values[i] != values[i - 1] ? 1 : 0;
    // Up to two changes are tolerated. A moving shape would change on nearly every one of the 99
    // comparisons.
    EXPECT_LE (changes, 2);
    // A nonzero first reading shows a value is held from the start, not only after the first wrap.
    EXPECT_NE (values.front(), 0.0f);
}

TEST (MonoVoiceSettings, LfoRestartsWithPhaseResetsOrRetrigger)
{
    struct Case { float phaseMode; float retrig; bool restarts; };
    // Retrigger restarts the LFO even in phase mode 0, and phase mode 2 restarts it with the
    // oscillators. Phase mode 1 does not, because the second note arrives while the first sounds.
    const Case cases[] = { { 0.0f, 0.0f, false }, { 0.0f, 1.0f, true }, { 2.0f, 0.0f, true }, { 1.0f, 0.0f, false } };

    for (const auto& c : cases)
    {
        VoiceRig rig (settingsFs, 48);
        rig.parameters.set ("phaseMode", c.phaseMode);
        rig.parameters.set ("lfo1Retrig", c.retrig);
        rig.parameters.set ("lfo1Depth", 1.0f);
        rig.parameters.set ("lfo1Rate", 1.0f);
        rig.voice.noteOn (60, 1.0f, false);
        rig.render (14400);   // 0.3 s: the LFO stands near its crest

        // This note comes 0.3 s into a 1 Hz cycle, where sin(2π·0.3) is about 0.95, far above the
        // 0.01 threshold.
        rig.voice.noteOn (62, 1.0f, false);
        rig.render (48);
        const auto value = rig.voice.getLiveModulation().source (5);
        // After a restart one block (1 ms) in: sin(2π·0.001).
        EXPECT_EQ (std::abs (value) < 0.01f, c.restarts) << "phase mode " << c.phaseMode << " retrig " << c.retrig << ": " << value;
    }
}

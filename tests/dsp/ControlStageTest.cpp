#include "VoiceTestRig.h"

#include <cstring>
#include <functional>

using lantern::test::VoiceRig;

namespace
{
constexpr double controlStageFs = 48000.0;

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
        VoiceRig changed (controlStageFs, 512), unchanged (controlStageFs, 512);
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
        VoiceRig rig (controlStageFs, 64);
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

// While a route reads a source that moves by itself, every segment is evaluated; within a chunk an
// evaluation whose smoothers stood still repeats only what a route reaches. In host blocks of 3
// samples every evaluation is a chunk's first and works out everything, so the same notes must
// give the same bits in long blocks as in those (past a note's first samples, which the
// downsampler moves by a rounding step with the block size), while settings change and smooth
// mid-note, in follow mode, with the reese lock, with routes on the pitch, in absolute mode and on
// the amp.
TEST (ControlStage, HeldEvaluationsGiveWhatFullOnesGive)
{
    using Settings = std::vector<std::pair<const char*, float>>;
    struct Case
    {
        const char* name;
        Settings setUp, change;
    };

    const Settings changes { { "filterReso", 0.7f },  { "osc2Level", -12.0f },    { "osc1PulseWidth", 0.2f },
                             { "osc2PulseWidth", 0.8f }, { "noiseLevel", -30.0f }, { "noiseRouting", 0.5f },
                             { "driveMix", 0.5f },   { "driveGain", -3.0f },     { "subLevel", -10.0f },
                             { "osc2DcwDepth", 0.9f }, { "pdMorphAmount", 0.6f }, { "filterCutoff", 3000.0f } };

    const Case cases[] = {
        // The route reaches nothing that sounds after the note's start.
        { "lfo on the second oscillator's start phase", { { "mod2Target1Dest", 12.0f } }, changes },
        { "follow mode, lfo on the first oscillator",
          { { "oscRelation", 2.0f }, { "mod2Target1Dest", 8.0f }, { "mod2Target2Dest", 21.0f }, { "mod2Target2Depth", 0.3f } },
          changes },
        { "reese lock, lfo on the first pulse width",
          { { "reeseLock", 1.0f }, { "mod2Target1Dest", 21.0f } }, changes },
        { "lfo on the pitch and the detune",
          { { "mod2Target1Dest", 7.0f }, { "mod2Target1Depth", 0.05f }, { "mod2Target2Dest", 10.0f }, { "mod2Target2Depth", 0.3f } },
          changes },
        { "hz detune, lfo on the beat and the spread",
          { { "detuneMode", 1.0f }, { "osc2DetuneHz", 3.0f }, { "mod2Target1Dest", 24.0f }, { "mod2Target2Dest", 25.0f },
            { "mod2Target2Depth", 0.3f } },
          changes },
        { "lfo on the drive", { { "mod2Target1Dest", 2.0f }, { "driveAutoMakeup", 1.0f } }, changes },
        { "absolute lfo on the resonance, lfo on the amp",
          { { "matrix2Mode", 3.0f }, { "mod2Target1Dest", 14.0f }, { "mod3Source", 5.0f }, { "mod3Target1Dest", 3.0f },
            { "mod3Target1Depth", 0.5f } },
          changes },
    };

    constexpr int length = 24000, changeAt = 12100;

    for (const auto& c : cases)
    {
        const auto renderInBlocks = [&c] (int blockSize)
        {
            VoiceRig rig (controlStageFs, blockSize);
            for (const auto& [id, value] : Settings { { "osc2Level", -6.0f }, { "osc2Detune", 7.0f }, { "stereoWidth", 0.5f },
                                                      { "drive", 9.0f }, { "filterCutoff", 1500.0f }, { "filterReso", 0.3f },
                                                      { "lfo1Rate", 7.0f }, { "lfo1Depth", 0.8f }, { "mod2Source", 5.0f },
                                                      { "mod2Target1Depth", 0.4f }, { "subLevel", -20.0f } })
                rig.parameters.set (id, value);
            for (const auto& [id, value] : c.setUp)
                rig.parameters.set (id, value);
            rig.prepare();
            rig.voice.noteOn (50, 0.8f, false);

            return rig.renderChanging (length, { changeAt }, [&] (int)
            {
                for (const auto& [id, value] : c.change)
                    rig.parameters.set (id, value);
            });
        };

        const auto held = renderInBlocks (512), full = renderInBlocks (3);
        ASSERT_GT (held.getMagnitude (0, changeAt, length - changeAt), 1.0e-3f) << c.name;
        EXPECT_TRUE (lantern::test::sameBitsFrom (held, full, 64)) << c.name;
    }
}

// While only the cutoff moves, each sample hands the filters the cutoff part of their coefficients
// alone; held evaluations leave the multiband drive alone unless a route reaches a band or the main
// drive's shape changed within the chunk. Blocks of 1 and 3 samples make every evaluation a chunk's
// first, which works out and hands over everything; the same notes must give the same bits in long
// blocks, with the phase offset at 0 and apart, the phase model (which takes the full sets), and
// the drive's shape, the offset and the sweep changed mid-note.
TEST (ControlStage, SweptFilterAndHeldMultibandGiveWhatFullHandOversGive)
{
    using Settings = std::vector<std::pair<const char*, float>>;
    struct Case
    {
        const char* name;
        Settings setUp, change, then;   // then: a second change while the first one's shape crossfade runs
    };

    const Case cases[] = {
        { "diode, centred", {}, { { "filterEnvAmount", -12.0f }, { "lfo1Rate", 9.0f } }, {} },
        { "diode, phase offset apart", { { "phaseStereo", 0.6f } }, { { "phaseStereo", 0.0f } }, {} },
        { "ladder, offset coming apart", { { "filterModel", 0.0f } }, { { "phaseStereo", 0.4f } }, {} },
        { "phase model", { { "filterModel", 3.0f }, { "phaseStereo", 0.3f } }, { { "filterCutoff", 3000.0f } }, {} },
        { "multiband, drive shape changing", { { "mbdEnable", 1.0f } }, { { "driveMode", 2.0f } }, {} },
        // The second shape waits for the first crossfade and takes over in the middle of a chunk.
        { "drive shape changing twice", { { "mbdEnable", 1.0f } }, { { "driveMode", 2.0f } }, { { "driveMode", 0.0f } } },
        { "multiband, lfo on a band", { { "mbdEnable", 1.0f }, { "mod2Target2Dest", 29.0f }, { "mod2Target2Depth", 0.5f } },
          { { "driveMode", 0.0f } }, {} },
    };

    constexpr int length = 24000, changeAt = 12000, thenAt = 12064;

    for (const auto& c : cases)
    {
        const auto renderInBlocks = [&c] (int blockSize)
        {
            VoiceRig rig (controlStageFs, blockSize);
            for (const auto& [id, value] : Settings { { "osc2Level", -4.0f }, { "osc2Detune", 14.0f }, { "stereoWidth", 0.7f },
                                                      { "drive", 12.0f }, { "driveMode", 1.0f }, { "driveAutoMakeup", 1.0f },
                                                      { "filterModel", 1.0f }, { "filterCutoff", 1200.0f }, { "filterReso", 0.7f },
                                                      { "filterEnvAmount", 24.0f }, { "lfo1Rate", 4.0f }, { "lfo1Depth", 0.8f },
                                                      { "mod2Source", 5.0f }, { "mod2Target1Dest", 1.0f }, { "mod2Target1Depth", 0.3f },
                                                      { "mbdLowAmount", 6.0f }, { "mbdMidAmount", 10.0f }, { "mbdHighAmount", 4.0f } })
                rig.parameters.set (id, value);
            for (const auto& [id, value] : c.setUp)
                rig.parameters.set (id, value);
            rig.prepare();
            rig.voice.noteOn (40, 0.9f, false);

            const auto out = rig.renderChanging (length, { changeAt, thenAt }, [&] (int k)
            {
                for (const auto& [id, value] : k == 0 ? c.change : c.then)
                    rig.parameters.set (id, value);
            });
            EXPECT_GT (out.getMagnitude (changeAt, length - changeAt), 1.0e-3f) << c.name;
            return out;
        };

        const auto reference = renderInBlocks (512);
        for (const auto blockSize : { 1, 3 })
            EXPECT_TRUE (lantern::test::sameBitsFrom (renderInBlocks (blockSize), reference, 64)) << c.name << ", blocks of " << blockSize;
    }
}

/*
 * Holds the list of patches and note phrases that the benchmarks play. Each Scenario pairs a
 * setUp, run once on a prepared processor, with a perBlock callback run before every processBlock,
 * which adds MIDI events to that block's buffer or moves parameters. Both set plain parameter
 * values through setParameter, and phraseStep supplies the repeating notes. scenarios() builds the
 * list once and hands out the same instance, and its order sets the numbers that
 * LANTERN_BENCH_SCENARIO picks (1 is the first).
 */
#pragma once

#include "bench/HeavyPatch.h"
#include "dsp/DspTypes.h"
#include "processor/LanternAudioProcessor.h"

#include <functional>
#include <utility>
#include <vector>

namespace lantern::bench
{
// The patches and phrases the benchmark measures. The reference render test plays the same ones,
// so that what is made faster is also what is checked to sound the same.
struct Scenario
{
    // Printed beside the measured cost in the benchmark's table.
    const char* name;
    const char* shortName;
    // block is the index of the block within the loop that is running, counted from 0, and events
    // go into the MidiBuffer that processBlock receives next.
    std::function<void (LanternAudioProcessor&)> setUp;
    std::function<void (LanternAudioProcessor&, int block, juce::MidiBuffer&)> perBlock;
};

inline void setParameter (LanternAudioProcessor& p, const char* id, float plain)
{
    if (auto* parameter = p.getValueTreeState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// A four-note phrase: a new note every period blocks, the previous one released at releaseOffset.
inline void phraseStep (juce::MidiBuffer& midi, int block, int period, int noteOffset, int releaseOffset, bool releaseFirst)
{
    // MIDI note numbers, cycled through in order by step % 4.
    static constexpr int notes[] = { 36, 43, 48, 39 };
    const auto step = block / period;
    // Only a block that is a multiple of period adds events. For example, with period 12 and block
    // 24, step is 2, so notes[2] = 48 starts and notes[1] = 43 is released.
    if (block % period != 0)
        return;

    // The offsets are sample positions within the block, so they set the overlap and the add order
    // does not. With busy (note at 0, release at 64) the notes overlap by 64 samples and play
    // legato. With heavy (release at 0, note at 32) they never overlap. At step 0 there is nothing
    // yet to release.
    if (releaseFirst && step > 0)
        midi.addEvent (juce::MidiMessage::noteOff (1, notes[(step - 1) % 4]), releaseOffset);
    midi.addEvent (juce::MidiMessage::noteOn (1, notes[step % 4], 0.9f), noteOffset);
    if (! releaseFirst && step > 0)
        midi.addEvent (juce::MidiMessage::noteOff (1, notes[(step - 1) % 4]), releaseOffset);
}

inline const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> all {
        { "init patch, held note", "init",
          [] (LanternAudioProcessor&) {},
          [] (LanternAudioProcessor&, int block, juce::MidiBuffer& midi)
          {
              // This note is never released, so it is held for the whole run.
              if (block == 0)
                  midi.addEvent (juce::MidiMessage::noteOn (1, 48, 0.8f), 0);
          } },
        { "busy voice: sync, morph, width, drift, legato", "busy",
          [] (LanternAudioProcessor& p)
          {
              // Values are in each parameter's own units, as setParameter expects.
              const std::pair<const char*, float> settings[] = {
                  { "osc1Wave", 5 }, { "osc2Wave", 9 }, { "osc1DcwDepth", 0.8f }, { "osc2DcwDepth", 0.6f },
                  { "osc2Level", -3 }, { "osc2Detune", 12 }, { "syncOsc2", 1 }, { "pdMorphAmount", 0.4f },
                  { "stereoWidth", 0.8f }, { "oscDrift", 0.6f }, { "subLevel", -6 }, { "subMode", 1 },
                  { "subDcwDepth", 0.5f }, { "lfo1Rate", 12 }, { "lfo1Depth", 0.8f }, { "glideTime", 0.15f },
                  { "legato", 1 }, { "osc1PulseWidth", 0.3f }, { "reeseBeat", 1.5f }, { "mod2Source", 5 },
                  { "mod2Target1Dest", 1 }, { "mod2Target1Depth", 0.3f }, { "mod2Target2Dest", 4 },
                  { "mod2Target2Depth", 0.2f },
              };
              for (const auto& [id, value] : settings)
                  setParameter (p, id, value);
          },
          // Overlapping notes every eighth of a second: legato steps that glide.
          [] (LanternAudioProcessor&, int block, juce::MidiBuffer& midi) { phraseStep (midi, block, 12, 0, 64, false); } },
        { "heavy: every stage and effect on", "heavy",
          [] (LanternAudioProcessor& p)
          {
              // The same table the reference render test plays, so this scenario sounds the way
              // that test checks.
              for (const auto& [id, value] : heavyPatch)
                  setParameter (p, id, value);
          },
          [] (LanternAudioProcessor&, int block, juce::MidiBuffer& midi) { phraseStep (midi, block, 24, 32, 0, true); } },
        { "switching filter model, drive shape and position", "switching",
          [] (LanternAudioProcessor& p)
          {
              const std::pair<const char*, float> settings[] = {
                  { "osc1Wave", 5 }, { "osc1DcwDepth", 0.7f }, { "filterCutoff", 1500 }, { "filterReso", 0.5f },
                  { "drive", 10 }, { "feedbackAmount", 0.4f },
              };
              for (const auto& [id, value] : settings)
                  setParameter (p, id, value);
          },
          [] (LanternAudioProcessor& p, int block, juce::MidiBuffer& midi)
          {
              // One note, held for the whole run, while the settings below change under it.
              if (block == 0)
                  midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.9f), 0);

              // A change every fourth block (43 ms): each one runs a 5 ms crossfade.
              if (block % 4 == 0)
              {
                  // Each setting cycles at its own pace: the filter model changes every 4 blocks,
                  // the drive mode every 8 and the position every 12. For example, block 24 gives
                  // change 6, so filterModel is 6 % numFilterModels, driveMode is 3 %
                  // numDriveModes and drivePosition is 0.
                  const auto change = block / 4;
                  setParameter (p, "filterModel", (float) (change % dsp::numFilterModels));
                  setParameter (p, "driveMode", (float) ((change / 2) % dsp::numDriveModes));
                  setParameter (p, "drivePosition", (float) ((change / 3) % 2));
              }
          } },
    };
    // A function-local static, built on the first call and shared by every later caller.
    return all;
}
} // namespace lantern::bench

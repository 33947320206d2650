#include "VoiceTestRig.h"

#include <string>
#include <vector>

using lantern::dsp::VoiceCore;
using lantern::test::VoiceRig;
using lantern::test::sameBitsFrom;

namespace
{
constexpr double corePathRate = 48000.0;

using CoreSetting = std::pair<const char*, float>;

// A patch held on one note, with settings that change at given samples.
struct CorePatch
{
    const char* name;
    std::vector<CoreSetting> settings;
    int note = 45;
    bool linked = false;
    // Whether the lanes with feedback can serve it: their sums are ordered otherwise.
    bool reordered = false;
    struct Change
    {
        int at;
        std::vector<CoreSetting> settings;
    };
    std::vector<Change> changes;
};

constexpr int corePathLength = 30000;

juce::AudioBuffer<float> renderCorePatch (const CorePatch& patch, std::uint32_t strategies, int blockSize)
{
    VoiceRig rig (corePathRate, blockSize);
    for (const auto& [id, value] : patch.settings)
        rig.parameters.set (id, value);
    rig.prepare();
    rig.voice.setCoreStrategies (strategies);
    rig.voice.noteOn (patch.note, 0.9f, false);

    juce::AudioBuffer<float> out (2, corePathLength);
    auto start = 0;
    const auto append = [&] (int end)
    {
        const auto part = rig.render (end - start);
        for (int channel = 0; channel < 2; ++channel)
            out.copyFrom (channel, start, part, channel, 0, part.getNumSamples());
        start = end;
    };
    for (const auto& change : patch.changes)
    {
        append (change.at);
        for (const auto& [id, value] : change.settings)
            rig.parameters.set (id, value);
    }
    append (corePathLength);
    return out;
}

float corePathDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto largest = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int k = 0; k < a.getNumSamples(); ++k)
            largest = std::max (largest, std::abs (a.getSample (channel, k) - b.getSample (channel, k)));
    return largest;
}

std::vector<CorePatch> corePatches()
{
    // Without feedback: the filter envelope sweeps the cutoff (ramps, then still at its sustain),
    // then the drive's make-up and mix ramp while the filter stands still.
    const auto plain = [] (const char* name, float model, float position, float drive, float resonance, bool linked,
                           float cutoff = 900.0f, float envAmount = 24.0f) -> CorePatch
    {
        return { name,
                 { { "osc2Level", -6.0f }, { "osc2Detune", 9.0f }, { "stereoWidth", linked ? 0.0f : 0.7f },
                   { "phaseStereo", linked ? 0.0f : 0.3f }, { "drive", drive }, { "filterReso", resonance },
                   { "osc1DcwDepth", 0.7f }, { "filterModel", model }, { "drivePosition", position },
                   { "filterCutoff", cutoff }, { "filterEnvAmount", envAmount } },
                 45, linked, false, { { 27000, { { "driveGain", -4.0f }, { "driveMix", 0.6f } } } } };
    };
    // The drive's other shapes, linked and parted: the plain diode, and the fold fading into
    // another shape half way (a parted one then fading into another filter model as well).
    const auto shaped = [&plain] (const char* name, float mode, float position, bool linked,
                                  std::vector<CorePatch::Change> changes)
    {
        auto patch = plain (name, 0.0f, position, 14.0f, 0.6f, linked);
        patch.settings.push_back ({ "driveMode", mode });
        patch.changes.insert (patch.changes.begin(), changes.begin(), changes.end());
        return patch;
    };
    // With feedback round the diode shape: the drive drops to 0 dB (where the lanes give way) and
    // rises again; then the drive position turns round, a crossfade of both orders.
    const auto fedBack = [] (const char* name, float model, float position, bool linked, bool multiband) -> CorePatch
    {
        CorePatch patch { name,
                          { { "osc2Level", -4.0f }, { "osc2Detune", 14.0f }, { "stereoWidth", linked ? 0.0f : 0.7f },
                            { "drive", 12.0f }, { "driveMode", 1.0f }, { "feedbackAmount", 0.6f }, { "feedbackTone", 3000.0f },
                            { "filterReso", 0.7f }, { "filterCutoff", 1200.0f }, { "filterEnvAmount", 24.0f },
                            { "filterModel", model }, { "drivePosition", position } },
                          40, linked, ! linked && model != 3.0f,
                          { { 12000, { { "drive", 0.0f } } }, { 18000, { { "drive", 12.0f } } },
                            { 24000, { { "drivePosition", 1.0f - position } } } } };
        if (multiband)
            patch.settings.insert (patch.settings.end(), { { "mbdEnable", 1.0f }, { "mbdMidAmount", 8.0f }, { "subLevel", -8.0f },
                                                           { "subMode", 1.0f }, { "feedbackPosition", 1.0f } });
        return patch;
    };

    return {
        plain ("ladder, drive first", 0.0f, 0.0f, 14.0f, 0.6f, false),
        plain ("diode, drive first", 1.0f, 0.0f, 14.0f, 0.6f, false),
        plain ("state, drive first", 2.0f, 0.0f, 14.0f, 0.6f, false),
        plain ("phase, drive first", 3.0f, 0.0f, 14.0f, 0.6f, false),
        plain ("ladder, filter first", 0.0f, 1.0f, 14.0f, 0.6f, false),
        plain ("diode, filter first", 1.0f, 1.0f, 14.0f, 0.6f, false),
        plain ("diode, open beyond the clamp", 1.0f, 0.0f, 14.0f, 0.6f, false, 20000.0f, 36.0f),
        plain ("ladder without resonance, 0 dB drive first", 0.0f, 0.0f, 0.0f, 0.0f, false),
        plain ("ladder, 0 dB drive first", 0.0f, 0.0f, 0.0f, 0.6f, false),
        plain ("diode, 0 dB filter first", 1.0f, 1.0f, 0.0f, 0.6f, false),
        plain ("state without resonance, 0 dB filter first", 2.0f, 1.0f, 0.0f, 0.0f, false),
        plain ("phase, 0 dB drive first", 3.0f, 0.0f, 0.0f, 0.6f, false),
        plain ("linked ladder without resonance, 0 dB drive first", 0.0f, 0.0f, 0.0f, 0.0f, true),
        plain ("linked diode, 0 dB filter first", 1.0f, 1.0f, 0.0f, 0.6f, true),
        plain ("linked state, drive first", 2.0f, 0.0f, 14.0f, 0.6f, true),
        plain ("linked ladder, filter first", 0.0f, 1.0f, 14.0f, 0.6f, true),
        plain ("linked phase, drive first", 3.0f, 0.0f, 14.0f, 0.6f, true),
        shaped ("linked diode shape, drive first", 1.0f, 0.0f, true, {}),
        shaped ("linked fold fading to soft, filter first", 2.0f, 1.0f, true, { { 15000, { { "driveMode", 0.0f } } } }),
        shaped ("diode shape, filter first", 1.0f, 1.0f, false, {}),
        shaped ("fold fading to diode, then to the phase model, drive first", 2.0f, 0.0f, false,
                { { 15000, { { "driveMode", 1.0f } } }, { 20000, { { "filterModel", 3.0f } } } }),
        fedBack ("fed back ladder, drive first", 0.0f, 0.0f, false, false),
        fedBack ("fed back diode, drive first", 1.0f, 0.0f, false, false),
        fedBack ("fed back state, drive first", 2.0f, 0.0f, false, false),
        fedBack ("fed back diode, filter first", 1.0f, 1.0f, false, false),
        fedBack ("fed back ladder, filter first", 0.0f, 1.0f, false, false),
        fedBack ("fed back phase, drive first", 3.0f, 0.0f, false, false),
        fedBack ("fed back diode, post, multiband and sub", 1.0f, 0.0f, false, true),
        fedBack ("linked, fed back diode, multiband and sub", 1.0f, 1.0f, true, true),
    };
}

// The patches in parts, one test each: each stays well inside its time limit on a busy machine.
constexpr size_t corePatchParts = 4;

class VoiceCorePath : public testing::TestWithParam<int>
{
};
} // namespace

// Every fast strategy of the voice's core gives the reference path's samples: bit for bit where
// its arithmetic is the same, within the last digits where the lanes with feedback reorder their
// sums (the loop's recursion carries such a rounding step on, far below the signal). Each strategy
// is tried alone and all together; all together must also give the same bits in host blocks of 1
// and 3 samples as in long ones, which start and cut every run, pair and lane at every sample.
TEST_P (VoiceCorePath, EveryStrategyGivesTheReferencePathsSamples)
{
    struct Strategy
    {
        const char* name;
        std::uint32_t mask;
    };
    const Strategy strategies[] = {
        { "linked runs", VoiceCore::linkedRuns },
        { "pair runs", VoiceCore::pairRuns },
        { "fed-back lanes", VoiceCore::fedBackLanes },
        { "deferred multiband", VoiceCore::deferredMultiband },
        { "all", VoiceCore::allStrategies },
    };
    // The lanes' reordered sums, carried round the loop and through the multiband drive, come to
    // about -115 dB under the render's peak, -85 dB at most: the bound is -80 dB.
    constexpr float reorderedTolerance = 1.0e-4f;

    const auto patches = corePatches();
    const auto part = (size_t) GetParam();

    for (auto i = patches.size() * part / corePatchParts; i < patches.size() * (part + 1) / corePatchParts; ++i)
    {
        const auto& patch = patches[i];
        const auto reference = renderCorePatch (patch, 0, 512);
        ASSERT_GT (reference.getMagnitude (0, corePathLength / 2), 1.0e-3f) << patch.name;
        if (patch.linked)
        {
            EXPECT_EQ (std::memcmp (reference.getReadPointer (0), reference.getReadPointer (1), sizeof (float) * corePathLength), 0)
                << patch.name << ": linked sides must stay one";
        }

        const auto all = renderCorePatch (patch, VoiceCore::allStrategies, 512);
        for (const auto& strategy : strategies)
        {
            const auto out = strategy.mask == VoiceCore::allStrategies ? all : renderCorePatch (patch, strategy.mask, 512);
            const auto label = juce::String (patch.name) + ", " + strategy.name;
            if (patch.reordered && (strategy.mask & VoiceCore::fedBackLanes) != 0)
                EXPECT_LT (corePathDifference (out, reference), reorderedTolerance * reference.getMagnitude (0, corePathLength)) << label;
            else
                EXPECT_TRUE (sameBitsFrom (out, reference, 0)) << label << ": " << corePathDifference (out, reference);
        }

        for (const auto blockSize : { 1, 3 })
            EXPECT_TRUE (sameBitsFrom (renderCorePatch (patch, VoiceCore::allStrategies, blockSize), all, 64))
                << patch.name << ", blocks of " << blockSize;
    }
}

INSTANTIATE_TEST_SUITE_P (PatchesInParts, VoiceCorePath, testing::Range (0, (int) corePatchParts),
                          [] (const auto& test) { return "Part" + std::to_string (test.param + 1) + "Of" + std::to_string (corePatchParts); });

#include "VoiceTestRig.h"

#include "dsp/voice/VoiceControl.h"
#include "processor/ChoiceLists.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using lantern::test::FakeParameters;
namespace dsp = lantern::dsp;
using namespace lantern::dsp::controls;

namespace
{
constexpr double controlFs = 48000.0;

// The control unit on its own, with nothing of the audio units around it.
struct ControlRig
{
    explicit ControlRig (std::initializer_list<std::pair<const char*, float>> settings = {})
    {
        for (const auto& [id, value] : settings)
            parameters.set (id, value);
        voiceParameters.bind (&parameters);
        control.prepare (controlFs, voiceParameters, &parameters, {});
        control.reset();
    }

    // Segments over count samples of one chunk, as the voice asks for them; calls look at each.
    template <typename Look>
    void run (int count, Look&& look)
    {
        control.beginChunk ({}, note);
        for (int k = 0; k < count;)
        {
            if (control.needsSegment())
                look (control.beginSegment (count - k, mainDriveMode));
            const auto step = std::min (dsp::ControlSegment::length - control.segment().position, count - k);
            control.moveOn (step);
            k += step;
        }
    }

    FakeParameters parameters;
    dsp::VoiceParameters voiceParameters;
    dsp::VoiceControl control;
    int note = -1;
    int mainDriveMode = 0;
};
} // namespace

// A note played into the control unit alone: the first segment starts afresh on the note's
// pitch, the amp envelope rises through the attack (5 ms) sample by sample, and once the envelopes
// and the smoothers have arrived the segments hold one value each and say they repeat the last,
// which is what lets the audio units skip their hand-overs.
TEST (VoiceControl, ANoteGivesFreshThenRampingThenRepeatedSegments)
{
    ControlRig rig ({ { "ampDecay", 0.0f }, { "filterDecay", 0.0f }, { "osc1DcwDecay", 0.0f }, { "osc2DcwDecay", 0.0f } });
    rig.note = 60;
    rig.control.noteOn (rig.note, 1.0f, false, {});

    const auto expectedHz = 440.0f * std::exp2 ((60.0f - 69.0f) / 12.0f);
    int segments = 0, freshSegments = 0, repeated = 0;
    float lastAmp = -1.0f;
    bool ampRose = true;

    rig.run (4800, [&] (const dsp::ControlSegment& segment)
    {
        ++segments;
        freshSegments += segment.fresh ? 1 : 0;
        if (segments == 1)
        {
            EXPECT_NEAR (segment.at (cOsc1Hz, 0), expectedHz, expectedHz * 1.0e-5f);
        }

        for (size_t i = 0; i < (size_t) dsp::ControlSegment::length; ++i)
        {
            ASSERT_TRUE (std::isfinite (segment.amp[i]));
            if (segments * dsp::ControlSegment::length < 200)
                ampRose = ampRose && segment.amp[i] > lastAmp;
            lastAmp = segment.amp[i];
        }

        if (segments * dsp::ControlSegment::length > 2400)
        {
            EXPECT_TRUE (segment.flat);
            EXPECT_EQ (segment.moving, 0u);
            repeated += segment.repeatsLast ? 1 : 0;
            EXPECT_FLOAT_EQ (segment.amp[0], 1.0f);
        }
    });

    EXPECT_EQ (segments, 1200);
    EXPECT_EQ (freshSegments, 1);
    EXPECT_TRUE (ampRose);
    EXPECT_GT (repeated, 500);
}

// The multiband drive's settings leave the control unit only as updates of the segment they were
// worked out for: the first segment of a chunk carries its settings, a settled one carries none,
// and a route onto a band sends the band's moving amount with every evaluation.
TEST (VoiceControl, MultibandSettingsLeaveOnlyAsSegmentUpdates)
{
    struct Case
    {
        const char* name;
        bool routed;
    };

    for (const auto& c : { Case { "unrouted", false }, Case { "band routed from the LFO", true } })
    {
        ControlRig rig ({ { "mbdEnable", 1.0f }, { "mbdLowAmount", 12.0f }, { "ampDecay", 0.0f }, { "lfo1Rate", 5.0f }, { "lfo1Depth", 1.0f },
                          { "mod1Source", c.routed ? 5.0f : 0.0f },
                          { "mod1Target1Dest", (float) dsp::toInt (dsp::ModDestination::mbdLow) } });
        rig.note = 48;
        rig.control.noteOn (rig.note, 1.0f, false, {});

        int segments = 0, updated = 0;
        float lowest = 100.0f, highest = -100.0f;
        rig.run (9600, [&] (const dsp::ControlSegment&)
        {
            ++segments;
            for (int u = 0; u < rig.control.multibandUpdates(); ++u)
            {
                const auto& settings = rig.control.multibandUpdate (u);
                EXPECT_TRUE (settings.enabled) << c.name;
                lowest = std::min (lowest, settings.drives[0]);
                highest = std::max (highest, settings.drives[0]);
            }
            updated += rig.control.multibandUpdates() > 0 ? 1 : 0;
        });

        EXPECT_GE (updated, 1) << c.name;
        if (c.routed)
        {
            EXPECT_GT (updated, segments / 2) << c.name;
            EXPECT_GT (highest - lowest, 1.0f) << c.name;
        }
        else
        {
            EXPECT_LT (updated, 10) << c.name;
            EXPECT_FLOAT_EQ (lowest, 12.0f) << c.name;
            EXPECT_FLOAT_EQ (highest, 12.0f) << c.name;
        }
    }
}

// Once a note's envelopes have settled, the control unit holds their levels without stepping
// them; every event and every new setting that moves an envelope must let go of the hold, at a
// chunk that ends inside a segment as well as on its edge.
TEST (VoiceControl, SettledEnvelopesMoveAgainOnEventsAndNewSettings)
{
    struct Case
    {
        const char* name;
        std::function<void (ControlRig&)> event;
        std::function<bool (float first, float last, float highest)> expected;
    };

    const Case cases[] = {
        { "release", [] (ControlRig& r) { r.control.noteOff(); },
          [] (float first, float last, float) { return first < 0.5f && last < first; } },
        { "retrigger", [] (ControlRig& r) { r.control.noteOn (r.note, 1.0f, false, {}); },
          [] (float first, float, float highest) { return first > 0.5f && highest > 0.9f; } },
        { "new sustain", [] (ControlRig& r) { r.parameters.set ("ampSustain", 0.25f); },
          [] (float first, float last, float) { return first == 0.25f && last == 0.25f; } },
        { "reset, then a note",
          [] (ControlRig& r)
          {
              r.control.reset();
              r.control.noteOn (r.note, 1.0f, false, {});
          },
          [] (float first, float last, float) { return first < 0.05f && last > first; } },
    };

    for (const auto& c : cases)
        for (const auto settle : { 4800, 4803 })
        {
            ControlRig rig ({ { "ampAttack", 0.005f }, { "ampDecay", 0.01f }, { "ampSustain", 0.5f }, { "ampRelease", 0.1f },
                              { "filterDecay", 0.0f }, { "osc1DcwDecay", 0.0f }, { "osc2DcwDecay", 0.0f } });
            rig.note = 48;
            rig.control.noteOn (rig.note, 1.0f, false, {});
            int repeated = 0;
            rig.run (settle, [&] (const dsp::ControlSegment& segment) { repeated += segment.repeatsLast ? 1 : 0; });
            ASSERT_GT (repeated, 100) << c.name;

            c.event (rig);
            std::vector<float> amps;
            rig.run (400, [&] (const dsp::ControlSegment& segment)
            {
                for (const auto level : segment.amp)
                    amps.push_back (level);
            });
            const auto highest = *std::max_element (amps.begin(), amps.end());
            EXPECT_TRUE (c.expected (amps.front(), amps.back(), highest)) << c.name << " after " << settle << " samples: "
                                                                          << amps.front() << " .. " << amps.back();
        }
}

// The auto make-up answers the drive at each shape's own slope (dB of make-up per dB of drive); a
// number that is no shape, whose stage passes its input, takes the soft shape's.
TEST (VoiceControl, AutoMakeUpFollowsTheDriveShapesSlope)
{
    struct Case
    {
        int shape;
        float slope;
    };

    const Case cases[] = {
        { (int) dsp::DriveMode::soft, 0.5f },
        { (int) dsp::DriveMode::diode, 0.55f },
        { (int) dsp::DriveMode::fold, 0.4f },
        { dsp::numDriveModes, 0.5f },
    };

    constexpr auto driveDb = 12.0f;
    for (const auto& c : cases)
    {
        ControlRig rig ({ { "drive", driveDb }, { "driveAutoMakeup", 1.0f }, { "ampDecay", 0.0f } });
        rig.mainDriveMode = c.shape;
        rig.note = 48;
        rig.control.noteOn (rig.note, 1.0f, false, {});
        float makeup = 0.0f;
        rig.run (960, [&] (const dsp::ControlSegment& segment) { makeup = segment.at (cMakeup, 0); });
        EXPECT_NEAR (makeup, std::pow (10.0f, c.slope * driveDb / 20.0f), 1.0e-4f) << "shape " << c.shape;
    }
}

// A band's mode list is the drive's shapes behind "follow": every entry past the first is the
// shape of the same name, and "follow" takes the main drive's shape, whichever it is.
TEST (VoiceControl, BandModesNameTheDriveShapesBehindFollow)
{
    ASSERT_EQ (bandDriveModeNames.size(), dsp::numDriveModes + 1);

    for (int main = 0; main < dsp::numDriveModes; ++main)
        for (int choice = 0; choice < bandDriveModeNames.size(); ++choice)
        {
            const auto name = juce::String (bandDriveModeNames[choice]) + " under " + driveModeNames[main];
            ControlRig rig ({ { "mbdEnable", 1.0f }, { "mbdLowMode", (float) choice }, { "mbdMidMode", (float) choice },
                              { "mbdHighMode", (float) choice } });
            rig.mainDriveMode = main;
            rig.note = 48;
            rig.control.noteOn (rig.note, 1.0f, false, {});

            int updates = 0;
            rig.run (64, [&] (const dsp::ControlSegment&)
            {
                for (int u = 0; u < rig.control.multibandUpdates(); ++u, ++updates)
                    for (const auto mode : rig.control.multibandUpdate (u).modes)
                        EXPECT_EQ (driveModeNames[mode], choice == 0 ? driveModeNames[main] : bandDriveModeNames[choice]) << name;
            });
            EXPECT_GT (updates, 0) << name;
        }
}

#include "dsp/Envelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <algorithm>
#include <vector>

using lantern::dsp::Envelope;

// A run of steps must give what as many single steps give, bit for bit, through every stage and
// every change of stage inside a run (attack into decay or sustain, decay into sustain, release
// into silence), and leave the envelope where the single steps leave it.
TEST (EnvelopeRun, GivesWhatSingleStepsGive)
{
    struct Case
    {
        const char* name;
        Envelope::Parameters parameters;
        std::function<void (Envelope&)> start;
        int steps;
    };

    const auto noteOn = [] (Envelope& e) { e.noteOn(); };
    const auto releasedEarly = [] (Envelope& e)
    {
        e.noteOn();
        for (int i = 0; i < 7; ++i)
            e.getNextSample();
        e.noteOff();
    };

    // At 1 kHz: attack 0.005 s is five steps, decay 0.013 s thirteen; the runs cross their ends.
    const Case cases[] = {
        { "idle", { 0.005f, 0.013f, 0.6f, 0.011f }, [] (Envelope&) {}, 9 },
        { "attack into decay into sustain", { 0.005f, 0.013f, 0.6f, 0.011f }, noteOn, 40 },
        { "attack into sustain (no decay)", { 0.005f, 0.013f, 1.0f, 0.011f }, noteOn, 20 },
        { "no attack: decay first", { 0.0f, 0.013f, 0.25f, 0.011f }, noteOn, 30 },
        { "release into silence", { 0.005f, 0.013f, 0.6f, 0.011f }, releasedEarly, 30 },
        { "release from sustain", { 0.001f, 0.002f, 0.5f, 0.007f },
          [] (Envelope& e)
          {
              e.noteOn();
              for (int i = 0; i < 10; ++i)
                  e.getNextSample();
              e.noteOff();
          },
          20 },
    };

    for (const auto& c : cases)
        for (const auto runLength : { 1, 3, 4, 7 })
        {
            Envelope single, runEnvelope;
            for (auto* e : { &single, &runEnvelope })
            {
                e->setSampleRate (1000.0);
                e->setParameters (c.parameters);
                c.start (*e);
            }

            std::vector<float> expected;
            for (int i = 0; i < c.steps; ++i)
                expected.push_back (single.getNextSample());

            const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
            auto mismatches = 0;
            for (int done = 0, run = 0; done < c.steps; done += runLength, ++run)
            {
                const auto count = std::min (runLength, c.steps - done);
                // Every other run takes the form without levels: it moves the same way and leaves the last level.
                if (run % 2 == 0)
                {
                    runEnvelope.advance (count, [&] (int i, float level) { mismatches += same (level, expected[(size_t) (done + i)]) ? 0 : 1; });
                }
                else
                {
                    runEnvelope.advance (count);
                    mismatches += same (runEnvelope.getLevel(), expected[(size_t) (done + count - 1)]) ? 0 : 1;
                }
            }

            EXPECT_EQ (mismatches, 0) << c.name << ", runs of " << runLength;
            EXPECT_EQ (runEnvelope.isSteady(), single.isSteady()) << c.name;
            EXPECT_EQ (runEnvelope.isActive(), single.isActive()) << c.name;
            EXPECT_EQ (runEnvelope.getNextSample(), single.getNextSample()) << c.name;
        }
}

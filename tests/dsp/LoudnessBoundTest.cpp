#include "support/ProcessorHarness.h"

#include "dsp/MonoVoice.h"
#include "dsp/PostEq.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

using lantern::test::ProcessorHarness;

namespace
{
float dB (float gain) { return 20.0f * std::log10 (gain); }

// The peak of both channels over seconds of a note held from the first block; not finite counts
// as infinitely loud.
float heldNotePeak (ProcessorHarness& host, double seconds, int blockSize = 512, int note = 57)
{
    host.setParameter ("limiterEnable", 0.0f);
    host.processor.queueNoteOn (note, 1.0f);
    float peak = 0.0f;
    for (int done = 0; done < (int) (48000.0 * seconds); done += blockSize)
    {
        const auto& out = host.process (blockSize);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = out.getSample (ch, i);
                peak = std::max (peak, std::isfinite (x) ? std::abs (x) : INFINITY);
            }
    }
    return peak;
}
} // namespace

// Routes to the output add 24 dB each at full depth, but together they may lift the voice no
// further than the output parameter's maximum of +6 dB, as the level destinations are capped.
TEST (LoudnessBound, RoutesToTheOutputStopAtTheOutputParametersMaximum)
{
    struct Case { int source; const char* name; int targets; };
    const Case cases[] = { { 9, "amp env", 1 }, { 6, "dcw env osc 1", 1 }, { 8, "filter env", 1 }, { 9, "amp env", 8 } };

    ProcessorHarness plain;
    const auto unrouted = heldNotePeak (plain, 0.5);

    for (const auto& c : cases)
    {
        ProcessorHarness host;
        host.setParameter ("mod2Source", (float) c.source);
        for (int k = 1; k <= c.targets; ++k)
        {
            host.setParameter ("mod2Target" + juce::String (k) + "Dest", 19.0f);
            host.setParameter ("mod2Target" + juce::String (k) + "Depth", 1.0f);
        }
        host.setParameter ("osc1DcwSustain", 1.0f);
        host.setParameter ("filterSustain", 1.0f);

        // Sustains at 1 hold each source at its full value.
        const auto lift = dB (heldNotePeak (host, 0.5)) - dB (unrouted);
        EXPECT_LE (lift, 6.05f) << c.name << ", " << c.targets << " targets";
        EXPECT_GE (lift, 5.5f) << c.name << ", " << c.targets << " targets";
    }
}

// The stages take at most 24 dB of drive however far routes push its sum, and the auto make-up
// answers the drive they take: routes past the top lift nothing (they lifted the make-up by
// 0.55 dB per dB, +13 dB per full route).
TEST (LoudnessBound, RoutesPastTheDrivesTopDoNotLiftTheAutoMakeUp)
{
    const auto peakWithRoutes = [] (int targets)
    {
        ProcessorHarness host;
        host.setParameter ("drive", 24.0f);
        host.setParameter ("driveMode", 1.0f);
        host.setParameter ("driveAutoMakeup", 1.0f);
        host.setParameter ("mod2Source", 9.0f);
        for (int k = 1; k <= targets; ++k)
        {
            host.setParameter ("mod2Target" + juce::String (k) + "Dest", 2.0f);
            host.setParameter ("mod2Target" + juce::String (k) + "Depth", 1.0f);
        }
        return heldNotePeak (host, 0.5);
    };

    const auto atTheTop = peakWithRoutes (0);
    for (const auto targets : { 1, 4 })
        EXPECT_NEAR (dB (peakWithRoutes (targets)), dB (atTheTop), 0.5f) << targets << " routes";
}

// A second oscillator detuned, beaten or mirrored below 0 Hz stands still instead of running its
// phase backwards out of its cycle, where the resonant shapes' windows grow without bound.
TEST (LoudnessBound, SecondOscillatorBelowZeroHertzStaysAtItsLevel)
{
    struct Case { int detuneMode; float detune; float beat; float width; int wave; const char* name; };
    const Case cases[] = {
        { 0, -100.0f, 20.0f, 1.0f, 9, "respulse mirrored with its beat" }, { 0, -100.0f, 20.0f, 1.0f, 6, "restriangle mirrored with its beat" },
        { 1, -20.0f, 0.0f, 0.0f, 9, "respulse detuned by -20 Hz" },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness host;
        host.setParameter ("detuneMode", (float) c.detuneMode);
        host.setParameter (c.detuneMode == 0 ? "osc2Detune" : "osc2DetuneHz", c.detune);
        host.setParameter ("reeseBeat", c.beat);
        host.setParameter ("stereoWidth", c.width);
        host.setParameter ("osc1Level", -90.0f);
        host.setParameter ("osc2Level", 0.0f);
        host.setParameter ("osc2Wave", (float) c.wave);
        host.setParameter ("osc2DcwDepth", 1.0f);
        host.setParameter ("octave", 0.0f);

        // Note 24 two octaves down plays at 8.2 Hz, below the 20 Hz pushed off it. A resonant shape
        // at full DCW peaks somewhat above full scale, about 0.5 at the -6 dB output gain, and a
        // side standing still leaves a step that the DC blockers take away: together within
        // +3.5 dBFS, where a phase running backwards grew to +19 to +27 dBFS within the second.
        const auto peak = heldNotePeak (host, 1.0, 512, 24);
        EXPECT_LE (peak, 1.5f) << c.name;
    }
}

// A notch retuned far down under a bright signal rang at +37 dB when its biquad kept the old
// outputs; its state is carried over as that of the same response, so the output stays near the
// input's level however far the notch jumps, and at any depth.
TEST (LoudnessBound, RetunedNotchDoesNotRing)
{
    struct Case { float fromHz, toHz, depthFrom, depthTo, toneHz; };
    const Case cases[] = {
        { 12000.0f, 50.0f, 1.0f, 1.0f, 10000.0f }, { 8000.0f, 50.0f, 1.0f, 1.0f, 10000.0f }, { 3000.0f, 50.0f, 1.0f, 1.0f, 5000.0f },
        { 50.0f, 12000.0f, 1.0f, 1.0f, 100.0f },   { 8000.0f, 60.0f, 0.3f, 1.0f, 9000.0f },   { 8000.0f, 60.0f, 1.0f, 0.01f, 9000.0f },
        { 8000.0f, 60.0f, 0.0f, 1.0f, 9000.0f },
    };

    for (const auto& c : cases)
    {
        lantern::dsp::PostEq eq;
        eq.prepare (48000.0);
        eq.setEnabled (true);
        eq.setNotchDepth (c.depthFrom);
        eq.setNotchFrequency (c.fromHz);

        float peak = 0.0f;
        for (int n = 0; n < 48000; ++n)
        {
            if (n == 24000)
            {
                eq.setNotchFrequency (c.toHz);
                eq.setNotchDepth (c.depthTo);
            }
            const auto y = eq.process (std::sin (6.2831853f * c.toneHz * (float) n / 48000.0f));
            if (n >= 24000)
                peak = std::max (peak, std::abs (y));
        }
        // The full-scale tone plus the settling of the carried state (its integrators hold up to
        // about twice the signal), well short of the +37 dB ring.
        EXPECT_LE (peak, 3.0f) << c.fromHz << " Hz to " << c.toHz << " Hz, depth " << c.depthFrom << " to " << c.depthTo
                               << ", under " << c.toneHz << " Hz";
    }
}


namespace
{
using lantern::dsp::MonoVoice;
using lantern::dsp::VoiceCore;

float peakOf (const juce::AudioBuffer<float>& out, int numSamples)
{
    float peak = 0.0f;
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = out.getSample (ch, i);
            peak = std::max (peak, std::isfinite (x) ? std::abs (x) : INFINITY);
        }
    return peak;
}

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

int runawaysOf (ProcessorHarness& host) { return host.processor.getEngine().getVoice().getRunawayCount(); }

// The loudest level with the drive's make-up free, over full scale. The sources reach +12 dB (4),
// and the fed-back tap, bent below its ceiling, adds at most 0.35 of that ceiling (44.8) at the
// drive's input. The drive shapes pass at most 0.9 of their input, the make-up lifts it by up to
// +24 dB and the auto make-up by up to 0.55 of the 24 dB drive: a factor of 65 (+36 dB). The tap
// joins again after the filter, and the output routes and the output gain lift the sum by up to
// +12 dB: 4·(65.2·48.8 + 44.8), about +82 dBFS. As below, a resonant peak lifts one band, not
// all of it. An unbounded loop reached the runaway guard's +100 dB (and +112 dBFS out).
float loudestWithMakeUp()
{
    const auto tap = 0.35f * VoiceCore::tapCeiling;
    const auto drive = 0.9f * std::pow (10.0f, (24.0f + 0.55f * 24.0f) / 20.0f);
    return 4.0f * (drive * (4.0f + tap) + tap);
}
} // namespace

// Within its knee the tap is left bit for bit (every factory program and stored render lies
// there); beyond it the bend leaves the knee with slope 1, rises steadily and approaches the
// ceiling without passing it, alike for both signs.
TEST (LoudnessBound, FeedbackTapBendsOnlyBeyondItsKnee)
{
    for (const auto tap : { 0.0f, -0.0f, 1.0e-30f, 0.3f, -3.0f, 54.4f, -63.99f, VoiceCore::tapKnee, -VoiceCore::tapKnee })
        EXPECT_EQ (bitsOf (VoiceCore::boundTap (tap)), bitsOf (tap)) << tap;

    const auto knee = VoiceCore::tapKnee, ceiling = VoiceCore::tapCeiling;
    EXPECT_NEAR (VoiceCore::boundTap (knee + 0.01f), knee + 0.01f, 1.0e-5f);
    auto previous = knee;
    for (auto tap = knee + 1.0f; tap < 1.0e30f; tap *= 1.5f)
    {
        const auto bent = VoiceCore::boundTap (tap);
        if (tap < 1.0e4f)
        {
            EXPECT_GT (bent, previous) << tap;
        }
        EXPECT_GE (bent, previous) << tap;
        EXPECT_LE (bent, ceiling) << tap;
        EXPECT_EQ (VoiceCore::boundTap (-tap), -bent) << tap;
        previous = bent;
    }
    EXPECT_GT (previous, ceiling - 0.01f);
}

// A loop whose gain is above 1 (the make-up outweighing the feedback's 0.35) settled nowhere:
// it grew until the runaway guard silenced the chunk, then grew again, in bursts up to +100 dB
// over full scale inside the voice. With the tap bent it holds a steady level below the loudest
// the parameters allow, and the guard never fires.
TEST (LoudnessBound, FedBackLoopWithMakeUpSettlesInsteadOfRunningAway)
{
    // Width parts the sides, which then run drive, filter and feedback in lanes.
    struct Case { const char* name; float makeupDb; bool autoMakeup; float driveDb; int driveMode; int position; float resonance; float width; };
    const Case cases[] = {
        { "open drive, linear loop", 12.0f, false, 0.0f, 0, 0, 0.0f, 0.0f },
        { "diode at full drive and make-up", 24.0f, true, 24.0f, 1, 0, 0.0f, 0.0f },
        { "diode in lanes", 24.0f, true, 12.0f, 1, 0, 0.5f, 0.8f },
        { "open drive, fed back after the filter", 24.0f, false, 0.0f, 0, 1, 0.0f, 0.0f },
        { "diode in lanes, fed back after a resonant filter", 24.0f, true, 12.0f, 1, 1, 1.0f, 0.8f },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness host (48000.0, 256);
        host.setParameter ("limiterEnable", 0.0f);
        host.setParameter ("feedbackAmount", 1.0f);
        host.setParameter ("driveGain", c.makeupDb);
        host.setParameter ("driveAutoMakeup", c.autoMakeup ? 1.0f : 0.0f);
        host.setParameter ("drive", c.driveDb);
        host.setParameter ("driveMode", (float) c.driveMode);
        host.setParameter ("feedbackPosition", (float) c.position);
        host.setParameter ("filterReso", c.resonance);
        host.setParameter ("stereoWidth", c.width);
        host.setParameter ("osc2Level", c.width > 0.0f ? -4.0f : -90.0f);
        host.setParameter ("osc2Detune", 14.0f);
        host.processor.queueNoteOn (45, 1.0f);

        // Half a second to settle, then every 256-sample block of the next second: none silenced,
        // none a burst far above the rest.
        for (int b = 0; b < 94; ++b)
            host.process (256);
        float quietest = INFINITY, loudest = 0.0f;
        for (int b = 0; b < 188; ++b)
        {
            const auto peak = peakOf (host.process (256), 256);
            quietest = std::min (quietest, peak);
            loudest = std::max (loudest, peak);
        }

        EXPECT_EQ (runawaysOf (host), 0) << c.name;
        EXPECT_LE (loudest, loudestWithMakeUp()) << c.name << ": " << dB (loudest) << " dBFS";
        EXPECT_GT (quietest, 0.1f * loudest) << c.name << ": blocks from " << dB (quietest) << " to " << dB (loudest) << " dBFS";
    }
}

namespace
{
// The note generators would replace the held note with patterns and arpeggios, one of them drawn
// from an unseeded generator; the limiter stays off so that nothing hides a level. With
// makeupFree false the drive's make-up is held at 0 dB and auto make-up off.
bool isAutomated (const juce::String& id, bool makeupFree)
{
    for (const auto* stem : { "key", "perform", "holdRelease", "seq", "pattern", "arp", "limiter" })
        if (id.startsWith (stem))
            return false;
    return makeupFree || ! (id.startsWith ("driveGain") || id.startsWith ("driveAutoMakeup"));
}

// One test per make-up and seed: each stays well inside its time limit on a busy machine.
class LoudnessBound : public testing::TestWithParam<std::tuple<bool, int>>
{
};
} // namespace

// Every other parameter set at random, all at once, every 256 samples (every block for longer
// blocks) while one note is held, at host block sizes from 1 to 4096.
//
// With the make-up at 0 dB the loudest level these parameters allow is +24 dBFS: the sources at
// their maxima reach +12 dB over full scale (the two oscillators at their +6 dB maximum level, in
// phase), and the output routes and the output gain each lift that by at most +6 dB. The drive,
// filter, feedback and effects shape that level rather than add to it: the drive shapes pass at
// most their input, the feedback loop stays below unity gain, and a resonant peak or the tilt's
// shelf lifts one band of the sum, not all of it. With the make-up free the loop may have a gain
// above 1 and is held by the tap's bend instead (loudestWithMakeUp). Either way the runaway guard
// never fires.
TEST_P (LoudnessBound, RandomAutomationOfEveryParameterStaysWithinTheLoudestLevelTheParametersAllow)
{
    const auto makeupFree = std::get<0> (GetParam());
    const auto seed = std::get<1> (GetParam());
    const auto loudestAllowed = makeupFree ? loudestWithMakeUp() : std::pow (10.0f, 24.0f / 20.0f);

    for (const auto blockSize : { 1, 17, 64, 512, 4096 })
    {
        ProcessorHarness host (48000.0, blockSize);
        host.setParameter ("limiterEnable", 0.0f);
        juce::Random random (seed);
        const auto& parameters = host.processor.getParameters();
        const auto automate = [&]
        {
            for (auto* parameter : parameters)
                if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter); p != nullptr && isAutomated (p->getParameterID(), makeupFree))
                    p->setValueNotifyingHost (random.nextFloat());
        };

        automate();
        host.processor.queueNoteOn (45, 1.0f);
        const auto interval = std::max (blockSize, 256);
        float peak = 0.0f;
        for (int done = 0, sinceChange = 0; done < 2 * 48000; done += blockSize, sinceChange += blockSize)
        {
            if (sinceChange >= interval)
            {
                automate();
                sinceChange = 0;
            }
            peak = std::max (peak, peakOf (host.process (blockSize), blockSize));
        }

        const auto label = juce::String (makeupFree ? "make-up free" : "make-up at 0 dB") + ", seed " + juce::String (seed)
                         + ", blocks of " + juce::String (blockSize);
        EXPECT_LE (peak, loudestAllowed) << label << ": " << dB (peak) << " dBFS";
        EXPECT_EQ (runawaysOf (host), 0) << label;
    }
}

INSTANTIATE_TEST_SUITE_P (MakeUpAndSeed, LoudnessBound, testing::Combine (testing::Bool(), testing::Range (1, 5)),
                          [] (const auto& test)
                          {
                              return std::string (std::get<0> (test.param) ? "MakeUpFree" : "MakeUpAt0dB") + "_Seed"
                                     + std::to_string (std::get<1> (test.param));
                          });

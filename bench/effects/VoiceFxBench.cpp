// The voice effects alone, as the heavy patch sets them: both sides' modulation effect and post
// EQ called per sample (a silent voice's tail) and as pairs over blocks (a sounding voice), in
// thread time.
#include "bench/ThreadTime.h"
#include "dsp/ModFx.h"
#include "dsp/PostEq.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using lantern::dsp::ModFx;
using lantern::dsp::PostEq;

constexpr double sampleRate = 48000.0;
// Samples per render call. The per-sample case loops over them one at a time, and the pair case
// hands all 32 over at once.
constexpr int chunk = 32;

using lantern::bench::threadSeconds;

// One stereo side's effect and EQ; sides[0] renders left and sides[1] renders right.
struct Side
{
    ModFx fx;
    PostEq eq;
};

void setUp (Side& side, int mode, float offset)
{
    // The LFO offset is set before prepare, in the order the code keeps.
    side.fx.setLfoPhaseOffset (offset);
    side.fx.prepare (sampleRate);
    side.fx.setEnabled (true);
    side.fx.setMode (mode);
    side.fx.setRate (0.6f);
    side.fx.setDepth (0.7f);
    side.fx.setFeedback (0.5f);
    side.fx.setMix (0.5f);
    side.eq.prepare (sampleRate);
    side.eq.setEnabled (true);
    side.eq.setTilt (3.0f);
    side.eq.setNotchFrequency (800.0f);
    side.eq.setNotchDepth (0.6f);
}

// Nanoseconds per stereo sample, the best of three runs of the given seconds of audio.
template <typename Render>
double measure (int mode, double seconds, Render render)
{
    auto best = 1.0e30;
    std::vector<float> left (chunk), right (chunk);

    for (int run = 0; run < 3; ++run)
    {
        // Fresh sides each run, so each run starts from freshly prepared state.
        Side sides[2];
        setUp (sides[0], mode, 0.0f);
        // A quarter cycle (pi / 2) of LFO phase between the two sides.
        setUp (sides[1], mode, 1.5707963f);
        // 20 s at 48 kHz gives 30000 chunks of 32.
        const auto chunks = (int) (seconds * sampleRate / chunk);
        auto phase = 0.0f;
        auto sink = 0.0f;

        // Unlike the master effects bench, the timed part includes generating the sine input.
        const auto start = threadSeconds();
        for (int c = 0; c < chunks; ++c)
        {
            for (int i = 0; i < chunk; ++i)
            {
                // 0.0123 rad per sample is about a 94 Hz tone. The right channel leads by 0.5 rad.
                phase += 0.0123f;
                left[(size_t) i] = std::sin (phase);
                right[(size_t) i] = std::sin (phase + 0.5f);
            }
            render (sides, left.data(), right.data());
            sink += left[0] + right[chunk - 1];
        }
        const auto elapsed = threadSeconds() - start;

        // A non-finite sink drops the run; if every run drops, 1e30 is returned.
        if (std::isfinite (sink))
            best = std::min (best, elapsed / (chunks * chunk) * 1.0e9);
    }

    return best;
}
} // namespace

int main()
{
    // Fixed at 20 s; this bench does not read LANTERN_BENCH_SECONDS.
    const auto seconds = 20.0;
    // Indexed by mode 0 to 2, the same values passed to setMode.
    const char* names[] { "chorus", "flanger", "phaser" };
    std::printf ("Voice effects, both sides, heavy settings at %.0f Hz (ns per stereo sample)\n", sampleRate);

    for (int mode = 0; mode < 3; ++mode)
    {
        const auto perSample = measure (mode, seconds, [] (Side* sides, float* left, float* right)
        {
            for (int i = 0; i < chunk; ++i)
            {
                // processPair over one sample at a time, with each EQ called per sample, as for a
                // voice that has gone silent.
                ModFx::processPair (sides[0].fx, sides[1].fx, left + i, right + i, 1);
                left[i] = sides[0].eq.process (left[i]);
                right[i] = sides[1].eq.process (right[i]);
            }
        });
        const auto pairs = measure (mode, seconds, [] (Side* sides, float* left, float* right)
        {
            // The whole chunk at once through both pair calls, as for a sounding voice.
            ModFx::processPair (sides[0].fx, sides[1].fx, left, right, chunk);
            PostEq::processPair (sides[0].eq, sides[1].eq, left, right, chunk);
        });
        std::printf ("  %-8s per sample %7.1f   pairs in blocks of %d %7.1f\n", names[mode], perSample, chunk, pairs);
    }

    return 0;
}

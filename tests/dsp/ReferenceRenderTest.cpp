#include "bench/HeavyPatch.h"
#include "bench/Scenarios.h"
#include "processor/Catalogue.h"
#include "support/ProcessorHarness.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using lantern::test::ProcessorHarness;

namespace
{
// Stored renders of the patches that speed work must not change audibly. The difference to a
// reference is measured against the reference's own RMS: reordered arithmetic and approximations
// of stated accuracy stay far below it, anything a listener could hear does not.
//
// LANTERN_WRITE_REFERENCES=1 rewrites the files from the current engine (run it only for a change
// that is meant to change the sound).
const juce::File referenceFolder { LANTERN_SOURCE_DIR "/tests/dsp/reference" };
constexpr int referenceMagic = 0x4652454c; // "LREF": 24 bits a sample
constexpr int coarseReferenceMagic = 0x4252454c; // "LERB": the number of bits follows

struct Render
{
    int sampleRate = 0;
    std::vector<float> left, right;
};

// The file: gzip of a small header and each channel as 24-bit integers relative to the render's
// peak (quantisation 144 dB below the peak), stored as second differences in variable-length bytes,
// which audio makes mostly small. Long renders take fewer bits (each bit less, 6 dB more
// quantisation), so that seconds of sound stay a small file.
void writeReference (const juce::File& file, const Render& render, int bits)
{
    float peak = 1.0e-9f;
    for (const auto* channel : { &render.left, &render.right })
        for (auto x : *channel)
            peak = std::max (peak, std::abs (x));

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream fileStream (file);
    juce::GZIPCompressorOutputStream out (fileStream, 9);
    out.writeInt (bits == 24 ? referenceMagic : coarseReferenceMagic);
    if (bits != 24)
        out.writeInt (bits);
    out.writeInt (render.sampleRate);
    out.writeInt ((int) render.left.size());
    out.writeFloat (peak);
    const auto fullScale = (double) ((1 << (bits - 1)) - 1);

    for (const auto* channel : { &render.left, &render.right })
    {
        std::int64_t q1 = 0, q2 = 0;
        for (auto x : *channel)
        {
            const auto q = (std::int64_t) std::llround ((double) x / peak * fullScale);
            const auto residual = q - 2 * q1 + q2;
            q2 = q1;
            q1 = q;

            auto zigzag = (std::uint64_t) (residual < 0 ? -2 * residual - 1 : 2 * residual);
            while (zigzag >= 0x80)
            {
                out.writeByte ((char) (0x80 | (zigzag & 0x7f)));
                zigzag >>= 7;
            }
            out.writeByte ((char) zigzag);
        }
    }
}

bool readReference (const juce::File& file, Render& render)
{
    juce::FileInputStream fileStream (file);
    if (! fileStream.openedOk())
        return false;

    juce::GZIPDecompressorInputStream in (fileStream);
    const auto magic = in.readInt();
    if (magic != referenceMagic && magic != coarseReferenceMagic)
        return false;
    const auto bits = magic == referenceMagic ? 24 : in.readInt();
    if (bits < 8 || bits > 24)
        return false;
    const auto fullScale = (double) ((1 << (bits - 1)) - 1);

    render.sampleRate = in.readInt();
    const auto frames = in.readInt();
    const auto peak = in.readFloat();
    if (frames <= 0 || frames > 10'000'000)
        return false;

    for (auto* channel : { &render.left, &render.right })
    {
        channel->resize ((size_t) frames);
        std::int64_t q1 = 0, q2 = 0;
        for (auto& x : *channel)
        {
            std::uint64_t zigzag = 0;
            for (int shift = 0;; shift += 7)
            {
                if (in.isExhausted() || shift > 56)
                    return false;
                const auto byte = (std::uint8_t) in.readByte();
                zigzag |= (std::uint64_t) (byte & 0x7f) << shift;
                if ((byte & 0x80) == 0)
                    break;
            }

            const auto residual = (zigzag & 1) != 0 ? -(std::int64_t) (zigzag >> 1) - 1 : (std::int64_t) (zigzag >> 1);
            const auto q = residual + 2 * q1 - q2;
            q2 = q1;
            q1 = q;
            x = (float) ((double) q / fullScale * peak);
        }
    }

    return true;
}

using PatchSetUp = std::function<void (LanternAudioProcessor&)>;
using PerBlock = std::function<void (LanternAudioProcessor&, int, juce::MidiBuffer&)>;

Render renderPatch (double sampleRate, int numBlocks, const PatchSetUp& setUp, const PerBlock& perBlock)
{
    ProcessorHarness host (sampleRate, 512);
    setUp (host.processor);

    Render render;
    render.sampleRate = (int) sampleRate;

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::MidiBuffer midi;
        perBlock (host.processor, block, midi);
        const auto& out = host.process (512, midi);
        for (int i = 0; i < 512; ++i)
        {
            render.left.push_back (out.getSample (0, i));
            render.right.push_back (out.getSample (1, i));
        }
    }

    return render;
}

PatchSetUp loadPreset (const char* fileName)
{
    return [fileName] (LanternAudioProcessor& p)
    {
        const auto document = lantern::presets::loadEmbeddedPreset (fileName);
        ASSERT_NE (document, nullptr) << fileName;
        p.applyPresetState (*document);
    };
}

// Notes with gaps, so that each preset's release is heard too.
void presetPhrase (LanternAudioProcessor&, int block, juce::MidiBuffer& midi)
{
    static constexpr int notes[] = { 48, 55, 43, 51 };
    if (block % 16 == 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, notes[(block / 16) % 4], 0.85f), 40);
    if (block % 16 == 11)
        midi.addEvent (juce::MidiMessage::noteOff (1, notes[(block / 16) % 4]), 200);
}

// Notes that fall between the voice's control evaluations, where the modulation state is wound
// back to the event's sample.
void offBeatPhrase (LanternAudioProcessor&, int block, juce::MidiBuffer& midi)
{
    static constexpr int notes[] = { 45, 52, 40 };
    if (block % 8 == 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, notes[(block / 8) % 3], 0.7f), 37 + block / 8);
    if (block % 8 == 5)
        midi.addEvent (juce::MidiMessage::noteOff (1, notes[(block / 8) % 3]), 203 + block / 8);
}

// One note held for heldBlocks, then its release: phase that builds up over a long note (glide,
// drift, an LFO's steps) shows only seconds in, long after a phrase of short notes has moved on.
PerBlock heldNote (int note, int heldBlocks)
{
    return [note, heldBlocks] (LanternAudioProcessor&, int block, juce::MidiBuffer& midi)
    {
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 40);
        if (block == heldBlocks)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 200);
    };
}

void heavyPatch (LanternAudioProcessor& p)
{
    for (const auto& [id, value] : lantern::bench::heavyPatch)
        lantern::bench::setParameter (p, id, value);
}

// Effects, resonance and the multiband stage toggled while the phrase plays: a stage that is off
// must come back as it would have without any shortcut taken while it was off.
void toggleStages (LanternAudioProcessor& p, int block, juce::MidiBuffer& midi)
{
    const auto on = [block] (int period, int phase) { return ((block + phase) / period) % 2 == 0 ? 1.0f : 0.0f; };
    const std::pair<const char*, float> settings[] = {
        { "reverbEnable", on (7, 0) }, { "delayEnable", on (9, 3) }, { "modFxEnable", on (5, 1) },
        { "postEqEnable", on (11, 2) }, { "crushEnable", on (6, 4) }, { "mbdEnable", on (8, 5) },
        { "limiterEnable", on (10, 0) }, { "filterReso", on (4, 1) * 0.7f }, { "filterModel", (float) ((block / 13) % 4) },
        { "drive", on (6, 2) * 12.0f }, { "noiseLevel", on (5, 3) > 0.0f ? -24.0f : -100.0f },
    };
    for (const auto& [id, value] : settings)
        lantern::bench::setParameter (p, id, value);
    lantern::bench::phraseStep (midi, block, 12, 32, 100, true);
}

// The reverb idles through the first half, then comes in on a playing phrase.
void reverbLate (LanternAudioProcessor& p, int block, juce::MidiBuffer& midi)
{
    if (block == 40)
        lantern::bench::setParameter (p, "reverbEnable", 1.0f);
    lantern::bench::phraseStep (midi, block, 12, 32, 100, true);
}

struct Patch
{
    const char* name;
    PatchSetUp setUp;
    PerBlock perBlock;
    int numBlocks;
    // How far below the reference's RMS the difference must stay.
    double toleranceDb = -90.0;
    // The long renders are stored at one rate and with fewer bits, to keep the files small.
    std::vector<double> rates { 44100.0, 48000.0 };
    int storedBits = 24;
};

// Most patches hold -90 dB. Three kinds of patch turn inaudible differences into a larger waveform
// difference, so they get what they can hold:
// - the bit crusher's steps flip where the input crosses a step boundary: -80 dB;
// - a pitch that glides, drifts and follows an LFO accumulates the control ramps' last-digit
//   differences as phase: an oscillator tuned one part in ten million higher alone moves the busy
//   patch to -68 dB, so it is held at -80 dB, and at -72 dB with the crusher on top;
// - the heavy patch's band-split and post-EQ biquads amplify their own rounding, so any change of
//   one float step upstream comes out of them about -88 dB below the signal, and its 10-bit crusher
//   lifts that to -71 dB (nudging the cutoff by one part per million alone does that): -65 dB.
constexpr double crushedDb = -80.0, wanderingPitchDb = -80.0, crushedWanderingPitchDb = -72.0, noisyBiquadsDb = -65.0;

// The held notes are stored with 16 bits, which puts the floor of a bit-equal render at -87 to
// -95 dB. Over seconds of one note, a last-digit difference in a pitch that glides, drifts or
// follows an LFO grows as phase, in proportion to the time held: reordering the arithmetic of the
// pitch ramps and oscillators, which nobody hears, has moved four seconds of a gliding note to
// -73 dB and of the crushed vibrato lead to -61 dB. They are held at what such a change leaves;
// a pitch a hundredth of a cent off already moves a 100 Hz note 0.015 radians in four seconds,
// about -37 dB.
constexpr double longGlideDb = -70.0, longCrushedVibratoDb = -60.0, longDriftDb = -70.0;
constexpr int longBits = 16;

std::vector<Patch> patches()
{
    std::vector<Patch> all;
    for (const auto& scenario : lantern::bench::scenarios())
    {
        const juce::String name (scenario.shortName);
        all.push_back ({ scenario.shortName, scenario.setUp, scenario.perBlock, 96,
                         name == "heavy" ? noisyBiquadsDb : name == "busy" ? wanderingPitchDb : -90.0 });
    }

    all.push_back ({ "toggled", heavyPatch, toggleStages, 96, crushedDb });
    all.push_back ({ "reverb-late", [] (LanternAudioProcessor&) {}, reverbLate, 80 });
    all.push_back ({ "acid_lead_303", loadPreset ("acid_lead_303.xml"), presetPhrase, 64 });
    all.push_back ({ "bell_cosmic", loadPreset ("bell_cosmic.xml"), presetPhrase, 64 });
    all.push_back ({ "ambient_glide", loadPreset ("ambient_glide.xml"), presetPhrase, 64 });
    all.push_back ({ "chip_lead", loadPreset ("chip_lead.xml"), presetPhrase, 64, crushedWanderingPitchDb });
    all.push_back ({ "acid-off-beat", loadPreset ("acid_lead_303.xml"), offBeatPhrase, 48 });

    // Seconds of one note and its release, in blocks of 512 at 48 kHz (94 blocks a second).
    all.push_back ({ "ambient_glide-held", loadPreset ("ambient_glide.xml"), heldNote (43, 375), 656, longGlideDb, { 48000.0 }, longBits });
    all.push_back ({ "chip_lead-held", loadPreset ("chip_lead.xml"), heldNote (60, 375), 422, longCrushedVibratoDb, { 48000.0 }, longBits });
    all.push_back ({ "idm_micro_cloud-held", loadPreset ("idm_micro_cloud.xml"), heldNote (50, 281), 421, longDriftDb, { 48000.0 }, longBits });
    return all;
}

double rms (const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    for (const auto* channel : { &a, &b })
        for (auto x : *channel)
            sum += (double) x * x;
    return std::sqrt (sum / (double) (a.size() + b.size()));
}
} // namespace

TEST (ReferenceRender, EveryPatchStaysFarBelowItsReferenceLevel)
{
    const auto rewrite = juce::SystemStats::getEnvironmentVariable ("LANTERN_WRITE_REFERENCES", "0") == "1";
    // LANTERN_REFERENCE_MARGINS=1 prints every difference, to see how much room a change leaves.
    const auto printMargins = juce::SystemStats::getEnvironmentVariable ("LANTERN_REFERENCE_MARGINS", "0") == "1";

    for (const auto& patch : patches())
        for (const auto rate : patch.rates)
        {
            const auto label = juce::String (patch.name) + " at " + juce::String ((int) rate);
            const auto render = renderPatch (rate, patch.numBlocks, patch.setUp, patch.perBlock);
            const auto file = referenceFolder.getChildFile (juce::String (patch.name) + "-" + juce::String ((int) rate) + ".lref");

            if (rewrite)
                writeReference (file, render, patch.storedBits);

            Render reference;
            ASSERT_TRUE (readReference (file, reference)) << label << ": no reference " << file.getFullPathName();
            ASSERT_EQ (reference.sampleRate, (int) rate) << label;
            ASSERT_EQ (reference.left.size(), render.left.size()) << label;

            const auto level = rms (reference.left, reference.right);
            ASSERT_GT (level, 1.0e-4) << label << ": the reference is silent";

            std::vector<float> left (render.left.size()), right (render.right.size());
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = render.left[i] - reference.left[i];
                right[i] = render.right[i] - reference.right[i];
            }

            const auto differenceDb = 20.0 * std::log10 (std::max (rms (left, right), 1.0e-30) / level);
            EXPECT_LE (differenceDb, patch.toleranceDb) << label;
            if (printMargins)
                std::printf ("%-24s %8.1f dB (allowed %.0f)\n", label.toRawUTF8(), differenceDb, patch.toleranceDb);
        }
}

// The host's block size must not change the sound: control runs on a counter of its own, and every
// chunk boundary falls where the notes fall.
TEST (ReferenceRender, BlockSizeChangesNothing)
{
    struct Note { int sample; int note; bool on; };
    const Note notes[] = { { 100, 36, true }, { 9000, 43, true }, { 9500, 36, false }, { 16000, 43, false }, { 19000, 48, true } };
    constexpr int length = 24000;

    const auto renderWithBlocks = [&] (const PatchSetUp& setUp, int blockSize)
    {
        ProcessorHarness host (48000.0, blockSize);
        setUp (host.processor);
        std::vector<float> out;

        for (int start = 0; start < length; start += blockSize)
        {
            const auto n = std::min (blockSize, length - start);
            juce::MidiBuffer midi;
            for (const auto& e : notes)
                if (e.sample >= start && e.sample < start + n)
                    midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.note, 0.9f) : juce::MidiMessage::noteOff (1, e.note), e.sample - start);

            const auto& block = host.process (n, midi);
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    out.push_back (block.getSample (ch, i));
        }
        return out;
    };

    const std::pair<const char*, PatchSetUp> setUps[] = { { "heavy", heavyPatch }, { "busy", lantern::bench::scenarios()[1].setUp } };

    for (const auto& [name, setUp] : setUps)
    {
        const auto reference = renderWithBlocks (setUp, 512);
        for (const auto blockSize : { 1, 17, 64, 2048 })
        {
            const auto render = renderWithBlocks (setUp, blockSize);
            ASSERT_EQ (render.size(), reference.size());
            float worst = 0.0f;
            for (size_t i = 0; i < render.size(); ++i)
                worst = std::max (worst, std::abs (render[i] - reference[i]));
            EXPECT_LE (worst, 1.0e-6f) << name << ", blocks of " << blockSize;
        }
    }
}

/*
 * Test scaffolding for one voice: FakeParameters keeps every parameter as an atomic float keyed by
 * ID, and MonoVoice reads those atomics through getRawParameterValue. VoiceRig owns both, prepares
 * and resets the voice, and renders it in host-sized blocks, expecting no allocation in any block.
 * renderChanging splices several renders of the same running voice together and calls back between
 * them, so settings or notes can change mid-note. Tests set parameters and then call prepare
 * again, which also resets the voice. The free functions measure pitch, tone amplitude, peaks and
 * bitwise equality of renders.
 */
#pragma once

#include "dsp/MonoVoice.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace lantern::test
{
// A parameter source holding the voice's parameters at the layout's defaults, settable by ID.
class FakeParameters final : public dsp::VoiceParameterSource
{
public:
    // Registration runs in a fixed order: every voice ID at zero, then the modulation, matrix and
    // macro slots at zero, and the defaults last, so a default overwrites any zero given to the
    // same ID.
    FakeParameters()
    {
        const std::pair<const char*, float> defaults[] = {
            { "phaseMode", 2 }, { "octave", 2 }, { "subOctave", 1 }, { "osc1Level", 0 }, { "osc2Level", -90 },
            { "subLevel", -90 }, { "subDriveSend", 1 }, { "filterCutoff", 20000 }, { "lfo1Rate", 1 },
            { "noiseLevel", -90 }, { "osc1PulseWidth", 0.5f }, { "osc2PulseWidth", 0.5f }, { "driveMix", 1 },
            { "filterEnabled", 1 }, { "monoLowEnabled", 1 }, { "monoLowFreq", 120 }, { "phaseMix", 0.5f },
            { "phaseNotch", 1 }, { "feedbackTone", 2500 }, { "mbdMix", 1 }, { "mbdLowCross", 200 },
            { "mbdHighCross", 2200 }, { "modFxRate", 0.6f }, { "modFxDepth", 0.5f }, { "modFxMix", 0.5f },
            { "postEqNotchHz", 800 }, { "lfo1Shape", 0 }, { "lfo1Sync", 0 },
            { "ampAttack", 0.005f }, { "ampDecay", 0.1f }, { "ampSustain", 1 }, { "ampRelease", 0.2f },
            { "filterAttack", 0.005f }, { "filterDecay", 0.5f }, { "filterSustain", 0.6f }, { "filterRelease", 0.3f },
            { "osc1DcwAttack", 0.005f }, { "osc1DcwDecay", 0.5f }, { "osc1DcwSustain", 0.8f }, { "osc1DcwRelease", 0.3f },
            { "osc2DcwAttack", 0.005f }, { "osc2DcwDecay", 0.5f }, { "osc2DcwSustain", 0.8f }, { "osc2DcwRelease", 0.3f },
            { "mod1Source", 1 }, { "mod1Target1Dest", 3 }, { "mod1Target1Depth", 0.5f },
        };

        // Any ID the voice lists exists from here on, so getRawParameterValue finds it.
        for (auto* id : dsp::MonoVoice::parameterIds)
            add (id, 0.0f);

        // Eight modulation slots with eight targets each, named like "mod3Target5Depth".
        for (int i = 1; i <= 8; ++i)
        {
            add ("mod" + juce::String (i) + "Source", 0.0f);
            add ("matrix" + juce::String (i) + "Mode", 0.0f);
            add ("matrix" + juce::String (i) + "Curve", 0.0f);
            for (int j = 1; j <= 8; ++j)
            {
                add ("mod" + juce::String (i) + "Target" + juce::String (j) + "Dest", 0.0f);
                add ("mod" + juce::String (i) + "Target" + juce::String (j) + "Depth", 0.0f);
            }
        }

        for (int k = 1; k <= 4; ++k)
            for (int j = 1; j <= 8; ++j)
            {
                add ("macro" + juce::String (k) + "Target" + juce::String (j) + "Dest", 0.0f);
                add ("macro" + juce::String (k) + "Target" + juce::String (j) + "Depth", 0.0f);
            }

        // These IDs are already present, so add only stores the new value into the existing
        // atomic.
        for (const auto& [id, value] : defaults)
            add (id, value);

        // lfo1Rate runs from 0.05 to 20 with a skew that puts 1.0 at the normalised centre, 0.5.
        lfoRateRange = juce::NormalisableRange<float> (0.05f, 20.0f);
        lfoRateRange.setSkewForCentre (1.0f);
    }

    void set (const juce::String& id, float value)
    {
        auto found = values.find (id);
        // Inside a void function ASSERT_NE fails the test and returns, so an unknown ID is never
        // created or stored.
        ASSERT_NE (found, values.end()) << id;
        found->second->store (value);
    }

    std::atomic<float>* getRawParameterValue (const juce::String& id) const override
    {
        const auto found = values.find (id);
        // An unknown ID gives nullptr rather than a new slot.
        return found != values.end() ? found->second.get() : nullptr;
    }

    juce::NormalisableRange<float> getParameterRange (const juce::String& id, juce::NormalisableRange<float> fallback) const override
    {
        // Only lfo1Rate has its own range; every other ID gets the caller's fallback back
        // unchanged.
        return id == "lfo1Rate" ? lfoRateRange : fallback;
    }

    // The IDs come out in the map's sorted order.
    std::vector<juce::String> ids() const
    {
        std::vector<juce::String> result;
        for (const auto& entry : values)
            result.push_back (entry.first);
        return result;
    }

private:
    void add (const juce::String& id, float value)
    {
        // operator[] inserts a null slot for a new ID; an existing slot keeps its atomic, so
        // pointers already handed out stay valid.
        auto& slot = values[id];
        if (slot == nullptr)
            slot = std::make_unique<std::atomic<float>> (value);
        else
            slot->store (value);
    }

    std::map<juce::String, std::unique_ptr<std::atomic<float>>> values;
    juce::NormalisableRange<float> lfoRateRange;
};

// A voice on fake parameters, rendered in host-sized blocks under the allocation guard.
struct VoiceRig
{
    explicit VoiceRig (double rate = 48000.0, int maximumBlock = 512, int channels = 2)
        : sampleRate (rate), blockSize (maximumBlock), numChannels (channels)
    {
        prepare();
    }

    void prepare()
    {
        voice.prepare (sampleRate, blockSize);
        voice.reset();
    }

    // Renders numSamples in blocks of at most blockSize into a fresh buffer.
    juce::AudioBuffer<float> render (int numSamples)
    {
        juce::AudioBuffer<float> out (numChannels, numSamples);
        out.clear();

        // For example, 1000 samples with blockSize 512 render as blocks of 512 and 488.
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto length = std::min (blockSize, numSamples - start);
            // The guard is scoped to one block, so each host block is checked on its own.
            const AllocationGuard guard;
            voice.render (out, start, length);
            EXPECT_EQ (guard.allocations(), 0u) << "render allocated";
        }

        return out;
    }

    // Renders length samples in parts that end at each of the points in turn, calling change (k)
    // at the k-th point: settings or notes that change mid-note.
    template <typename Change>
    juce::AudioBuffer<float> renderChanging (int length, std::initializer_list<int> points, Change&& change)
    {
        juce::AudioBuffer<float> out (numChannels, length);
        auto start = 0, k = 0;
        const auto append = [&] (int end)
        {
            // Every part is a fresh render of the same voice, so the voice's state runs on across
            // parts; the points must ascend and lie within length.
            const auto part = render (end - start);
            for (int channel = 0; channel < numChannels; ++channel)
                out.copyFrom (channel, start, part, channel, 0, part.getNumSamples());
            start = end;
        };

        for (const auto point : points)
        {
            append (point);
            // The change comes after the part ending at that point, so it takes effect from that
            // sample on. With length 24000 and points {9000, 16000} the parts are 9000, 7000 and
            // 8000 samples long.
            change (k++);
        }
        append (length);
        return out;
    }

    double sampleRate;
    int blockSize;
    int numChannels;
    FakeParameters parameters;
    dsp::MonoVoice voice { &parameters };
};

// Frequency from upward zero crossings, linearly interpolated, over [start, start + length).
inline double measureFrequency (const float* samples, int start, int length, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = start + 1; i < start + length; ++i)
    {
        const auto a = samples[i - 1], b = samples[i];
        if (a < 0.0f && b >= 0.0f)
        {
            // The crossing lies a fraction a / (a - b) past sample i - 1; a = -0.25 and b = 0.75
            // give 0.25.
            const auto position = (i - 1) + (double) a / ((double) a - (double) b);
            if (first < 0.0)
                first = position;
            last = position;
            ++crossings;
        }
    }

    // Between the first and last crossings lie crossings - 1 periods; fewer than two crossings
    // give 0.
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

// 880 against 440 gives 1200 cents.
inline double centsBetween (double frequency, double reference) { return 1200.0 * std::log2 (frequency / reference); }

// Note 69 is 440 Hz; note 45 gives 110 Hz.
inline double noteFrequency (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

// Complex amplitude of a sinusoid of the given frequency over [start, start + length).
inline std::complex<double> toneAmplitude (const float* samples, int start, int length, double frequency, double sampleRate)
{
    std::complex<double> sum;
    for (int i = start; i < start + length; ++i)
        sum += (double) samples[i] * std::polar (1.0, -2.0 * 3.14159265358979323846 * frequency * i / sampleRate);
    // The factor 2 / length turns the sum into the sinusoid's peak amplitude when the window holds
    // whole periods; a sine of amplitude 0.5 gives a magnitude near 0.5.
    return sum * (2.0 / length);
}

inline float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    // The largest absolute sample value in the range.
    return buffer.getMagnitude (channel, start, length);
}

// Whether two renders hold the same bits from sample start on. The downsampler snaps its tiny
// states to zero after every host block, as JUCE's does, which moves the first few samples of a
// note by a rounding step with the block size; past them the voice must not move at all.
inline bool sameBitsFrom (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start)
{
    // Channel count and length are taken from a, so b must have at least as many channels and
    // samples.
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel, start), b.getReadPointer (channel, start),
                         sizeof (float) * (size_t) (a.getNumSamples() - start)) != 0)
            return false;
    return true;
}
} // namespace lantern::test

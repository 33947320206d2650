/*
 * Clocks a PhraseSequencer directly, without the processor. The rig owns the held-key list and
 * passes it to generateBlockEvents once per block, appending each returned event to events stamped
 * with now plus its offset. hold and release edit that list between runs; noteOns, noteOffs and
 * noteOnPitches filter the log. Tests also set the sequencer's public fields between runs.
 */
#pragma once

#include "processor/PhraseSequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace lantern::test
{
// Clocks a PhraseSequencer block by block like the processor does and records every generated
// event at its absolute sample time.
struct SequencerRig
{
    struct Recorded
    {
        bool isNoteOff;
        // Absolute samples since construction; long long keeps long runs such as 20 seconds at
        // 44.1 kHz well in range.
        long long time;
        int note;
        float velocity;
    };

    explicit SequencerRig (double sampleRate = 48000.0, float tempo = 120.0f)
    {
        sequencer.sampleRate = sampleRate;
        sequencer.tempo = tempo;
    }

    void hold (int note, float velocity = 1.0f)
    {
        // Releasing first means holding a held note again moves it to the end with the new
        // velocity instead of listing it twice.
        release (note);
        held.push_back ({ note, velocity });
    }

    void release (int note)
    {
        held.erase (std::remove_if (held.begin(), held.end(), [note] (const HeldNote& h) { return h.note == note; }),
                    held.end());
    }

    // Runs the given number of samples in blocks; returns the events of the last block.
    int run (long long samples, int blockLength = 512)
    {
        // Only the final block's count is returned; samples of 0 or less run no block and return
        // 0.
        int lastCount = 0;

        while (samples > 0)
        {
            const auto length = (int) std::min<long long> (blockLength, samples);
            SequencerEvent block[PhraseSequencer::maxEventsPerBlock] {};
            lastCount = sequencer.generateBlockEvents (length, held.data(), (int) held.size(), block);

            for (int i = 0; i < lastCount; ++i)
            {
                // An offset may equal the block length, not only fall inside it.
                EXPECT_GE (block[i].offset, 0);
                EXPECT_LE (block[i].offset, length);
                events.push_back ({ block[i].isNoteOff, now + block[i].offset, block[i].note, block[i].velocity });
            }

            // now advances only after recording, so each offset counts from this block's first
            // sample.
            now += length;
            samples -= length;
        }

        return lastCount;
    }

    std::vector<Recorded> noteOns() const
    {
        std::vector<Recorded> ons;
        std::copy_if (events.begin(), events.end(), std::back_inserter (ons), [] (const Recorded& e) { return ! e.isNoteOff; });
        return ons;
    }

    std::vector<int> noteOnPitches() const
    {
        std::vector<int> notes;
        for (const auto& e : noteOns())
            notes.push_back (e.note);
        return notes;
    }

    std::vector<Recorded> noteOffs() const
    {
        std::vector<Recorded> offs;
        std::copy_if (events.begin(), events.end(), std::back_inserter (offs), [] (const Recorded& e) { return e.isNoteOff; });
        return offs;
    }

    void setPattern (std::initializer_list<int> notes)
    {
        int index = 0;
        for (const auto note : notes)
            sequencer.setStep (index++, { note, 0, 1.0f });
        sequencer.setStepCount (index);
    }

    void clearEvents() { events.clear(); }

    PhraseSequencer sequencer;
    std::vector<HeldNote> held;
    std::vector<Recorded> events;
    long long now = 0;
};
} // namespace lantern::test

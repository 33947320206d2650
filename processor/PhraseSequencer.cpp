/*
 * Generates note-on and note-off events for one audio block at a time, either stepping through a
 * stored pattern transposed by the newest held note or arpeggiating the held notes.
 * generateBlockEvents is the entry point: it resolves the mode, lines the clock up with a
 * transport start and applies the hold and release rules. It then hands off to playPatternSteps or
 * playArpeggio, which walk samplesToNextStep through the block and write events into an EventList.
 * Step data, the playhead and the published note are relaxed atomics; the rest of the clock state
 * is plain fields of the block code. Every emitted pitch passes through snapToScale.
 */
#include "processor/PhraseSequencer.h"

#include <cmath>

// Gives the length of one step in beats for each division index; index 4 and any unlisted index
// fall through to 0.25.
double divisionToBeats (int divisionIndex) noexcept
{
    switch (divisionIndex)
    {
        case 0:  return 1.0;
        case 1:  return 2.0 / 3.0;
        case 2:  return 0.5;
        case 3:  return 1.0 / 3.0;
        case 5:  return 1.0 / 6.0;
        case 6:  return 0.125;
        default: return 0.25;
    }
}

std::uint16_t scaleMaskFor (int scaleIndex) noexcept
{
    // Indexed like the "keyScale" choice list.
    static constexpr std::uint16_t masks[] = { 4095, 2741, 1453, 2477, 1709, 1451, 2773, 1717, 1387, 661, 1193, 1257 };
    // An index outside the table falls back to the first mask.
    return scaleIndex >= 0 && scaleIndex < (int) std::size (masks) ? masks[scaleIndex] : masks[0];
}

int snapToScale (int note, int keyRoot, std::uint16_t scaleMask) noexcept
{
    // Only the low 12 bits count, with bit k standing for k semitones above keyRoot. An empty or
    // full mask leaves the note unchanged apart from the 0..127 clamp.
    const auto mask = scaleMask & 0x0fff;

    if (mask == 0 || mask == 0x0fff)
        return juce::jlimit (0, 127, note);

    if (note < 0)
        return 0;

    // The lambda wraps any value into 0..11, so pitchClass - distance may safely go negative.
    const auto allowed = [mask] (int pitchClass) { return ((mask >> (((pitchClass % 12) + 12) % 12)) & 1) != 0; };
    const auto pitchClass = (((note - keyRoot) % 12) + 12) % 12;

    if (allowed (pitchClass))
        return std::min (note, 127);

    // Searches outward and prefers the lower neighbour at each distance. For example, with only
    // classes 0 and 2 allowed, class 1 snaps down to 0.
    for (int distance = 1; distance <= 6; ++distance)
    {
        if (allowed (pitchClass - distance))
            return juce::jlimit (0, 127, note - distance);

        if (allowed (pitchClass + distance))
            return juce::jlimit (0, 127, note + distance);
    }

    return std::min (note, 127);
}

//==============================================================================
// Appends events up to the block's limit; past it events are dropped while the clock runs on.
class PhraseSequencer::EventList
{
public:
    explicit EventList (SequencerEvent* destination) noexcept : events (destination) {}

    void noteOff (int offset, int note) noexcept { add ({ true, offset, note, 0.0f }); }
    void noteOn (int offset, int note, float velocity) noexcept { add ({ false, offset, note, velocity }); }
    int size() const noexcept { return count; }

private:
    void add (const SequencerEvent& event) noexcept
    {
        // With a null destination nothing is stored and size stays 0.
        if (events != nullptr && count < maxEventsPerBlock)
            events[count++] = event;
    }

    SequencerEvent* events;
    int count = 0;
};

//==============================================================================
PhraseSequencer::PhraseSequencer() noexcept = default;

PatternStep PhraseSequencer::getStep (int index) const noexcept
{
    // An out-of-range index gives a default-constructed step.
    if (index < 0 || index >= maxSteps)
        return {};

    const auto& slot = steps[(size_t) index];
    return { slot.note.load (std::memory_order_relaxed),
             slot.flags.load (std::memory_order_relaxed),
             slot.velocity.load (std::memory_order_relaxed) };
}

void PhraseSequencer::setStep (int index, const PatternStep& step) noexcept
{
    if (index < 0 || index >= maxSteps)
        return;

    auto& slot = steps[(size_t) index];
    slot.note.store (step.note, std::memory_order_relaxed);
    slot.flags.store (step.flags, std::memory_order_relaxed);
    slot.velocity.store (step.velocity, std::memory_order_relaxed);
}

void PhraseSequencer::clearSteps() noexcept
{
    for (int i = 0; i < maxSteps; ++i)
        setStep (i, {});
}

void PhraseSequencer::resetClock() noexcept
{
    // No note-off is emitted for soundingNote here, so callers release it first, as
    // generateBlockEvents does on a mode change. lastMode and wasHostPlaying are left untouched.
    active = false;
    currentStep = -1;
    samplesToNextStep = 0.0;
    soundingNote = -1;
    gateRemaining = -1;
    arpIndex = 0;
    arpDirection = 1;
    arpOctave = 0;
    stepsLeft = 0;
    lastHeldNote = -1;
    lastHeldCount = 0;
    playheadStep.store (-1, std::memory_order_relaxed);
    publishedNote.store (-1, std::memory_order_relaxed);
}

double PhraseSequencer::stepLengthSamples (int divisionIndex) const noexcept
{
    // For example, at 48000 Hz and 120 BPM a 0.25-beat step is 0.25 × 48000 × 60 / 120 = 6000
    // samples.
    return divisionToBeats (divisionIndex) * sampleRate * 60.0 / (double) tempo;
}

void PhraseSequencer::releaseSoundingNote (EventList& out, int offset) noexcept
{
    if (soundingNote >= 0)
        out.noteOff (offset, soundingNote);

    soundingNote = -1;
}

//==============================================================================
int PhraseSequencer::generateBlockEvents (int blockLength, const HeldNote* held, int heldCount, SequencerEvent* events) noexcept
{
    if (blockLength < 1)
        return 0;

    if (held == nullptr)
        heldCount = 0;

    // heldCount is capped at maxSteps here, and playArpeggio caps it again at maxArpNotes.
    heldCount = juce::jlimit (0, maxSteps, heldCount);

    EventList out (events);
    auto mode = performMode;

    // The preview loop lifts the off mode into pattern mode.
    if (mode == 0 && previewLoop.load (std::memory_order_relaxed))
        mode = 1;

    if (mode != lastMode)
    {
        releaseSoundingNote (out, 0);
        resetClock();
        lastMode = mode;
    }

    // In the off mode the only possible event is the release. wasHostPlaying is still updated so
    // that a later transport start is detected.
    if (mode == 0)
    {
        releaseSoundingNote (out, 0);
        playheadStep.store (-1, std::memory_order_relaxed);
        publishedNote.store (-1, std::memory_order_relaxed);
        wasHostPlaying = hostPlaying;
        return out.size();
    }

    // The host started its transport: continue at the step the song position falls in, so that
    // the next step lands on the next division boundary.
    if (hostPlaying && ! wasHostPlaying && std::isfinite (songPosition) && songPosition >= 0.0)
    {
        const auto beats = divisionToBeats (mode == 2 ? arpRate : patternSyncDiv);

        if (beats > 0.0)
        {
            // For example, with songPosition 5.6, 0.5-beat steps and 8 steps: x = 11.2, k = 11,
            // currentStep = 3, and samplesToNextStep is 0.8 of a step. Step 4 therefore lands at
            // beat 6.0.
            const auto x = songPosition / beats;
            const auto k = std::floor (x);
            const auto count = std::max (getStepCount(), 1);
            currentStep = (int) std::fmod (std::fmod (k, (double) count) + count, (double) count);
            samplesToNextStep = sampleRate * 60.0 / (double) tempo * beats * (1.0 - (x - k));
            playheadStep.store (currentStep, std::memory_order_relaxed);
        }
    }

    wasHostPlaying = hostPlaying;

    // The last held entry counts as the newest; with no key held the velocity defaults to 0.85.
    const auto newestNote = heldCount > 0 ? (int) held[heldCount - 1].note : -1;
    const auto newestVelocity = heldCount > 0 ? held[heldCount - 1].velocity : 0.85f;

    if (mode == 1)
    {
        const auto wasActive = active;

        // The pattern runs while the preview loops or keys are held, and in hold mode 2 it keeps
        // running once started.
        if (previewLoop.load (std::memory_order_relaxed) || heldCount > 0 || (holdReleaseMode == 2 && active))
        {
            if (! active)
            {
                active = true;
                currentStep = -1;
                samplesToNextStep = stepLengthSamples (patternSyncDiv);
                stepsLeft = 0;
            }
        }
        else if (active)
        {
            // Hold mode 0 stops as soon as keys are released. Hold mode 1 arms stepsLeft so the
            // pattern plays out before stopping.
            if (holdReleaseMode == 0)
            {
                releaseSoundingNote (out, 0);
                active = false;
            }
            else if (holdReleaseMode == 1 && stepsLeft == 0)
            {
                stepsLeft = getStepCount();
            }
        }

        // Restarts at step 0 when a different newest note arrives and no key was lifted. Because
        // samplesToNextStep is set to 0, the first step sounds at once.
        if (seqRetrigger && wasActive && active && newestNote >= 0 && newestNote != lastHeldNote
            && heldCount >= lastHeldCount)
        {
            releaseSoundingNote (out, 0);
            currentStep = -1;
            samplesToNextStep = 0.0;
            stepsLeft = 0;
            playheadStep.store (-1, std::memory_order_relaxed);
        }

        if (active)
            playPatternSteps (out, blockLength,
                              newestNote >= 0 ? newestNote - patternRoot : 0,
                              newestVelocity);

        // Remembered for the next block's retrigger comparison.
        lastHeldCount = heldCount;
        lastHeldNote = newestNote;
    }
    else if (mode == 2)
    {
        // The arpeggio runs only while keys are held. A fresh start sounds its first note at the
        // block start, at the lowest octave.
        if (heldCount > 0)
        {
            if (! active)
            {
                active = true;
                currentStep = -1;
                samplesToNextStep = 0.0;
                arpIndex = 0;
                arpDirection = 1;
                arpOctave = 0;
            }

            playArpeggio (out, blockLength, held, heldCount);
        }
        else if (active)
        {
            releaseSoundingNote (out, 0);
            active = false;
        }

        // Ends only the note that sounds after the block's last step.
        if (gateRemaining >= 0 && soundingNote >= 0)
        {
            // The note-off is kept inside the block: a gate ending exactly at blockLength is sent
            // on the last sample.
            if (gateRemaining <= blockLength)
            {
                out.noteOff (std::min (gateRemaining, blockLength - 1), soundingNote);
                soundingNote = -1;
                gateRemaining = -1;
            }
            else
            {
                gateRemaining -= blockLength;
            }
        }
    }

    publishedNote.store (soundingNote, std::memory_order_relaxed);
    return out.size();
}

void PhraseSequencer::playPatternSteps (EventList& out, int blockLength, int transpose, float velocity) noexcept
{
    const auto stepLength = stepLengthSamples (patternSyncDiv);

    // Rejects NaN and steps shorter than one sample, which would let many steps pile onto a single
    // sample.
    if (! (stepLength >= 1.0))
        return;

    const auto count = std::max (getStepCount(), 1);
    int position = 0;
    int left = blockLength;

    while (left > 0)
    {
        // When the next step lies beyond the block, the clock only counts down and waits for a
        // later block.
        if (samplesToNextStep > (double) left)
        {
            samplesToNextStep -= left;
            return;
        }

        // Truncation leaves the fractional part in samplesToNextStep, and the next step length is
        // added to it, so step timing does not drift across blocks.
        const auto skip = (int) samplesToNextStep;
        position += skip;
        left -= skip;
        samplesToNextStep -= skip;

        const auto previous = currentStep;
        // Wraps at count; the -1 left by a reset or retrigger becomes step 0.
        currentStep = (currentStep + 1) % count;
        playheadStep.store (currentStep, std::memory_order_relaxed);

        // stepsLeft is non-zero only in hold mode 1 after release. Playback ends after that many
        // steps, or when the pattern wraps back to step 0, whichever comes first.
        if (stepsLeft > 0)
        {
            --stepsLeft;

            if (stepsLeft == 0 || (currentStep == 0 && previous != -1))
            {
                releaseSoundingNote (out, position);
                active = false;
                stepsLeft = 0;
                return;
            }
        }

        const auto step = getStep (currentStep);

        // A negative note is a rest and silences the previous note.
        if (step.note < 0)
        {
            releaseSoundingNote (out, position);
        }
        else
        {
            // Notes come from stored documents and are untrusted; clamp before adding the transposition.
            const auto note = snapToScale (juce::jlimit (-1000, 1000, (int) step.note) + juce::jlimit (-1000, 1000, transpose),
                                           keyRoot, scaleMask);
            const auto stepVelocity = std::isfinite (step.velocity) ? step.velocity : PatternStep::defaultVelocity;
            // An accent multiplies velocity by 1.5 before clamping; for example, 0.8 × 0.85 × 1.5
            // = 1.02 becomes 1.0.
            const auto noteVelocity = juce::jlimit (0.05f, 1.0f, (step.isAccented() ? 1.5f : 1.0f) * stepVelocity * velocity);

            // A tied step at the same pitch as the sounding note keeps it ringing without a new
            // note-on.
            if (! (step.isTied() && note == soundingNote))
            {
                releaseSoundingNote (out, position);
                out.noteOn (position, note, noteVelocity);
                soundingNote = note;
            }
        }

        samplesToNextStep += stepLength;
    }
}

void PhraseSequencer::playArpeggio (EventList& out, int blockLength, const HeldNote* held, int heldCount) noexcept
{
    const auto stepLength = stepLengthSamples (arpRate);

    if (! (stepLength >= 1.0) || heldCount <= 0)
        return;

    const auto n = std::min (heldCount, maxArpNotes);
    // Copies into a fixed array so no allocation happens on the block path.
    std::array<HeldNote, maxArpNotes> notes;
    std::copy (held, held + n, notes.begin());

    // Insertion sort: stable, in place, and unlike std::stable_sort it never asks for a buffer.
    if (arpMode != 3 && arpMode != 4)
    {
        for (int i = 1; i < n; ++i)
        {
            const auto key = notes[(size_t) i];
            auto j = i - 1;

            for (; j >= 0 && notes[(size_t) j].note > key.note; --j)
                notes[(size_t) j + 1] = notes[(size_t) j];

            notes[(size_t) j + 1] = key;
        }
    }

    // At least one octave is always used.
    const auto octaves = std::max (arpOctaves, 1);

    const auto advanceOctave = [this, octaves]
    {
        if (++arpOctave >= octaves)
            arpOctave = 0;
    };

    const auto advanceUp = [this, n, &advanceOctave]
    {
        if (++arpIndex >= n)
        {
            arpIndex = 0;
            advanceOctave();
        }
    };

    int position = 0;
    int left = blockLength;

    while (left > 0)
    {
        if (samplesToNextStep > (double) left)
        {
            samplesToNextStep -= left;
            return;
        }

        const auto skip = (int) samplesToNextStep;
        left -= skip;
        position += skip;
        samplesToNextStep -= skip;

        // A note sounds in the octave that was current when it was chosen; the advance past the
        // top applies from the next note on.
        int index = 0;
        auto octave = arpOctave;

        switch (arpMode)
        {
            // Modes 0 and 4 step upward and mode 1 steps downward; both move to the next octave
            // after the last note.
            case 0:
            case 4:
                index = ((arpIndex % n) + n) % n;
                advanceUp();
                break;

            case 1:
                index = n - 1 - ((arpIndex % n) + n) % n;
                advanceUp();
                break;

            // Up and down without repeating the ends. With n = 3 the indices run 0,1,2,1,0,1,2…,
            // and the octave advances at each top.
            case 2:
                index = arpIndex;
                arpIndex += arpDirection;

                if (arpIndex >= n)
                {
                    arpDirection = -1;
                    arpIndex = std::max (n - 2, 0);
                    advanceOctave();
                }
                else if (arpIndex < 0)
                {
                    arpDirection = 1;
                    arpIndex = std::min (1, n - 1);
                }
                break;

            case 3:
                // The octave changes with probability 1/n per note and then jumps to a random
                // octave.
                index = random.nextInt (n);
                if (random.nextInt (n * octaves) < octaves)
                    arpOctave = random.nextInt (octaves);
                octave = arpOctave;
                break;

            default:
                break;
        }

        const auto& chosen = notes[(size_t) juce::jlimit (0, n - 1, index)];
        // The octave is clamped to 0..16, and snapToScale keeps the result within 0..127.
        const auto note = snapToScale (chosen.note + 12 * juce::jlimit (0, 16, octave), keyRoot, scaleMask);

        releaseSoundingNote (out, position);
        out.noteOn (position, note, juce::jlimit (0.05f, 1.0f, chosen.velocity));
        soundingNote = note;

        // gateRemaining counts from the block start and is at least 1 sample, with a cap that
        // keeps it within int. Earlier notes in the block end at the next note-on, so only the
        // last note's gate is kept here.
        gateRemaining = position + std::max (1, (int) std::min (1.0e9, arpGate * stepLength));
        // Swing lengthens the step after each note that leaves arpIndex odd; for example, arpSwing
        // 0.5 makes it 1.25 steps long.
        samplesToNextStep += (arpIndex % 2 != 0) ? stepLength * (1.0 + arpSwing * 0.5) : stepLength;
    }
}

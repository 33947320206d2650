/*
 * Auditions a preset without keeping it. start saves the processor's whole state into a snapshot,
 * applies the candidate's document, then queues a panic and one note. A 30 Hz timer releases the
 * note at 900 ms and calls stop at 1700 ms. stop queues any note-off still owed, writes the
 * snapshot back and reports through onStateChanged. setEntry picks the candidate, and it stops an
 * audition only when the candidate's key changes.
 */
#include "ui/views/PresetAudition.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/views/PresetBrowserModel.h"

namespace lantern::ui::views
{
int auditionNoteForTags (const juce::StringArray& tags)
{
    const auto containsAny = [] (const juce::String& tag, std::initializer_list<const char*> words)
    {
        for (const auto* word : words)
            if (tag.containsIgnoreCase (word))
                return true;

        return false;
    };

    // Tags are tried in order, and the first tag that matches any group decides; within one tag
    // the bass words win. Tags {"dark pad", "bass"} give 48, because "dark pad" is read first,
    // while "bass lead" gives 36.
    for (const auto& tag : tags)
    {
        if (containsAny (tag, { "bass", "sub", "reese" }))
            return 36;

        if (containsAny (tag, { "lead", "pluck", "bell" }))
            return 60;

        if (containsAny (tag, { "pad", "texture" }))
            return 48;
    }

    return 48;
}

PresetPreviewController::PresetPreviewController (LanternAudioProcessor& p) : processor (p) {}

PresetPreviewController::~PresetPreviewController()
{
    // The owner is going away: nobody is left to mirror the state.
    onStateChanged = nullptr;
    stop();
}

void PresetPreviewController::setEntry (const lantern::presets::Entry* newEntry)
{
    // A change is gaining or losing an entry, or getting a different key; setting the same preset
    // again leaves the audition running.
    const auto changed = (newEntry == nullptr) != ! entry.has_value()
                      || (newEntry != nullptr && newEntry->xml != entry->xml);

    if (changed)
        stop();

    if (newEntry != nullptr)
        entry = *newEntry;
    else
        entry.reset();

    sounding = false;
    state = entryPlayable() ? State::ready : State::none;
}

void PresetPreviewController::toggle()
{
    if (state == State::none)
        return;

    if (state == State::playing)
        stop();
    else
        start();
}

void PresetPreviewController::start()
{
    if (! entryPlayable())
    {
        state = State::none;
        return;
    }

    // A restore may still be pending when the candidate was set again mid-audition: the state
    // kept then is the user's sound, the live one is the audition's, so the kept one stays.
    const auto keptEarlier = hasSnapshot();

    if (! keptEarlier)
        processor.getStateInformation (snapshot);

    const auto document = loadPresetDocument (entry->xml);

    if (document == nullptr)
    {
        state = State::error;

        // A snapshot taken earlier still holds the user's sound, so it must survive this failure
        // for stop to restore it.
        if (! keptEarlier)
            snapshot.reset();

        return;
    }

    processor.queuePanic();
    processor.applyPresetState (*document);

    note = auditionNoteForTags (entry->tags);
    processor.queueNoteOn (note, velocity);

    released = false;
    startTime = clock();
    sounding = true;
    state = State::playing;
    startTimerHz (30);
}

void PresetPreviewController::timerCallback()
{
    const auto elapsed = clock() - startTime;

    if (! released && elapsed >= releaseAfterMs)
    {
        if (note >= 0)
            processor.queueNoteOff (note);

        released = true;
    }

    if (elapsed >= restoreAfterMs)
        stop();
}

void PresetPreviewController::stop()
{
    stopTimer();

    if (sounding && note >= 0)
        processor.queueNoteOff (note);

    // An empty snapshot means nothing was applied, so the processor's state is left alone.
    if (hasSnapshot())
        processor.setStateInformation (snapshot.getData(), (int) snapshot.getSize());

    snapshot.reset();
    note = -1;
    released = false;
    sounding = false;
    state = entryPlayable() ? State::ready : State::none;

    if (onStateChanged)
        onStateChanged();
}
} // namespace lantern::ui::views

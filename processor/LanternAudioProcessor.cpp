/*
 * The plug-in's processor ties the parameter tree to the engine, the phrase sequencer and MIDI
 * learn. The constructor caches raw parameter atomics and builds per-parameter learn and
 * preset-snapshot arrays, indexed like getParameters(). On the audio thread, processBlock drains
 * UI events queued by the queue* methods, publishes macros and tempo, asks the sequencer for this
 * block's events, and then renderWithEvents renders the voice in segments split at each generated
 * event and MIDI message. MIDI learn binds controllers on the audio thread, writes their values
 * straight to the raw atomics and flags them, and the 30 Hz timer later pushes them to host and
 * tree. DirtyTracker marks the preset modified when a parameter leaves its remembered value.
 */
#include "processor/LanternAudioProcessor.h"

#include "processor/ParameterLayout.h"
#include "ui/Editor.h"

#include <cmath>
#include <limits>

namespace
{
// Order matters: position i here fills sequencerSettingValues[i], and updateSequencerSettings
// reads the settings by those same indices.
constexpr const char* sequencerSettingIds[] = {
    "keyRoot", "keyScale", "performMode", "holdReleaseMode", "seqRetrigger", "patternRoot",
    "patternSyncDiv", "arpMode", "arpRate", "arpOctaves", "arpGate", "arpSwing"
};

// The velocity floor keeps generated and preview notes audible: a 0.0 velocity becomes 0.05.
constexpr float minimumGeneratedVelocity = 0.05f;

UiEvent makeEvent (UiEvent::Kind kind, int note, float value) noexcept
{
    return { kind, (std::int32_t) note, value };
}
} // namespace

//==============================================================================
LanternAudioProcessor::LanternAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, &undoManager, "PARAMS", createParameterLayout()),
      engine (valueTreeState)
{
    // Non-ranged parameters are kept as null entries so that position i in these vectors stays the
    // processor's parameter index, the index DirtyTracker receives.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        learnableParameters.push_back (ranged);
        learnableRawValues.push_back (ranged != nullptr ? valueTreeState.getRawParameterValue (ranged->getParameterID())
                                                        : nullptr);
    }

    lfoSyncBpmValue = valueTreeState.getRawParameterValue ("lfoSyncBpm");
    legatoValue = valueTreeState.getRawParameterValue ("legato");
    performModeValue = valueTreeState.getRawParameterValue ("performMode");

    // Either pointer may be null; publishMacroValues then falls back to the raw value or skips the
    // macro.
    for (int n = 1; n <= 4; ++n)
    {
        const auto id = "macro" + juce::String (n) + "Value";
        macroValueParameters[(size_t) n - 1] = valueTreeState.getParameter (id);
        macroValueRaw[(size_t) n - 1] = valueTreeState.getRawParameterValue (id);
    }

    for (auto& changed : macroChanged)
        changed.store (false);

    engine.bindFxParameters (valueTreeState);

    for (size_t i = 0; i < sequencerSettingValues.size(); ++i)
        sequencerSettingValues[i] = valueTreeState.getRawParameterValue (sequencerSettingIds[i]);

    // -1 marks a controller bound to nothing.
    for (auto& entry : midiLearnMap)
        entry.store (-1, std::memory_order_relaxed);

    learnableCount = (int) learnableParameters.size();
    learnedValues = std::make_unique<std::atomic<float>[]> ((size_t) learnableCount);
    learnPending = std::make_unique<std::atomic<bool>[]> ((size_t) learnableCount);
    presetValues = std::make_unique<std::atomic<float>[]> ((size_t) learnableCount);

    // presetValues is not cleared here; rememberPresetValues fills every slot whose parameter
    // exists, and isPresetValue never reads the others.
    for (int i = 0; i < learnableCount; ++i)
    {
        learnedValues[(size_t) i].store (0.0f);
        learnPending[(size_t) i].store (false);
    }

    // The snapshot is taken before the dirty tracker is attached, so the defaults count as the
    // preset's values.
    rememberPresetValues();
    valueTreeState.state.addListener (&treeSettler);

    for (auto* parameter : learnableParameters)
        if (parameter != nullptr)
            parameter->addListener (&dirtyTracker);

    {
        const juce::ScopedLock lock (macroLock);
        macros = makeDefaultMacros();
    }

    for (auto& value : macroValues)
        value.store (0.0f, std::memory_order_relaxed);

    loadInitPreset();
    startTimerHz (30);
}

LanternAudioProcessor::~LanternAudioProcessor()
{
    // The timer stops first so that publishLearnedValues cannot run while the listeners are being
    // detached.
    stopTimer();
    valueTreeState.state.removeListener (&treeSettler);

    for (auto* parameter : learnableParameters)
        if (parameter != nullptr)
            parameter->removeListener (&dirtyTracker);
}

void LanternAudioProcessor::DirtyTracker::parameterValueChanged (int parameterIndex, float newValue)
{
    // Changes made during a state load never mark the preset dirty, nor do moves that land back
    // within host rounding of the snapshot. This only ever sets the flag, and nothing here clears
    // it.
    if (! processor.stateLoadGuard.load (std::memory_order_relaxed) && ! processor.isPresetValue (parameterIndex, newValue))
        processor.presetDirty.store (true, std::memory_order_relaxed);
}

void LanternAudioProcessor::rememberPresetValues() noexcept
{
    for (int i = 0; i < learnableCount; ++i)
        if (auto* parameter = learnableParameters[(size_t) i])
            presetValues[(size_t) i].store (parameter->getValue(), std::memory_order_relaxed);
}

bool LanternAudioProcessor::isPresetValue (int parameterIndex, float normalised) const noexcept
{
    // An out-of-range or non-ranged index counts as differing, so it marks the preset dirty.
    if (parameterIndex < 0 || parameterIndex >= learnableCount || learnableParameters[(size_t) parameterIndex] == nullptr)
        return false;

    return isWithinHostRounding (*learnableParameters[(size_t) parameterIndex], normalised,
                                 presetValues[(size_t) parameterIndex].load (std::memory_order_relaxed));
}

//==============================================================================
bool LanternAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Only the main output is judged; mono and stereo pass, and every other layout is refused.
    const auto main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* LanternAudioProcessor::createEditor()
{
    return new lantern::ui::Editor (*this);
}

//==============================================================================
void LanternAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Latency is read after prepare, as it may depend on the sample rate and block size just
    // given.
    engine.prepare (sampleRate, maximumBlockSize);
    engine.reset();
    setLatencySamples (engine.getLatencySamples());

    heldNoteCount = 0;
    for (auto& word : heldNoteMask)
        word.store (0, std::memory_order_relaxed);
    currentNote.store (-1, std::memory_order_relaxed);

    // The floor of 1 keeps the sequencer's sample rate positive even when a host passes 0.
    sequencer.sampleRate = std::max (sampleRate, 1.0);
    sequencer.resetClock();
}

void LanternAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto startTicks = juce::Time::getHighResolutionTicks();

    // The voice renders into this buffer from silence, so any input the host left is removed
    // first.
    if (! buffer.hasBeenCleared())
        buffer.clear();

    // The flag from setHold is consumed before the queue drains, so a reset goes through even when
    // the queue had no room for its panic event.
    if (resetRequested.exchange (false))
        panicReset();

    uiEvents.drain ([this] (const UiEvent& event) { handleUiEvent (event); });

    publishMacroValues();
    engine.setMacroValues ({ getMacroValue (0), getMacroValue (1), getMacroValue (2), getMacroValue (3) });

    // Without a host tempo, the tempo parameter, clamped to 40–240 BPM, drives the engine; without
    // that parameter, 120 BPM.
    auto tempo = lfoSyncBpmValue != nullptr ? juce::jlimit (40.0f, 240.0f, lfoSyncBpmValue->load()) : 120.0f;
    auto songPosition = -1.0;
    auto hostPlaying = false;
    auto hostBpmSeen = 0.0;

    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto position = hostPlayHead->getPosition())
        {
            // A tempo that is not finite and positive is no tempo at all.
            if (const auto hostBpm = position->getBpm(); hostBpm && std::isfinite (*hostBpm) && *hostBpm > 0.0)
            {
                tempo = (float) *hostBpm;
                hostBpmSeen = *hostBpm;
            }

            if (const auto ppq = position->getPpqPosition())
                songPosition = *ppq;

            hostPlaying = position->getIsPlaying();
        }
    }

    // 0 is published when the host gave no usable tempo this block.
    hostTempo.store (hostBpmSeen, std::memory_order_relaxed);
    engine.setBpm (tempo);
    // A valid host tempo is passed on unclamped, but the sequencer never gets less than 20 BPM.
    sequencer.tempo = std::max (tempo, 20.0f);
    sequencer.songPosition = songPosition;
    sequencer.hostPlaying = hostPlaying;
    updateSequencerSettings();

    std::array<SequencerEvent, PhraseSequencer::maxEventsPerBlock> events {};
    const auto blockLength = buffer.getNumSamples();
    // The clamp keeps the count inside the events array whatever generateBlockEvents returns.
    const auto eventCount = juce::jlimit (0, PhraseSequencer::maxEventsPerBlock,
                                          sequencer.generateBlockEvents (blockLength, heldNotes.data(),
                                                                         heldNoteCount, events.data()));

    renderWithEvents (blockLength, events.data(), eventCount, midi, buffer);

    const auto sampleRate = getSampleRate();
    // Master effects run once over the whole rendered block, after every voice segment.
    engine.processMasterFx (buffer, sampleRate);

    if (sampleRate > 0.0 && blockLength > 0)
    {
        const auto elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
        const auto blockSeconds = blockLength / sampleRate;
        // For example, 512 samples at 48 kHz last 10.67 ms; if processing took 2 ms, the load is
        // 18.75%, alpha is 0.0107, and a previous 10% becomes about 10.09%.
        const auto load = (float) (elapsed / blockSeconds * 100.0);
        // Since alpha equals the block's length in seconds, the average settles over roughly one
        // second for blocks from 5 to 500 ms; shorter blocks keep alpha at 0.005 and settle
        // faster.
        const auto alpha = (float) juce::jlimit (0.005, 0.5, blockSeconds);
        const auto previous = cpuLoadPercent.load (std::memory_order_relaxed);
        cpuLoadPercent.store (previous + (load - previous) * alpha, std::memory_order_relaxed);
    }
}

void LanternAudioProcessor::publishMacroValues() noexcept
{
    // A flag set by a state load forces the value through even when it moved by less than the
    // threshold, so that the engine sees the loaded values in the first block.
    for (size_t i = 0; i < macroValues.size(); ++i)
    {
        float source = 0.0f;

        // The parameter's normalised value comes first, and the raw atomic serves only when no
        // parameter object was found.
        if (macroValueParameters[i] != nullptr)
            source = macroValueParameters[i]->getValue();
        else if (macroValueRaw[i] != nullptr)
            source = macroValueRaw[i]->load (std::memory_order_relaxed);
        else
            continue;

        const auto value = juce::jlimit (0.0f, 1.0f, source);
        const auto forced = macroChanged[i].exchange (false);

        // The negated comparison also writes when the difference is NaN, so a NaN left in
        // macroValues is replaced.
        if (forced || ! (std::abs (value - macroValues[i].load (std::memory_order_relaxed)) <= 1.0e-6f))
            macroValues[i].store (value, std::memory_order_relaxed);
    }
}

void LanternAudioProcessor::renderWithEvents (int blockLength, const SequencerEvent* events, int eventCount,
                                              const juce::MidiBuffer& midi, juce::AudioBuffer<float>& buffer)
{
    int renderPosition = 0;
    int eventIndex = 0;

    // Renders the voice from the last split point up to position; a position at or before it
    // renders nothing.
    const auto renderTo = [&] (int position)
    {
        if (position > renderPosition)
        {
            engine.renderVoice (buffer, renderPosition, position - renderPosition);
            renderPosition = position;
        }
    };

    // Generated events at a sample go before a MIDI message at the same sample.
    const auto applyEventsUpTo = [&] (int position)
    {
        // Events are taken in array order: the loop stops at the first whose clamped offset lies
        // past position, so any after it wait even if their own offsets are earlier.
        while (eventIndex < eventCount && juce::jlimit (0, blockLength, (int) events[eventIndex].offset) <= position)
        {
            renderTo (juce::jlimit (0, blockLength, (int) events[eventIndex].offset));
            applySequencerEvent (events[eventIndex]);
            ++eventIndex;
        }
    };

    // With a sequencer event at 100 and MIDI at 100 and 300 in a 512-sample block, the voice
    // renders 0–100, the event applies, the MIDI at 100 applies, then rendering runs 100–300 and
    // 300–512.
    for (const auto metadata : midi)
    {
        const auto position = juce::jlimit (0, blockLength, metadata.samplePosition);
        applyEventsUpTo (position);
        renderTo (position);
        handleMidiMessage (metadata.getMessage());
    }

    // Events past the last MIDI message, and the tail of the block, are rendered here.
    applyEventsUpTo (blockLength);
    renderTo (blockLength);
}

void LanternAudioProcessor::applySequencerEvent (const SequencerEvent& event)
{
    // A generated note-off releases every voice, not just the note it follows.
    if (event.isNoteOff)
        engine.releaseAll();
    else
        engine.noteOn (juce::jlimit (0, 127, (int) event.note),
                       juce::jlimit (minimumGeneratedVelocity, 1.0f, event.velocity), false);
}

void LanternAudioProcessor::updateSequencerSettings() noexcept
{
    // Integers truncate toward zero; a value that is not finite counts as unbound.
    const auto read = [this] (size_t index, float fallback) noexcept
    {
        const auto* raw = sequencerSettingValues[index];
        const auto value = raw != nullptr ? raw->load (std::memory_order_relaxed) : fallback;
        return std::isfinite (value) ? value : fallback;
    };

    const auto readInt = [&read] (size_t index, int fallback) noexcept
    {
        // Clamping before the cast keeps the conversion in int range; 3.9 becomes 3 and -0.5
        // becomes 0.
        return (int) juce::jlimit (-1.0e6f, 1.0e6f, read (index, (float) fallback));
    };

    auto& s = sequencer;
    // The double modulo maps negatives into 0–11, for example -1 to 11 and 14 to 2.
    s.keyRoot = ((readInt (0, 0) % 12) + 12) % 12;
    s.scaleMask = scaleMaskFor (readInt (1, 0));
    s.performMode = readInt (2, 0);
    s.holdReleaseMode = readInt (3, 0);
    // Booleans stored as floats count as on above 0.5.
    s.seqRetrigger = read (4, 0.0f) > 0.5f;
    s.patternRoot = juce::jlimit (0, 127, readInt (5, 60));
    s.patternSyncDiv = juce::jlimit (0, 6, readInt (6, 4));
    s.arpMode = readInt (7, 0);
    s.arpRate = juce::jlimit (0, 6, readInt (8, 4));
    s.arpOctaves = juce::jlimit (1, 4, readInt (9, 1));
    s.arpGate = juce::jlimit (0.05f, 1.0f, read (10, 0.5f));
    s.arpSwing = juce::jlimit (0.0f, 0.75f, read (11, 0.0f));
}

//==============================================================================
void LanternAudioProcessor::queueNoteOn (int note, float velocity)
{
    // Values are clamped before queueing, and the audio thread applies them when processBlock next
    // drains the queue.
    uiEvents.push (makeEvent (UiEvent::Kind::noteOn, juce::jlimit (0, 127, note), juce::jlimit (0.0f, 1.0f, velocity)));
}

void LanternAudioProcessor::queueNoteOff (int note)
{
    uiEvents.push (makeEvent (UiEvent::Kind::noteOff, juce::jlimit (0, 127, note), 0.0f));
}

void LanternAudioProcessor::queuePreviewNoteOn (int note, float velocity)
{
    uiEvents.push (makeEvent (UiEvent::Kind::previewNoteOn, juce::jlimit (0, 127, note),
                              juce::jlimit (minimumGeneratedVelocity, 1.0f, velocity)));
}

void LanternAudioProcessor::queuePreviewRelease (int note)
{
    uiEvents.push (makeEvent (UiEvent::Kind::previewRelease, juce::jlimit (0, 127, note), 0.0f));
}

void LanternAudioProcessor::queuePitchBend (float bend)
{
    uiEvents.push (makeEvent (UiEvent::Kind::pitchBend, 0, juce::jlimit (-1.0f, 1.0f, bend)));
}

void LanternAudioProcessor::queueModWheel (float amount)
{
    uiEvents.push (makeEvent (UiEvent::Kind::modWheel, 0, juce::jlimit (0.0f, 1.0f, amount)));
}

void LanternAudioProcessor::queuePressure (float amount)
{
    uiEvents.push (makeEvent (UiEvent::Kind::pressure, 0, juce::jlimit (0.0f, 1.0f, amount)));
}

void LanternAudioProcessor::queuePanic()
{
    uiEvents.push (makeEvent (UiEvent::Kind::panic, 0, 0.0f));
}

void LanternAudioProcessor::setHold (bool on)
{
    // Releasing hold must silence the held notes even when the ring is full, so it does not rely on
    // a free slot: the reset request is consumed at the start of the next block.
    if (holdActive.exchange (on) && ! on)
    {
        queuePanic();
        resetRequested.store (true);
    }
}

bool LanternAudioProcessor::isNoteHeld (int note) const noexcept
{
    if (note < 0 || note > 127)
        return false;

    // Two 64-bit words cover notes 0–127; note 70 is bit 6 of word 1.
    return (heldNoteMask[(size_t) note / 64].load (std::memory_order_relaxed) >> (note % 64)) & 1u;
}

//==============================================================================
void LanternAudioProcessor::handleUiEvent (const UiEvent& event)
{
    switch (event.kind)
    {
        case UiEvent::Kind::noteOn:         heldNoteOn (event.note, event.value); break;
        case UiEvent::Kind::noteOff:        heldNoteOff (event.note); break;
        case UiEvent::Kind::previewNoteOn:  engine.noteOn (event.note, juce::jlimit (minimumGeneratedVelocity, 1.0f, event.value), false); break;
        case UiEvent::Kind::previewRelease: engine.releaseAll(); break;
        case UiEvent::Kind::pitchBend:
            // Maps -1..1 onto the 14-bit wheel range: -1 gives 1, 0 gives 8192 and 1 gives 16383.
            engine.setPitchBend (juce::jlimit (0, 16383, (int) std::nearbyint (juce::jlimit (-1.0f, 1.0f, event.value) * 8191.0f + 8192.0f)));
            break;
        case UiEvent::Kind::modWheel:       engine.setModWheel (event.value); break;
        case UiEvent::Kind::pressure:       engine.setAftertouch (event.value); break;
        case UiEvent::Kind::panic:          panicReset(); break;
    }
}

void LanternAudioProcessor::handleMidiMessage (const juce::MidiMessage& message)
{
    // isNoteOn() leaves out velocity-0 note-ons, and isNoteOff(true) takes them as note-offs.
    if (message.isNoteOn())
        heldNoteOn (message.getNoteNumber(), message.getFloatVelocity());
    else if (message.isNoteOff (true))
        heldNoteOff (message.getNoteNumber());
    else if (message.isAllNotesOff() || message.isAllSoundOff())
        panicReset();
    else if (message.isPitchWheel())
        engine.setPitchBend (message.getPitchWheelValue());
    else if (message.isController())
    {
        // Controller values 0–127 become 0–1: 127 gives 1.0 and 64 gives about 0.504.
        handleController (message.getControllerNumber(), (float) message.getControllerValue() * (1.0f / 127.0f));
    }
    else if (message.isChannelPressure())
        engine.setAftertouch ((float) message.getChannelPressureValue() / 127.0f);
}

void LanternAudioProcessor::heldNoteOn (int note, float velocity)
{
    if (note < 0 || note > 127)
        return;

    // The count is taken before the duplicate is removed, so pressing a note that is already the
    // only held one still counts as legato.
    const auto countBefore = heldNoteCount;
    removeHeldNote (note);

    // A full stack drops a new note entirely, but re-pressing a held note always fits, since its
    // removal frees a slot.
    if (heldNoteCount >= maxHeldNotes)
        return;

    heldNotes[(size_t) heldNoteCount++] = { note, velocity };
    currentNote.store (note, std::memory_order_relaxed);
    heldNoteMask[(size_t) note / 64].fetch_or (std::uint64_t { 1 } << (note % 64), std::memory_order_relaxed);

    // While the sequencer runs, the note only joins the held list the sequencer reads and does not
    // play directly.
    if (isSequencerEngaged())
        return;

    const auto legato = legatoValue != nullptr && legatoValue->load() > 0.5f && countBefore > 0;
    engine.noteOn (note, velocity, legato);
}

void LanternAudioProcessor::heldNoteOff (int note)
{
    // While hold is on, note-offs are ignored, so the notes stay in the held list and mask.
    if (note < 0 || note > 127 || holdActive.load())
        return;

    removeHeldNote (note);
    heldNoteMask[(size_t) note / 64].fetch_and (~(std::uint64_t { 1 } << (note % 64)), std::memory_order_relaxed);

    if (heldNoteCount > 0)
    {
        const auto& newest = heldNotes[(size_t) heldNoteCount - 1];
        currentNote.store (newest.note, std::memory_order_relaxed);

        // Last-note priority: the newest remaining note plays legato, unless the engine is already
        // on it.
        if (! isSequencerEngaged() && newest.note != engine.getCurrentNote())
            engine.noteOn (newest.note, newest.velocity, true);
    }
    else
    {
        currentNote.store (-1, std::memory_order_relaxed);

        if (! isSequencerEngaged())
            engine.releaseAll();
    }
}

void LanternAudioProcessor::removeHeldNote (int note)
{
    // remove_if keeps press order, so the last element stays the newest note.
    const auto end = std::remove_if (heldNotes.begin(), heldNotes.begin() + heldNoteCount,
                                     [note] (const HeldNote& held) { return held.note == note; });
    const auto remaining = (int) std::distance (heldNotes.begin(), end);
    // Clearing the tail leaves no stale notes past heldNoteCount.
    std::fill (end, heldNotes.begin() + heldNoteCount, HeldNote {});
    heldNoteCount = remaining;
}

bool LanternAudioProcessor::isSequencerEngaged() const noexcept
{
    return (performModeValue != nullptr && (int) performModeValue->load() != 0)
        || sequencer.previewLoop.load (std::memory_order_relaxed);
}

void LanternAudioProcessor::panicReset()
{
    // The held list and mask are cleared and hold is turned off before the sequencer and engine
    // reset, so no note survives the panic.
    heldNoteCount = 0;
    for (auto& word : heldNoteMask)
        word.store (0, std::memory_order_relaxed);
    holdActive.store (false);
    currentNote.store (-1, std::memory_order_relaxed);

    sequencer.previewLoop.store (false, std::memory_order_relaxed);
    sequencer.resetClock();

    engine.reset();
}

int LanternAudioProcessor::readScope (float* destination, int maximumSampleCount)
{
    return engine.getScope().read (destination, maximumSampleCount);
}

//==============================================================================
// MIDI learn.
void LanternAudioProcessor::handleController (int controller, float value)
{
    // Controllers outside the map can neither be learned nor drive parameters, though controller 1
    // still reaches the mod wheel below.
    if (controller >= 0 && controller < (int) midiLearnMap.size())
    {
        auto& slot = midiLearnMap[(size_t) controller];
        const auto armed = armedLearnIndex.load (std::memory_order_relaxed);

        if (armed >= 0 && armed < (int) learnableParameters.size())
        {
            // Binding overwrites the controller's slot, so a controller drives one parameter, but
            // nothing here clears other slots, so one parameter can answer several controllers.
            slot.store (armed, std::memory_order_relaxed);
            // Disarm only what was bound: a parameter armed meanwhile on the message thread stays
            // armed for the next controller.
            auto expected = armed;
            armedLearnIndex.compare_exchange_strong (expected, -1, std::memory_order_relaxed);
        }

        const auto index = slot.load (std::memory_order_relaxed);

        if (index >= 0 && index < (int) learnableParameters.size())
        {
            auto* parameter = learnableParameters[(size_t) index];
            auto* raw = learnableRawValues[(size_t) index];

            if (parameter != nullptr && raw != nullptr)
            {
                // A legal plain value: inside the range and on its steps.
                const auto plain = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value));
                // Written straight to the raw atomic on the audio thread; host and tree learn of
                // it later, in publishLearnedValues.
                raw->store (plain);

                if (learnedValues != nullptr && index < learnableCount)
                {
                    learnedValues[(size_t) index].store (parameter->convertTo0to1 (plain), std::memory_order_relaxed);
                    // The release store pairs with the timer's acquire exchange, so the value
                    // written just before is visible once the flag is seen.
                    learnPending[(size_t) index].store (true, std::memory_order_release);
                }
            }
        }
    }

    // Controller 1 moves the mod wheel even when it is also learned to a parameter.
    if (controller == 1)
        engine.setModWheel (value);
}

void LanternAudioProcessor::timerCallback()
{
    publishLearnedValues();
}

void LanternAudioProcessor::publishLearnedValues()
{
    if (learnedValues == nullptr || learnPending == nullptr)
        return;

    for (int i = 0; i < learnableCount; ++i)
    {
        // exchange clears the flag as it reads it, so each learned move is published at most once;
        // later moves before the next tick overwrite learnedValues and publish only the newest.
        if (! learnPending[(size_t) i].exchange (false, std::memory_order_acquire))
            continue;

        auto* parameter = learnableParameters[(size_t) i];

        if (parameter == nullptr)
            continue;

        const auto normalised = juce::jlimit (0.0f, 1.0f, learnedValues[(size_t) i].load (std::memory_order_relaxed));
        parameter->setValueNotifyingHost (normalised);

        // The audio thread already wrote the raw value, so the tree adapter sees no change and
        // would neither write the tree nor call the dirty tracker: do both here, or the learned
        // value would be missing from the saved state.
        {
            const juce::ScopedLock lock (parameterTreeLock);
            auto child = valueTreeState.state.getChildWithProperty ("id", parameter->getParameterID());

            if (child.isValid())
                child.setProperty ("value", parameter->convertFrom0to1 (normalised), nullptr);
        }

        presetDirty.store (true, std::memory_order_relaxed);
    }
}

int LanternAudioProcessor::findLearnableParameter (const juce::String& parameterId) const
{
    // A linear search in parameter order; -1 when no ranged parameter has the ID.
    for (size_t i = 0; i < learnableParameters.size(); ++i)
        if (learnableParameters[i] != nullptr && learnableParameters[i]->getParameterID() == parameterId)
            return (int) i;

    return -1;
}

int LanternAudioProcessor::armMidiLearn (const juce::String& parameterId)
{
    const auto index = findLearnableParameter (parameterId);
    // An unknown ID stores -1, which also cancels any pending learn.
    armedLearnIndex.store (index, std::memory_order_relaxed);
    return index;
}

void LanternAudioProcessor::cancelMidiLearn() noexcept
{
    armedLearnIndex.store (-1, std::memory_order_relaxed);
}

bool LanternAudioProcessor::isMidiLearnArmedFor (const juce::String& parameterId) const
{
    const auto index = findLearnableParameter (parameterId);
    return index >= 0 && index == armedLearnIndex.load (std::memory_order_relaxed);
}

//==============================================================================
// Pattern.
int LanternAudioProcessor::getStepNote (int step) const noexcept
{
    // An out-of-range step gives note -1, flags 0 or the default velocity, as its getter chooses.
    return step >= 0 && step < PhraseSequencer::maxSteps ? (int) sequencer.getStep (step).note : -1;
}

int LanternAudioProcessor::getStepFlags (int step) const noexcept
{
    return step >= 0 && step < PhraseSequencer::maxSteps ? (int) sequencer.getStep (step).flags : 0;
}

float LanternAudioProcessor::getStepVelocity (int step) const noexcept
{
    return step >= 0 && step < PhraseSequencer::maxSteps ? sequencer.getStep (step).velocity : PatternStep::defaultVelocity;
}

void LanternAudioProcessor::setStep (int step, int note, bool tie, bool accent, float velocity)
{
    if (step < 0 || step >= PhraseSequencer::maxSteps)
        return;

    // Non-finite velocities fall back to the default; finite ones are clamped to 0–1, and both
    // flags may be set together.
    sequencer.setStep (step, { note, (accent ? PatternStep::accentFlag : 0) | (tie ? PatternStep::tieFlag : 0),
                               std::isfinite (velocity) ? juce::jlimit (0.0f, 1.0f, velocity) : PatternStep::defaultVelocity });
    presetDirty.store (true, std::memory_order_relaxed);
}

int LanternAudioProcessor::getStepCount() const noexcept { return sequencer.getStepCount(); }

void LanternAudioProcessor::setStepCount (int count)
{
    // The count is passed on unchecked; the sequencer gets any range it keeps.
    sequencer.setStepCount (count);
    presetDirty.store (true, std::memory_order_relaxed);
}

void LanternAudioProcessor::clearPattern()
{
    sequencer.clearSteps();
    presetDirty.store (true, std::memory_order_relaxed);
}

void LanternAudioProcessor::setPreviewLoop (bool on) noexcept { sequencer.previewLoop.store (on, std::memory_order_relaxed); }
bool LanternAudioProcessor::isPreviewLoopOn() const noexcept { return sequencer.previewLoop.load (std::memory_order_relaxed); }
int LanternAudioProcessor::getPlayheadStep() const noexcept { return sequencer.playheadStep.load (std::memory_order_relaxed); }
int LanternAudioProcessor::getSequencerNote() const noexcept { return sequencer.publishedNote.load (std::memory_order_relaxed); }

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LanternAudioProcessor();
}

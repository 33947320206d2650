#pragma once

#include "dsp/SynthEngine.h"
#include "processor/PhraseSequencer.h"
#include "processor/UiEventRing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

class LanternAudioProcessor : public juce::AudioProcessor,
                              private juce::Timer
{
public:
    LanternAudioProcessor();
    ~LanternAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Lantern"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 8.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Editor gestures, queued for the audio thread (message thread).
    void queueNoteOn (int note, float velocity);
    void queueNoteOff (int note);
    void queuePreviewNoteOn (int note, float velocity);
    void queuePreviewRelease (int note);
    void queuePitchBend (float bend);
    void queueModWheel (float amount);
    void queuePressure (float amount);
    void queuePanic();
    void setHold (bool on);
    bool isNoteHeld (int note) const noexcept;

    // Audio thread.
    void handleMidiMessage (const juce::MidiMessage& message);
    void heldNoteOn (int note, float velocity);
    void heldNoteOff (int note);
    void removeHeldNote (int note);
    bool isSequencerEngaged() const noexcept;
    void panicReset();

    int readScope (float* destination, int maximumSampleCount);

    // Published macro value 0..1 (0 for an index outside 0..3); read by the engine's matrix.
    float getMacroValue (int index) const noexcept;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    lantern::dsp::SynthEngine& getEngine() noexcept { return engine; }

    //==============================================================================
    // Read by the editor without a lock; written on the thread noted.
    std::atomic<float> cpuLoadPercent { 0.0f };    // audio thread
    std::atomic<int> currentNote { -1 };           // audio thread
    std::atomic<bool> holdActive { false };
    std::atomic<bool> presetDirty { false };       // message and host threads
    std::atomic<int> activeView { 0 };
    std::atomic<int> canvasDisclosure { 0 };

private:
    void timerCallback() override;

    void handleUiEvent (const UiEvent& event);
    void renderWithEvents (int blockLength, const SequencerEvent* events, int eventCount,
                           const juce::MidiBuffer& midi, juce::AudioBuffer<float>& buffer);
    void applySequencerEvent (const SequencerEvent& event);
    void updateSequencerSettings() noexcept;

    struct DirtyTracker final : juce::AudioProcessorValueTreeState::Listener
    {
        explicit DirtyTracker (LanternAudioProcessor& p) : processor (p) {}
        void parameterChanged (const juce::String&, float) override;
        LanternAudioProcessor& processor;
    };

    static constexpr int maxHeldNotes = 128;

    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState valueTreeState;
    juce::ChangeBroadcaster macroBroadcaster;
    juce::ChangeBroadcaster patternBroadcaster;
    lantern::dsp::SynthEngine engine;
    PhraseSequencer sequencer;
    std::array<std::atomic<float>*, 12> sequencerSettingValues {};

    std::array<HeldNote, maxHeldNotes> heldNotes {};
    int heldNoteCount = 0;
    std::array<std::atomic<std::uint64_t>, 2> heldNoteMask {};

    std::vector<juce::RangedAudioParameter*> learnableParameters;
    std::vector<std::atomic<float>*> learnableRawValues;
    std::atomic<float>* lfoSyncBpmValue = nullptr;
    std::atomic<float>* legatoValue = nullptr;
    std::atomic<float>* performModeValue = nullptr;
    std::array<std::atomic<float>*, 4> macroValueRaw {};
    std::array<juce::RangedAudioParameter*, 4> macroValueParameters {};

    int currentProgramIndex = 0;

    std::array<std::atomic<float>, 4> macroValues {};

    UiEventRing uiEvents;

    juce::CriticalSection presetLock;
    juce::String presetName, presetSource;

    bool stateLoadGuard = false;
    std::atomic<bool> resetRequested { false };
    DirtyTracker dirtyTracker { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanternAudioProcessor)
};

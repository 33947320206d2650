#pragma once

#include "dsp/SynthEngine.h"
#include "processor/Catalogue.h"
#include "processor/MacroInfo.h"
#include "processor/PhraseSequencer.h"
#include "processor/StateChunkLoader.h"
#include "processor/UiEventRing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

class LanternAudioProcessor : public juce::AudioProcessor,
                              public lantern::StateChunkLoader,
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
    bool loadStateChunk (const void* data, int sizeInBytes) override;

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

    //==============================================================================
    // Pattern (message thread). Step indices outside 0..127 are ignored or give neutral values.
    int getStepNote (int step) const noexcept;
    int getStepFlags (int step) const noexcept;
    float getStepVelocity (int step) const noexcept;
    void setStep (int step, int note, bool tie, bool accent, float velocity);
    int getStepCount() const noexcept;
    void setStepCount (int count);
    void clearPattern();
    void setPreviewLoop (bool on) noexcept;
    bool isPreviewLoopOn() const noexcept;
    int getPlayheadStep() const noexcept;
    int getSequencerNote() const noexcept;

    //==============================================================================
    // Macros. Macro numbers are 0-based; indices outside 0..3 are ignored or give neutral values.
    juce::String getMacroName (int macro) const;
    juce::String getMacroDestination (int macro) const;
    void setMacroName (int macro, const juce::String& name);
    // Published macro value 0..1; read by the engine's matrix on the audio thread.
    float getMacroValue (int macro) const noexcept;
    // mode 0 begins a host gesture, 2 ends it, anything else only sets the value.
    void setMacroValue (int macro, float value, int mode);
    std::array<MacroTargetInfo, 8> getMacroTargets (int macro) const;
    bool macroHasTargets (int macro) const;
    void randomiseMacro (int macro, float amount);
    void randomiseMacros (float amount);
    void resetMacroValues();

    //==============================================================================
    // MIDI learn (message thread).
    int findLearnableParameter (const juce::String& parameterId) const;
    int armMidiLearn (const juce::String& parameterId);
    void cancelMidiLearn() noexcept;
    bool isMidiLearnArmedFor (const juce::String& parameterId) const;
    // Tells the host about values learned controllers wrote on the audio thread; the 30 Hz timer
    // calls it.
    void publishLearnedValues();

    //==============================================================================
    // Presets and state.
    std::unique_ptr<juce::XmlElement> buildPresetState();
    void applyPresetState (const juce::XmlElement& document);
    void sanitiseState (juce::ValueTree& tree) const;
    juce::String getPresetName() const;
    juce::String getPresetSource() const;
    void setPresetName (const juce::String& name);
    void setPresetIdentity (const juce::String& name, const juce::String& source);
    void loadInitPreset();
    std::vector<lantern::presets::Entry> buildFactoryPresetList() const;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    lantern::dsp::SynthEngine& getEngine() noexcept { return engine; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    juce::ChangeBroadcaster& getMacroBroadcaster() noexcept { return macroBroadcaster; }
    juce::ChangeBroadcaster& getPatternBroadcaster() noexcept { return patternBroadcaster; }

    // Puts a stored parameter tree back as it is (an A/B snapshot), as an edit: it marks the preset
    // dirty, and every value it moves is recorded in the undo history's running step, so one undo
    // gives the sound before it back and the history before it stays. Message thread.
    void recallParameterState (const juce::ValueTree& tree);
    // True while the calling thread puts a whole state in place (host state, preset, snapshot).
    // Editor listeners that answer single edits with writes of their own (the oscillator edit link,
    // the detune unit) leave such values as stored. Any thread; another thread's load is no answer.
    bool isReplacingState() const noexcept { return replacingThread.load (std::memory_order_relaxed) == std::this_thread::get_id(); }

    //==============================================================================
    // Read by the editor without a lock; written on the thread noted.
    std::atomic<float> cpuLoadPercent { 0.0f };    // audio thread
    // The host's tempo in the last block, 0 when it gave none (audio thread). The editor reads this
    // rather than the play head, which the host only keeps valid inside a process call.
    std::atomic<double> hostTempo { 0.0 };
    std::atomic<int> currentNote { -1 };           // audio thread
    std::atomic<bool> holdActive { false };
    std::atomic<bool> presetDirty { false };       // message and host threads
    std::atomic<int> activeView { 0 };             // the editor's page, 0..4
    std::atomic<int> canvasDisclosure { 0 };

private:
    void timerCallback() override;

    void handleController (int controller, float value);

    void writeMacros (juce::ValueTree& tree) const;
    void writePattern (juce::ValueTree& tree) const;
    void readMacros (const juce::ValueTree& tree);
    void readPattern (const juce::ValueTree& tree);
    void replaceParameterState (juce::ValueTree tree);
    // Swaps the whole tree in, outside the undo history: for loads, which start a history anew.
    void putParameterState (juce::ValueTree tree);
    // The parameter tree as a document: current values, what the loaded document held that this
    // version does not know, macros, pattern and version.
    juce::ValueTree copyDocument();
    // Takes the current normalised values as the preset's own, for telling edits from host echoes.
    void rememberPresetValues() noexcept;
    // A host sets values back after a load, rounded its own way: within the parameter's own
    // rounding of the preset's value that is no edit. Any thread.
    bool isPresetValue (int parameterIndex, float normalised) const noexcept;
    void notifyMacroChanged();

    void handleUiEvent (const UiEvent& event);
    void renderWithEvents (int blockLength, const SequencerEvent* events, int eventCount,
                           const juce::MidiBuffer& midi, juce::AudioBuffer<float>& buffer);
    void applySequencerEvent (const SequencerEvent& event);
    // The factory program a preset source ("factory:<file>") names, or -1.
    int findProgramForSource (const juce::String& source) const;
    void updateSequencerSettings() noexcept;
    void publishMacroValues() noexcept;

    struct TreeSettler final : juce::ValueTree::Listener
    {
        explicit TreeSettler (LanternAudioProcessor& p) : processor (p) {}
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        LanternAudioProcessor& processor;
    };

    // Listens to the parameters themselves: a host's automation arrives on its audio thread, where
    // the change comes by index and needs no look-up by name.
    struct DirtyTracker final : juce::AudioProcessorParameter::Listener
    {
        explicit DirtyTracker (LanternAudioProcessor& p) : processor (p) {}
        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int, bool) override {}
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
    // Bound once here: looking "legato" up by ID on the audio thread would allocate a String.
    std::atomic<float>* legatoValue = nullptr;
    std::atomic<float>* performModeValue = nullptr;
    std::array<std::atomic<float>*, 4> macroValueRaw {};
    std::array<juce::RangedAudioParameter*, 4> macroValueParameters {};

    std::atomic<int> currentProgramIndex { 0 };

    // MIDI learn: written by the message thread (arming, state loads) and the audio thread
    // (binding), so every word is a relaxed atomic.
    std::array<std::atomic<int>, 128> midiLearnMap;
    std::atomic<int> armedLearnIndex { -1 };
    std::unique_ptr<std::atomic<float>[]> learnedValues;
    std::unique_ptr<std::atomic<bool>[]> learnPending;
    int learnableCount = 0;
    // Each parameter's normalised value as the current preset set it, by host index.
    std::unique_ptr<std::atomic<float>[]> presetValues;

    UiEventRing uiEvents;

    // Held wherever the parameter tree is replaced, copied for saving or written outside JUCE's own
    // flush (learned values): hosts save and load state on threads of their own.
    juce::CriticalSection parameterTreeLock;
    // What the loaded document held that this version does not know, kept beside the parameter
    // tree so that it travels into every save: in the tree, the tree adapter would bind a parameter
    // to any such element carrying its ID. Guarded by parameterTreeLock.
    juce::ValueTree foreignElements;

    juce::CriticalSection presetLock;
    juce::String presetName, presetSource;

    juce::CriticalSection macroLock;
    std::array<MacroInfo, 4> macros;
    std::array<std::atomic<float>, 4> macroValues {};
    std::array<std::atomic<bool>, 4> macroChanged {};

    // Set while a loaded tree replaces the parameter tree; read by the dirty tracker on whichever
    // thread a parameter changes.
    std::atomic<bool> stateLoadGuard { false };
    // The thread putting a whole state in place, none otherwise: a host loads on a thread of its
    // own while the message thread flushes the tree, and only the loading thread's writes lead.
    std::atomic<std::thread::id> replacingThread {};
    static_assert (std::atomic<std::thread::id>::is_always_lock_free, "read on the audio thread, where nothing may lock");
    std::atomic<bool> resetRequested { false };
    DirtyTracker dirtyTracker { *this };
    TreeSettler treeSettler { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LanternAudioProcessor)
};

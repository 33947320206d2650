#include "StateTestSupport.h"

#include "processor/Catalogue.h"

using namespace lantern::test;

TEST (Program, FactoryPresetsAreTheHostPrograms)
{
    ProcessorHarness host;
    auto& p = host.processor;
    const lantern::presets::Catalogue catalogue;
    const auto entries = catalogue.allEntries();

    ASSERT_EQ (p.getNumPrograms(), 128);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (p.getProgramName (i), entries[(size_t) i]->displayName) << i;

    EXPECT_TRUE (p.getProgramName (128).isEmpty());
    EXPECT_TRUE (p.getProgramName (-1).isEmpty());
}

TEST (Program, ConstructionLoadsTheInitPreset)
{
    ProcessorHarness host;
    auto& p = host.processor;
    EXPECT_EQ (p.getPresetName(), "init clean");
    EXPECT_EQ (p.getPresetSource(), "factory:init_clean.xml");
    EXPECT_FALSE (p.presetDirty);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FALSE (p.getUndoManager().canUndo());
}

TEST (Program, ChoosingAProgramClampsItsIndexAndSetsTheIdentity)
{
    ProcessorHarness host;
    auto& p = host.processor;

    struct Case { int requested, stored; const char* name; const char* source; };
    const Case cases[] = {
        { 14, 14, "dub glacier", "factory:dub_glacier.xml" },
        { -5, 0, "init clean", "factory:init_clean.xml" },
        { 1000, 127, "industrial gate ritual", "factory:industrial_gate_ritual.xml" },
        { 6, 6, "warm twin drift", "factory:reese_classic.xml" },
    };

    for (const auto& c : cases)
    {
        host.setParameter ("drive", 13.0f);
        ASSERT_TRUE (p.presetDirty);

        p.setCurrentProgram (c.requested);
        EXPECT_EQ (p.getCurrentProgram(), c.stored) << c.requested;
        EXPECT_EQ (p.getPresetName(), c.name);
        EXPECT_EQ (p.getPresetSource(), c.source);
        EXPECT_FALSE (p.presetDirty) << c.requested;
        EXPECT_FALSE (p.getUndoManager().canUndo());
    }

    // The sound follows the program: the performance preset switches the sequencer on.
    p.setCurrentProgram (p.getNumPrograms() - 1);
    EXPECT_FLOAT_EQ (plainValue (p, "performMode"), 1.0f);
    EXPECT_EQ (p.getStepNote (0), 60);
    p.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (plainValue (p, "performMode"), 0.0f);
    EXPECT_EQ (p.getStepNote (0), -1);
}

TEST (Program, LoadingInitRestoresTheDefaultsAndItsName)
{
    ProcessorHarness host;
    auto& p = host.processor;
    p.setCurrentProgram (40);
    p.setStep (3, 50, false, false, 0.5f);
    p.loadInitPreset();

    EXPECT_EQ (p.getPresetName(), "init clean");
    EXPECT_FALSE (p.presetDirty);
    EXPECT_EQ (p.getCurrentProgram(), 40) << "the program index is not touched";
    EXPECT_EQ (p.getStepNote (3), -1);

    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
    }
}

// A host that restores a state shows the program the state was made from, as it does the values.
TEST (Program, AStateReadsBackAsTheProgramItWasMadeFrom)
{
    ProcessorHarness made, restored;

    for (const auto program : { 14, 0, 127 })
    {
        made.processor.setCurrentProgram (program);
        made.setParameter ("drive", 13.0f);
        juce::MemoryBlock state;
        made.processor.getStateInformation (state);

        restored.processor.setCurrentProgram (60);
        restored.processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (restored.processor.getCurrentProgram(), program);
    }

    // A state from no factory program leaves the program as it was.
    made.processor.setPresetIdentity ("mine", "user:mine.xml");
    juce::MemoryBlock state;
    made.processor.getStateInformation (state);
    restored.processor.setCurrentProgram (60);
    restored.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.processor.getCurrentProgram(), 60);
}

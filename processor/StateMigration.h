#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Brings a loaded tree up to the current state version by adding the parameter entries that
// replaced older ones. Documents from a later version are left untouched.
void migrateState (juce::ValueTree& root);

// Stamps "lanternStateVersion" with the current version.
void stampStateVersion (juce::ValueTree& root);

// Copies each matrix slot's single destination and amount of versions 0 and 1 into its first target.
void migrateModSlots (juce::ValueTree& root);

#include "ui/UndoSteps.h"

namespace lantern::ui
{
namespace
{
// A nesting count on the message thread's call stack, like a re-entrancy guard: a follow-up
// write runs synchronously inside its scope, so no other instance can see it.
int followUpDepth = 0;
} // namespace

UndoSteps::UndoSteps (juce::AudioProcessorValueTreeState& s)
    : state (s)
{
    for (auto* parameter : state.processor.getParameters())
        parameter->addListener (this);
}

UndoSteps::~UndoSteps()
{
    cancelPendingUpdate();

    for (auto* parameter : state.processor.getParameters())
        parameter->removeListener (this);
}

void UndoSteps::flush (juce::AudioProcessorValueTreeState& s)
{
    // The tree's own flush is private; a copy of the state runs it first.
    if (s.undoManager != nullptr)
        s.copyState();
}

void UndoSteps::begin (juce::AudioProcessorValueTreeState& s)
{
    if (s.undoManager == nullptr)
        return;

    flush (s);
    s.undoManager->beginNewTransaction();
}

bool UndoSteps::isWalkingHistory (const juce::UndoManager& undoManager) noexcept
{
    return juce::MessageManager::existsAndIsCurrentThread() && undoManager.isPerformingUndoRedo();
}

void UndoSteps::parameterGestureChanged (int, bool gestureIsStarting)
{
    // Hosts may bracket automation in gestures from their own threads; only the editor's count.
    // The thread test comes first and takes no lock, since those threads may be real-time.
    if (! messageThread.isCurrentThread() || ! gestureIsStarting || stepOpenedByThisMessage
        || FollowUp::isActive())
        return;

    begin (state);
    stepOpenedByThisMessage = true;
    triggerAsyncUpdate();
}

void UndoSteps::handleAsyncUpdate()
{
    stepOpenedByThisMessage = false;
}

//==============================================================================
UndoSteps::FollowUp::FollowUp() noexcept { ++followUpDepth; }
UndoSteps::FollowUp::~FollowUp() { --followUpDepth; }
bool UndoSteps::FollowUp::isActive() noexcept { return followUpDepth > 0; }
} // namespace lantern::ui

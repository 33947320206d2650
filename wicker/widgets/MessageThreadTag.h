#pragma once

#include <juce_core/juce_core.h>

namespace wicker::widgets
{
// Remembers the thread it was made on (the message thread: widgets and their listeners are built
// there) and tells it apart without JUCE's message-manager check, which takes a mutex: parameter
// listeners ask from the audio thread.
class MessageThreadTag
{
public:
    bool isCurrentThread() const noexcept { return juce::Thread::getCurrentThreadId() == thread; }

private:
    juce::Thread::ThreadID thread = juce::Thread::getCurrentThreadId();
};
} // namespace wicker::widgets

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>

// Every suite runs with JUCE initialised and a message manager on the main thread, as in a host.
int main (int argc, char** argv)
{
   #ifdef SIGPIPE
    // A write to a display connection that the server has already dropped must fail as an error,
    // not end the test process with SIGPIPE before it can report.
    std::signal (SIGPIPE, SIG_IGN);
   #endif
    testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}

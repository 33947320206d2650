#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace lantern::ui
{
// What the standalone program knows and a plug-in never needs to ask: whether an audio device is
// running. The program's application object implements it; shared code finds it through
// juce::JUCEApplicationBase::getInstance(), so it depends on no wrapper. Message thread only.
class AudioDeviceStatus
{
public:
    virtual ~AudioDeviceStatus() = default;
    virtual bool isAudioDeviceRunning() const = 0;
};

// True inside a host, which runs whatever it loads. In the standalone program, whether its device
// runs: false when none is open, or when no application object answers.
bool isAudioRunning (const juce::AudioProcessor& processor);
} // namespace lantern::ui

/*
 * Decides whether audio runs: every hosted wrapper counts as running, while the standalone program
 * asks its application object through AudioDeviceStatus.
 */
#include "ui/AudioDeviceStatus.h"

namespace lantern::ui
{
bool isAudioRunning (const juce::AudioProcessor& processor)
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return true;

    const auto* status = dynamic_cast<const AudioDeviceStatus*> (juce::JUCEApplicationBase::getInstance());
    return status != nullptr && status->isAudioDeviceRunning();
}
} // namespace lantern::ui

// The standalone program: JUCE's plug-in holder and window, started at 44100 Hz with 512-sample
// blocks unless the saved device setup says otherwise.

#include "ui/AudioDeviceStatus.h"
#include "ui/SettingsFile.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
class LanternStandaloneApp final : public juce::JUCEApplication,
                                   public lantern::ui::AudioDeviceStatus
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        juce::AudioDeviceManager::AudioDeviceSetup preferred;
        preferred.sampleRate = 44100.0;
        preferred.bufferSize = 512;

        // The wrapper's keys live in the editor's settings file, and its object, like theirs,
        // writes only its own changes: the device setup, the state and the window position saved
        // at quit never put back keys the editor or the browser changed meanwhile.
        settings = lantern::ui::openSettingsFile ("Lantern", "settings");

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(), false, juce::String(), &preferred);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        settings = nullptr;
    }

    bool isAudioDeviceRunning() const override
    {
        if (mainWindow == nullptr)
            return false;

        auto* device = mainWindow->getDeviceManager().getCurrentAudioDevice();
        return device != nullptr && device->isPlaying();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // A modal dialog still open gets a moment to close before the program quits.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new LanternStandaloneApp(); }

// The standalone program: JUCE's plug-in holder and window, started at 44100 Hz with 512-sample
// blocks unless the saved device setup says otherwise.

#include "ui/AudioDeviceStatus.h"
#include "ui/Editor.h"
#include "ui/SettingsFile.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>

#if JUCE_WINDOWS
 #include "plugin/standalone/WindowsCloseRequests.h"
#elif JUCE_LINUX || JUCE_BSD
 #include "plugin/standalone/WindowManagerAtoms.h"
#endif

namespace
{
// The whole window, title bar and border included, lies in the work area of its display: the
// editor learns what the window puts around it and shows its scale as large as the rest allows,
// then the window moves inside the work area (a saved position may have put it partly outside).
void fitWindowToWorkArea (juce::StandaloneFilterWindow& window)
{
    auto* processor = window.getAudioProcessor();

    if (auto* editor = dynamic_cast<lantern::ui::Editor*> (processor != nullptr ? processor->getActiveEditor() : nullptr))
    {
        juce::Point<int> frame { window.getWidth() - editor->getWidth(), window.getHeight() - editor->getHeight() };

        if (auto* peer = window.getPeer())
            if (const auto native = peer->getFrameSizeIfPresent())
                frame += { native->getLeftAndRight(), native->getTopAndBottom() };

        editor->windowFrame = frame;
        editor->fitToScreen();
    }

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());

    if (display != nullptr)
        window.setTopLeftPosition (window.getBounds().constrainedWithin (display->userArea).getTopLeft());
}

// Earlier versions kept the program's own keys in a file of their own on Linux; the first start
// with the shared file takes them over, so an upgrade keeps the device setup, the sound and the
// window position.
void takeOverEarlierProgramSettings (juce::PropertiesFile& settings)
{
   #if JUCE_LINUX || JUCE_BSD
    const juce::File earlierFile ("~/.config/Lantern.settings");

    if (! earlierFile.existsAsFile() || earlierFile == settings.getFile()
        || settings.containsKey ("audioSetup") || settings.containsKey ("filterState"))
        return;

    juce::StringPairArray earlier;

    if (! lantern::ui::readSettingsFileValues (earlierFile, earlier))
        return;

    for (const auto* key : { "audioSetup", "shouldMuteInput", "filterState", "lastStateFile", "windowX", "windowY" })
        if (earlier.containsKey (key))
            settings.setValue (key, earlier[key]);
   #else
    juce::ignoreUnused (settings);
   #endif
}

// JUCE's window, which says once on the standard output that it is on screen and drawn, and at
// what size: whoever started the program (its tests, a script taking screenshots) waits for that
// line instead of guessing from the display when the window is done. The window exists unmapped,
// at a size of its own, for as long as the editor takes to build. The line is posted after the
// first paint, behind any re-fit the editor queued on being shown.
class ProgramWindow final : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void paintOverChildren (juce::Graphics& g) override
    {
        juce::StandaloneFilterWindow::paintOverChildren (g);

        // A paint of the hidden window the program starts with does not count.
        if (drawn || ! isShowing())
            return;

        drawn = true;
        juce::MessageManager::callAsync ([window = SafePointer<ProgramWindow> (this)]
        {
            if (window != nullptr)
                window->sayShown();
        });
    }

private:
    void sayShown() const
    {
        const auto bounds = getScreenBounds();
        const auto line = "window shown at " + juce::String (bounds.getWidth()) + "x" + juce::String (bounds.getHeight())
                          + "+" + juce::String (bounds.getX()) + "+" + juce::String (bounds.getY()) + "\n";

        // Straight to the standard output: JUCE's logger reaches only a debugger on Windows.
        std::fputs (line.toRawUTF8(), stdout);
        std::fflush (stdout);
    }

    bool drawn = false;
};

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
       #if JUCE_LINUX || JUCE_BSD
        lantern::standalone::createWindowManagerAtoms();
       #endif

        juce::AudioDeviceManager::AudioDeviceSetup preferred;
        preferred.sampleRate = 44100.0;
        preferred.bufferSize = 512;

        // The wrapper's keys live in the editor's settings file, and its object, like theirs,
        // writes only its own changes: the device setup, the state and the window position saved
        // at quit never put back keys the editor or the browser changed meanwhile.
       #if JUCE_WINDOWS
        lantern::standalone::routeCloseRequestsOfTheMessageWindow ([]
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
       #endif

        settings = lantern::ui::openSettingsFile ("Lantern", "settings");
        takeOverEarlierProgramSettings (*settings);

        mainWindow = std::make_unique<ProgramWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(), false, juce::String(), &preferred);
        fitWindowToWorkArea (*mainWindow);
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

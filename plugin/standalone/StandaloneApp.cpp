// The standalone program: JUCE's plug-in holder and window, started at 44100 Hz with 512-sample
// blocks unless the saved device setup says otherwise.

#include "plugin/standalone/WindowOnScreen.h"
#include "ui/AudioDeviceStatus.h"
#include "ui/Editor.h"
#include "ui/SettingsFile.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>
#include <utility>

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
// at a size of its own, for as long as the editor takes to build, and JUCE paints it as soon as it
// has asked for it to be shown, which is not yet when a window manager shows it. The line is
// posted after the first paint with the window on the display, behind any re-fit the editor
// queued on being shown.
class ProgramWindow final : public juce::StandaloneFilterWindow,
                            private juce::Timer
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;

    void paintOverChildren (juce::Graphics& g) override
    {
        juce::StandaloneFilterWindow::paintOverChildren (g);

        // Neither a paint of the hidden window the program starts with nor one before the window
        // manager has put the window on the display counts: the display answers once it has. Until
        // then the window asks again now and then, in case the window manager dropped the request.
        if (drawn || ! isShowing())
            return;

        if (! lantern::standalone::isWindowOnScreen (*this))
        {
            if (! isTimerRunning())
                startTimer (500);

            return;
        }

        stopTimer();
        drawn = true;
        juce::MessageManager::callAsync ([window = SafePointer<ProgramWindow> (this)]
        {
            if (window != nullptr)
                window->sayShown();
        });
    }

    void moved() override
    {
        juce::StandaloneFilterWindow::moved();

        if (currentSize() == sizeAroundEditor())
            placed = getBounds();
    }

    void resized() override
    {
        // Until the window is on the display, a size the display reports may be the size the
        // window was created with: a window manager that is still starting holds the program's own
        // moves and resizes (or drops them), and JUCE takes what the display says when it hears of
        // the window. Laid out, that size would squeeze the editor to its smallest scale at the
        // screen's corner; the window keeps where it was put instead.
        if (const auto wanted = sizeAroundEditor();
            ! wanted.isOrigin() && ! placed.isEmpty() && currentSize() != wanted
            && ! lantern::standalone::isWindowOnScreen (*this))
        {
            setBounds (placed);
            return;
        }

        juce::StandaloneFilterWindow::resized();

        // A window manager may give the window a size between the editor's sizes: the editor keeps
        // the nearest one it takes, and the window comes back around it once this resize is over
        // instead of leaving a bare band beside it. A window manager that gives the same size
        // again for the same editor keeps it, so that the two never bat sizes back and forth.
        const auto now = currentSize();
        const auto wanted = sizeAroundEditor();

        if (wanted.isOrigin())
            return;

        if (now == wanted)
        {
            placed = getBounds();
            return;
        }

        if (now == answered.first && wanted == answered.second)
            return;

        answered = { now, wanted };
        juce::MessageManager::callAsync ([window = SafePointer<ProgramWindow> (this)]
        {
            if (window == nullptr)
                return;

            if (const auto around = window->sizeAroundEditor(); ! around.isOrigin())
                window->setSize (around.x, around.y);
        });
    }

private:
    void timerCallback() override
    {
        if (drawn || ! isShowing() || lantern::standalone::isWindowOnScreen (*this))
            stopTimer();
        else
            lantern::standalone::askAgainToShow (*this);
    }

    juce::Point<int> currentSize() const { return { getWidth(), getHeight() }; }

    // The window's size with the editor filling its content; none while there is no editor.
    juce::Point<int> sizeAroundEditor()
    {
        auto* processor = getAudioProcessor();
        auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;
        auto* content = getContentComponent();

        if (editor == nullptr || content == nullptr || editor->getParentComponent() != content)
            return {};

        // Whatever the content puts above the editor (a notice of muted input) stays.
        const auto area = content->getLocalArea (editor, editor->getLocalBounds());
        const auto border = getContentComponentBorder();
        return { area.getRight() + border.getLeftAndRight(), area.getBottom() + border.getTopAndBottom() };
    }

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
    // Where the window last was with the editor filling it.
    juce::Rectangle<int> placed;
    // The last size from outside that the window answered, and the size it answered with.
    std::pair<juce::Point<int>, juce::Point<int>> answered;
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
        // Without a display the program stops here, before it touches the settings or builds
        // anything: it says why on the standard error and exits with status 1.
        lantern::standalone::createWindowManagerAtoms();

        if (const auto problem = lantern::standalone::connectToDisplay(); ! problem.empty())
        {
            std::fputs ((problem + "\n").c_str(), stderr);
            std::fflush (stderr);
            setApplicationReturnValue (1);
            quit();
            return;
        }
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

// What a click costs the editor before the user sees its answer: opening the preset browser against
// switching workspace pages, each the call plus a paint of the whole editor, in thread time. The
// editor is not on screen; the settings and the user presets live in a scratch home.
#include "bench/ThreadTime.h"
#include "processor/LanternAudioProcessor.h"
#include "tests/support/ScratchHome.h"
#include "ui/Editor.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using lantern::bench::threadSeconds;
using lantern::ui::Editor;
using lantern::ui::MainPage;

struct Timing
{
    double first = 0.0;
    double median = 0.0;
    double worst = 0.0;
};

// The first click separately (caches still cold), then the median and the worst of the rest. What
// comes between two clicks (closing the browser before it opens again) runs off the clock.
Timing measure (int clicks, const std::function<void (int)>& click, const std::function<void()>& between = {})
{
    std::vector<double> ms;

    for (int i = 0; i < clicks; ++i)
    {
        const auto start = threadSeconds();
        click (i);
        ms.push_back ((threadSeconds() - start) * 1000.0);

        if (between)
            between();
    }

    Timing t;
    t.first = ms.front();
    std::vector<double> rest (ms.begin() + 1, ms.end());
    std::sort (rest.begin(), rest.end());
    t.median = rest[rest.size() / 2];
    t.worst = rest.back();
    return t;
}

void report (const char* name, const Timing& t)
{
    std::printf ("  %-44s first %7.2f ms   median %7.2f ms   worst %7.2f ms\n", name, t.first, t.median, t.worst);
}
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const lantern::test::ScratchHome home;

    // LANTERN_BENCH_CLICKS sets the number of clicks per case, for profilers that slow it down.
    const auto clicks = juce::jmax (3, juce::SystemStats::getEnvironmentVariable ("LANTERN_BENCH_CLICKS", "25").getIntValue());
    // LANTERN_BENCH_USER_PRESETS saved user presets in the browser's folder, as a musician's.
    const auto userPresets = juce::jmax (0, juce::SystemStats::getEnvironmentVariable ("LANTERN_BENCH_USER_PRESETS", "40").getIntValue());

    std::unique_ptr<juce::AudioProcessor> owned (createPluginFilter());
    auto& processor = *dynamic_cast<LanternAudioProcessor*> (owned.get());
    processor.setPlayConfigDetails (0, 2, 48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    auto editor = std::make_unique<Editor> (processor);

    for (int i = 0; i < userPresets; ++i)
        editor->getActions().saveUserPreset ("Bench preset " + juce::String (i + 1));

    juce::Image screen (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    const auto paint = [&]
    {
        juce::Graphics g (screen);
        editor->paintEntireComponent (g, true);
    };

    paint();
    std::printf ("Editor clicks, %d each, %d user presets (thread time: the call and one paint of the editor)\n",
                 clicks, userPresets);

    const MainPage pages[] = { MainPage::effects, MainPage::matrix, MainPage::perform, MainPage::pattern, MainPage::sound };
    report ("page switch", measure (clicks, [&] (int i)
    {
        editor->setActivePage (pages[i % 5]);
        paint();
    }));

    editor->setActivePage (MainPage::sound);
    paint();

    const auto closeBrowser = [&]
    {
        editor->closeOverlays();
        paint();
    };

    report ("BROWSE opens the browser", measure (clicks, [&] (int)
    {
        editor->showOverlay (Editor::Overlay::browse);
        paint();
    }, closeBrowser));

    return 0;
}

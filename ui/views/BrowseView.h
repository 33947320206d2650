#pragma once

#include "processor/Catalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::views
{
class PresetBrowserModel;
class PresetPreviewController;

// The preset browser overlay: category rail, search field over the result list, and the detail
// panel of the selected result with its audition, favourite and load buttons. The editor owns one
// for its whole life and shows and hides it. Message thread only.
class BrowseView : public juce::Component
{
public:
    BrowseView (LanternAudioProcessor& processor, const lantern::presets::Catalogue& catalogue);
    ~BrowseView() override;

    // Escape, the "CLOSE" button and the end of a load.
    std::function<void()> onClose;
    // A load succeeded; fired with the preset key before onClose.
    std::function<void (juce::String key)> onPresetLoaded;

    // Rescans the user presets and filters again; the editor calls it each time it shows the
    // browser and after it saves a user preset.
    void refresh();

    // Ends a running audition and gives the user's sound back. Hiding the browser does this too;
    // the editor calls it before it loads a preset of its own, which a late restore would undo.
    void stopAudition();

    // Why the favourites starred here are not reaching the settings file, which the browser keeps
    // open on its own, or empty while they are (SettingsFile::getSaveProblem).
    juce::String getSettingsSaveProblem() const;

    PresetBrowserModel& getModel() noexcept;
    PresetPreviewController& getAudition() noexcept;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void visibilityChanged() override;

    class Impl;

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowseView)
};

// The text broken at spaces into lines no wider than the width in that font; a single word wider
// than the width keeps a line of its own. The detail panel's "TRY THIS" actions use it.
juce::StringArray wrapToWidth (const juce::Font& font, const juce::String& text, float width);
} // namespace lantern::ui::views

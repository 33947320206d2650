#pragma once

#include "ui/MainPage.h"
#include "ui/widgets/shared/SourceChip.h"
#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/InlineChipReadout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

namespace lantern::ui::widgets
{
// The editor's bottom bar: the five page buttons with their content marks, five draggable
// modulation source chips, the audio status and the help button. It writes no parameter: page
// clicks and help leave through the callbacks, and the chips route modulation on their own. The
// setters fed by the editor's poll ignore values equal to the ones held, so an idle poll repaints
// nothing.
class StatusFooter : public juce::Component
{
public:
    std::function<void (MainPage)> onPageSelected;
    std::function<void()> onHelp;

    // A page button: a tab whose toggle state is "this page shows", with a content mark.
    class FooterButton : public wicker::widgets::Tab
    {
    public:
        explicit FooterButton (const juce::String& name);

        void setDescriptions (const juce::String& description, const juce::String& activeCaption,
                              const juce::String& idleCaption);
        void setActiveState (bool active);
        bool getActiveState() const noexcept { return activeState; }
        void setLast (bool isLast) noexcept { last = isLast; }

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        void refreshTooltip();

        bool activeState = false;
        bool last = false;
        juce::String description, activeCaption, idleCaption;
    };

    explicit StatusFooter (juce::AudioProcessorValueTreeState& state);
    ~StatusFooter() override;

    // The editor's routing registry, for the source chips' drag highlight and assignment menu.
    void setRoutingRegistry (matrix::RoutingRegistry* registry);

    void setActivePage (int page);
    int getActivePage() const noexcept { return activePage; }
    void setHelpTooltip (int page);
    void setPageState (int page, bool active);
    bool getPageState (int page) const noexcept { return page >= 0 && page < numMainPages && pageStates[(size_t) page]; }
    // "On" or "Off" at the start of the audio status: off while the standalone program has no
    // running device.
    void setAudioRunning (bool running);
    bool isAudioRunning() const noexcept { return audioRunning; }
    void setSampleRate (double hz);
    void setCpuLoad (float percent);

    juce::Rectangle<int> lfoSourceChipBounds() const;

    FooterButton& getPageButton (int page) noexcept { return pageButtons[(size_t) juce::jlimit (0, numMainPages - 1, page)]; }
    wicker::widgets::IconButton& getHelpButton() noexcept { return helpButton; }
    wicker::widgets::InlineChipReadout& getAudioChip() noexcept { return audioChip; }
    const juce::String& getAudioStatusText() const noexcept { return audioStatus; }
    juce::Colour getAudioStatusColour() const noexcept { return audioStatusColour; }
    SourceChip* getSourceChip (int i) const noexcept { return i >= 0 && i < 5 ? sourceChips[(size_t) i].get() : nullptr; }

    // A chip's width for its text: the text in the small label style plus padding, at least 44.
    static int sourceChipWidth (const juce::String& text);
    // Lays chips of these widths into the band; later ones shrink and may end empty.
    static std::array<juce::Rectangle<int>, 5> layoutSourceChips (std::array<int, 5> widths, int x, int y, int available);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void refreshAudioStatus();
    void selectPage (int page);
    int rowTop() const noexcept { return (getHeight() - 44) / 2; }
    std::unique_ptr<SourceChip> makeSourceChip (int source, const juce::String& description);

    bool audioRunning = true;
    double sampleRate = 48000.0;
    float cpuLoad = 0.0f;
    int activePage = 0;
    std::array<bool, numMainPages> pageStates {};
    std::array<FooterButton, numMainPages> pageButtons { FooterButton ("Sound"), FooterButton ("Perform"),
                                                         FooterButton ("Pattern"), FooterButton ("Effects"),
                                                         FooterButton ("Matrix") };
    wicker::widgets::IconButton helpButton;
    wicker::widgets::InlineChipReadout audioChip { "Audio" };
    juce::AudioProcessorValueTreeState& state;
    std::array<std::unique_ptr<SourceChip>, 5> sourceChips;
    juce::String audioStatus;
    juce::Colour audioStatusColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusFooter)
};
} // namespace lantern::ui::widgets

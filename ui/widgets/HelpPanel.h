#pragma once

#include "ui/LearningCatalogue.h"
#include "wicker/widgets/Buttons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace lantern::ui::widgets
{
// The editor's help overlay: for the shown workspace page, the learning catalogue's summary, up to
// three "TRY THIS" actions, the page's guided tutorial with a "Guide me" button, and related
// topics. It only asks its owner to close or to start a tutorial.
class HelpPanel : public juce::Component
{
public:
    std::function<void()> onClose;
    std::function<void (juce::String)> onStartTutorial;

    // Every rectangle the panel paints or places; empty where a block gets no room.
    struct Layout
    {
        juce::Rectangle<int> content, closeButton, kicker, title, summary, tryThisLabel;
        std::vector<juce::Rectangle<int>> actions;
        juce::Rectangle<int> guidedLabel, tutorialTitle, tutorialSummary, guideButton, relatedLabel, relatedText;
    };

    explicit HelpPanel (const learning::Catalogue& catalogue);
    ~HelpPanel() override;

    void setPage (int page);
    int getPage() const noexcept { return page; }

    // The learning page id and display name of a workspace page; other numbers read as Sound.
    static juce::String pageId (int page);
    static juce::String pageName (int page);

    Layout computeLayout (juce::Rectangle<int> bounds, const learning::Page* record) const;
    const learning::Page* currentRecord() const;
    // The related topics' titles joined with " / ".
    static juce::String relatedText (const learning::Page& record);

    wicker::widgets::IconButton& getCloseButton() noexcept { return closeButton; }
    wicker::widgets::CommandButton& getGuideButton() noexcept { return guideButton; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    const learning::Tutorial* tutorialFor (const learning::Page* record) const;

    const learning::Catalogue& catalogue;
    int page = 0;
    wicker::widgets::IconButton closeButton;
    wicker::widgets::CommandButton guideButton { "Guide me", 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpPanel)
};
} // namespace lantern::ui::widgets

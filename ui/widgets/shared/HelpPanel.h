#pragma once

#include "ui/LearningCatalogue.h"
#include "wicker/widgets/Buttons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace lantern::ui::widgets
{
// The help overlay: for the active workspace page, the matching page of the learning catalogue with
// its summary, up to three "TRY THIS" actions, the page's guided tutorial and its related topics.
// Everything is laid out afresh on each paint and resize; nothing is cached.
class HelpPanel : public juce::Component
{
public:
    // Rectangles for the panel bounds and the shown page; empty where a block gets no space.
    struct Layout
    {
        juce::Rectangle<int> content, closeButton, kicker, title, summary, tryThisLabel;
        std::vector<juce::Rectangle<int>> actions; // one per shown action, at most three
        juce::Rectangle<int> guidedLabel, tutorialTitle, tutorialSummary, guideButton, relatedLabel, relatedText;
    };

    static constexpr int maxActions = 3;

    explicit HelpPanel (const learning::Catalogue& catalogue);
    ~HelpPanel() override;

    std::function<void()> onClose;
    std::function<void (juce::String)> onStartTutorial;

    // A workspace page number (Sound 0 .. Matrix 4); other numbers show Sound.
    void setPage (int newPage);
    int getPage() const noexcept { return page; }

    // The learning page id and display name of a page number.
    static juce::String learningPageId (int page);
    static juce::String pageDisplayName (int page);

    // The catalogue's record of the shown page, null when it has none.
    const learning::Page* findShownPage() const;
    // The shown page's tutorial when the catalogue has it, else null.
    const learning::Tutorial* findShownTutorial() const;

    juce::String titleText() const;
    // The related topics' titles (their ids where a title is missing) joined with " / ".
    static juce::String relatedText (const learning::Page& page);

    Layout computeLayout (juce::Rectangle<int> bounds, const learning::Page* shownPage) const;

    // The height wrapped text takes, as drawn: at most maxLines lines of 22 px; 0 for no text or
    // no width.
    static int measureWrappedTextHeight (const juce::String& text, int width, const juce::Font& font, int maxLines);
    static juce::Font helpBodyFont();

    wicker::widgets::IconButton& getCloseButton() noexcept { return closeButton; }
    wicker::widgets::CommandButton& getGuideButton() noexcept { return guideButton; }

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void drawTryThisItem (juce::Graphics& g, int index, const juce::String& text, juce::Rectangle<int> area) const;

    const learning::Catalogue& catalogue;
    int page = 0;

    wicker::widgets::IconButton closeButton;
    wicker::widgets::CommandButton guideButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpPanel)
};
} // namespace lantern::ui::widgets

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace lantern::ui::primitives
{
// The title strip at the top of a workspace page: title on the left, optional subtitle and status
// texts right-aligned in the text area, optional action components at the right edge, a hairline
// along the bottom. The strip itself ignores the mouse; its actions do not.
class PageHeader : public juce::Component
{
public:
    // The header does not own the component; the page does, and keeps it alive while it is listed.
    struct Action
    {
        juce::Component* component = nullptr;
        int width = 0;
    };

    struct TextAreas
    {
        juce::Rectangle<int> title, subtitle, status;
    };

    static constexpr int leftInset = 4;
    static constexpr int actionGap = 8;
    static constexpr int maxActionHeight = 44;
    static constexpr int statusWidth = 148;
    static constexpr int subtitleWidth = 200;
    static constexpr int textGap = 24;

    PageHeader();
    ~PageHeader() override;

    void setTitle (const juce::String& text);
    void setSubtitle (const juce::String& text);
    void setStatus (const juce::String& text);

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getSubtitle() const noexcept { return subtitle; }
    const juce::String& getStatus() const noexcept { return status; }

    // Replaces the actions; components no longer listed stop being children of the header.
    void setActions (std::vector<Action> newActions);
    const std::vector<Action>& getActions() const noexcept { return actions; }

    // Width of the action row: listed components' widths with a gap between neighbours.
    int actionRowWidth() const;

    // Where paint puts the three texts; an empty text gets an empty rectangle.
    TextAreas textAreas() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::String title, subtitle, status;
    std::vector<Action> actions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageHeader)
};
} // namespace lantern::ui::primitives

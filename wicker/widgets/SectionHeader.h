#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wicker::widgets
{
// A 44 px header row: a title and an optional trailing text, which becomes a small clickable chip
// while onAction is set.
class SectionHeader : public juce::Component,
                      public juce::SettableTooltipClient
{
public:
    SectionHeader();
    ~SectionHeader() override;

    std::function<void()> onAction;
    juce::String actionTooltip;

    void setTitle (juce::String newTitle);
    void setTrailingText (juce::String text);
    void setVariant (int newVariant);

    const juce::String& getTitleText() const noexcept { return title; }
    const juce::String& getTrailingText() const noexcept { return trailingText; }
    int getVariant() const noexcept { return variant; }
    bool isChipHovered() const noexcept { return hovered; }

    // Where the trailing text was last painted; empty without trailing text.
    juce::Rectangle<int> getChipBounds() const noexcept { return chipBounds; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    void setHovered (bool shouldBeHovered);

    juce::String title;
    juce::String trailingText;
    bool hovered = false;
    int variant = 2;
    juce::Rectangle<int> chipBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionHeader)
};

// The non-interactive card title: clicks fall through to the card, and Tab passes it by.
class SectionTitle : public SectionHeader
{
public:
    explicit SectionTitle (juce::String title);
    ~SectionTitle() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionTitle)
};
} // namespace wicker::widgets

#pragma once

#include "ui/theme/SurfacePainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wicker::widgets
{
// Draws an icon into the given square in the given colour; the one icon type of the library.
using IconPainter = std::function<void (juce::Graphics&, const juce::Rectangle<float>&, juce::Colour)>;

// Colour of a button's text and icon for the painter state and tone (0 standard, 1 primary,
// 2 danger; a tab's danger tone is passed as 2).
juce::Colour buttonContentColour (const lantern::ui::SurfaceState& state, int tone);

// A text command with an optional leading icon.
class CommandButton : public juce::Button
{
public:
    enum class Tone : int
    {
        standard = 0,
        primary = 1,
        danger = 2
    };

    CommandButton (juce::String text, int tone);
    ~CommandButton() override;

    void setIcon (IconPainter painter, int size);
    void setTone (int newTone);

    int getTone() const noexcept { return tone; }
    int getIconSize() const noexcept { return iconSize; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    // Where paintButton puts the icon square and the text for the current size and text.
    struct ContentLayout
    {
        juce::Rectangle<float> icon;
        juce::Rectangle<int> text;
        int gap = 0;
        int group = 0;
    };

    ContentLayout contentLayout() const;

private:
    int tone = 0;
    IconPainter icon;
    int iconSize = 16;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommandButton)
};

// An icon-only command.
class IconButton : public juce::Button
{
public:
    IconButton (juce::String name, IconPainter iconPainter);
    ~IconButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    IconPainter icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};

// A 96 x 44 toggle with a text; its toggle state is its selected state. Tone 0 standard, 1 danger.
class Tab : public juce::Button
{
public:
    explicit Tab (juce::String text);
    ~Tab() override;

    void setTone (int newTone);
    int getTone() const noexcept { return tone; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    // The text colour paintButton uses for these flags.
    juce::Colour textColour (bool highlighted, bool down) const;

private:
    int tone = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tab)
};
} // namespace wicker::widgets

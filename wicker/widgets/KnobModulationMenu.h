#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace wicker::widgets
{
// Source number 1..7 of a dragged modulation source: an integer as it is, or one of the source ids
// ("velocity", "key", "modwheel", "aftertouch", "lfo1", "dcw1Env", "dcw2Env", case-sensitive);
// anything else is 0.
int sourceIndexForDescription (const juce::var& description);

// Item numbers of the routable controls' context menu; source picks are 101 and up.
namespace modulation_menu
{
constexpr int midiLearn = 2;
constexpr int resetToDefault = 3;
constexpr int copyValue = 4;
constexpr int pasteValue = 5;
constexpr int enterValue = 6;
constexpr int revealInMatrix = 7;
constexpr int removeModulation = 8;
constexpr int firstSource = 101;
constexpr int depthSlider = 300;

// What the menu offers; an unset callback leaves its entries out.
struct Model
{
    juce::String summary;
    juce::StringArray sourceNames;
    bool canPickSource = false;
    bool canRemove = false;
    bool hasMidiLearn = false;
    bool midiLearnActive = false;
    bool canReveal = false;

    // The depth slider appears only when both getter and setter exist (depthAvailable).
    bool depthAvailable = false;
    juce::Colour depthColour;
    float depth = 0.0f;
    std::function<void()> depthBegin;
    std::function<void (float)> depthSet;
    std::function<void()> depthEnd;
};

juce::PopupMenu build (const Model& model);
} // namespace modulation_menu

// The inline depth slider of the context menu: drag left or right of the centre for -1..1. Releasing
// the mouse closes the menu with the slider's item number.
class DepthSliderItem final : public juce::PopupMenu::CustomComponent
{
public:
    DepthSliderItem (juce::Colour colour, float depth,
                     std::function<void()> begin, std::function<void (float)> set, std::function<void()> end);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    float getDepth() const noexcept { return depth; }

    // "+35%", "-12%": the depth in whole percent, halves to even.
    static juce::String depthText (float depth);

    // The track runs from the left inset to a column kept for the value, which ends 8 px inside
    // the right edge: the handle and the value never meet, and the value never meets the edge.
    juce::Rectangle<float> trackArea() const;
    juce::Rectangle<float> valueArea() const;
    static constexpr float valueWidth = 44.0f;

private:
    void update (float x);

    juce::Colour colour;
    float depth = 0.0f;
    bool dragging = false;
    std::function<void()> begin;
    std::function<void (float)> set;
    std::function<void()> end;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DepthSliderItem)
};
} // namespace wicker::widgets

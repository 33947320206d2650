#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace wicker::svg_icon
{
class IconSet;
}

namespace lantern::ui
{
// The editor's pictograms and the product logo, in the order of the embedded icon table.
enum class IconId : int
{
    search,
    settings,
    save,
    close,
    chevronLeft,
    chevronRight,
    chevronDown,
    menu,
    play,
    pause,
    skipBack,
    skipForward,
    dice,
    shuffle,
    refresh,
    folderOpen,
    trash,
    copy,
    link,
    pencil,
    info,
    alert,
    logo
};

constexpr int numIcons = 23;

// Builds the drawable of one icon from its embedded SVG with every paint that stands for "the
// icon's colour" turned to opaque white, the colour the icon painters replace; null for an id
// outside the table or a document that does not parse.
std::unique_ptr<juce::Drawable> makeIconDrawable (int id);

// The same for an SVG document held in memory.
std::unique_ptr<juce::Drawable> makeIconDrawableFromSvg (const juce::String& svgText);

// The process-wide set, created on first use; each icon is parsed once, on its first use.
wicker::svg_icon::IconSet& iconRegistry();

// Draws the icon in colour, fitted and centred in area reduced by inset on every side; nothing for
// an id outside the table.
void paintIcon (juce::Graphics& g, IconId id, juce::Rectangle<float> area, juce::Colour colour, float inset);

// A button's icon painter that draws the icon size px wide, centred in the rectangle it is given;
// an empty function when the icon does not exist.
std::function<void (juce::Graphics&, const juce::Rectangle<float>&, juce::Colour)> iconDrawable (IconId id, int size);
} // namespace lantern::ui

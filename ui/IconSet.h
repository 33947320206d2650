#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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
} // namespace lantern::ui

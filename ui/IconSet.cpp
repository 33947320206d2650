#include "ui/IconSet.h"

#include "wicker/widgets/SvgIcon.h"

#include <BinaryData.h>

namespace lantern::ui
{
namespace
{
struct SvgText
{
    const char* data;
    int size;
};

// Reached by symbol rather than by name, so a missing icon file fails the build instead of a paint.
SvgText svgTextFor (int id)
{
    static const SvgText table[numIcons] = {
        { BinaryData::search_svg, BinaryData::search_svgSize },
        { BinaryData::settings_svg, BinaryData::settings_svgSize },
        { BinaryData::save_svg, BinaryData::save_svgSize },
        { BinaryData::x_svg, BinaryData::x_svgSize },
        { BinaryData::chevronleft_svg, BinaryData::chevronleft_svgSize },
        { BinaryData::chevronright_svg, BinaryData::chevronright_svgSize },
        { BinaryData::chevrondown_svg, BinaryData::chevrondown_svgSize },
        { BinaryData::menu_svg, BinaryData::menu_svgSize },
        { BinaryData::play_svg, BinaryData::play_svgSize },
        { BinaryData::pause_svg, BinaryData::pause_svgSize },
        { BinaryData::skipback_svg, BinaryData::skipback_svgSize },
        { BinaryData::skipforward_svg, BinaryData::skipforward_svgSize },
        { BinaryData::dice5_svg, BinaryData::dice5_svgSize },
        { BinaryData::shuffle_svg, BinaryData::shuffle_svgSize },
        { BinaryData::refreshccw_svg, BinaryData::refreshccw_svgSize },
        { BinaryData::folderopen_svg, BinaryData::folderopen_svgSize },
        { BinaryData::trash_svg, BinaryData::trash_svgSize },
        { BinaryData::copy_svg, BinaryData::copy_svgSize },
        { BinaryData::link2_svg, BinaryData::link2_svgSize },
        { BinaryData::pencilline_svg, BinaryData::pencilline_svgSize },
        { BinaryData::info_svg, BinaryData::info_svgSize },
        { BinaryData::trianglealert_svg, BinaryData::trianglealert_svgSize },
        { BinaryData::icon_svg, BinaryData::icon_svgSize },
    };

    if (id < 0 || id >= numIcons)
        return { nullptr, 0 };

    return table[id];
}

// JUCE measures a composite by the ink of its children, which would blow a chevron up to the size
// of a gear; an invisible path over the design box keeps every icon's own margins.
void keepDesignBox (juce::Drawable& drawable)
{
    auto* composite = dynamic_cast<juce::DrawableComposite*> (&drawable);

    if (composite == nullptr || composite->getContentArea().isEmpty())
        return;

    juce::Path box;
    box.addRectangle (composite->getContentArea());

    auto frame = std::make_unique<juce::DrawablePath>();
    frame->setPath (box);
    frame->setFill (juce::Colours::transparentBlack);
    frame->setStrokeFill (juce::Colours::transparentBlack);
    composite->addAndMakeVisible (frame.release(), 0); // the composite deletes its children
}
} // namespace

std::unique_ptr<juce::Drawable> makeIconDrawable (int id)
{
    const auto svg = svgTextFor (id);

    if (svg.data == nullptr || svg.size < 1)
        return {};

    return makeIconDrawableFromSvg (juce::String::fromUTF8 (svg.data, svg.size));
}

std::unique_ptr<juce::Drawable> makeIconDrawableFromSvg (const juce::String& svgText)
{
    // Glyphs stroke in currentColor and the logo fills in its brand green; both become the white
    // that the painters swap for the caller's colour.
    const auto xml = juce::parseXML (svgText.replace ("currentColor", "#ffffff").replace ("#DBED56", "#ffffff"));

    if (xml == nullptr)
        return {};

    auto drawable = juce::Drawable::createFromSVG (*xml);

    if (drawable != nullptr)
        keepDesignBox (*drawable);

    return drawable;
}

wicker::svg_icon::IconSet& iconRegistry()
{
    static wicker::svg_icon::IconSet set (numIcons, makeIconDrawable);
    return set;
}

void paintIcon (juce::Graphics& g, IconId id, juce::Rectangle<float> area, juce::Colour colour, float inset)
{
    iconRegistry().draw (g, static_cast<int> (id), area, colour, inset);
}

std::function<void (juce::Graphics&, const juce::Rectangle<float>&, juce::Colour)> iconDrawable (IconId id, int size)
{
    return iconRegistry().painter (static_cast<int> (id), size);
}
} // namespace lantern::ui

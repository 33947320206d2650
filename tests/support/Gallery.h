#pragma once

#include "wicker/theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// Review sheets: tests paint widgets in their main states into PNG files under <build>/gallery,
// so that the look can be checked by eye. The tests only make sure something was drawn and saved.
namespace lantern::test
{
inline juce::File galleryFolder()
{
    const auto folder = juce::File (LANTERN_BUILD_DIR).getChildFile ("gallery");
    folder.createDirectory();
    return folder;
}

// Writes the image as <build>/gallery/<name>; false when it could not be written.
inline bool saveGalleryImage (const juce::Image& image, const juce::String& name)
{
    const auto file = galleryFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// Components (or images) in rows of captioned cells on the current theme's canvas.
class GallerySheet
{
public:
    GallerySheet (int numColumns, int width, int height)
        : columns (numColumns), cellWidth (width), cellHeight (height) {}

    void add (juce::Component& c, const juce::String& caption) { cells.push_back ({ &c, caption }); }

    void add (const juce::Image& image, const juce::String& caption)
    {
        images.push_back (std::make_unique<juce::ImageComponent>());
        images.back()->setImage (image);
        images.back()->setSize (image.getWidth(), image.getHeight());
        add (*images.back(), caption);
    }

    juce::Image render() const
    {
        using wicker::theme::ColourRole;
        const auto rows = (int) ((cells.size() + (size_t) columns - 1) / (size_t) columns);
        juce::Image image (juce::Image::ARGB, columns * cellWidth, juce::jmax (1, rows) * cellHeight, true);
        juce::Graphics g (image);
        g.fillAll (wicker::theme::current().colour (ColourRole::surfaceBase));

        for (size_t i = 0; i < cells.size(); ++i)
        {
            const auto x = (int) (i % (size_t) columns) * cellWidth;
            const auto y = (int) (i / (size_t) columns) * cellHeight;
            auto& c = *cells[i].component;

            g.setColour (wicker::theme::current().colour (ColourRole::textMuted));
            g.setFont (10.0f);
            g.drawText (cells[i].caption, x + 4, y + 2, cellWidth - 8, 12, juce::Justification::centredLeft);

            const juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (x + juce::jmax (4, (cellWidth - c.getWidth()) / 2), y + 18);
            g.reduceClipRegion (0, 0, cellWidth - 8, cellHeight - 20);
            c.paintEntireComponent (g, false);
        }

        return image;
    }

    // Renders and saves the sheet; returns the file written.
    juce::File write (const juce::String& name) const
    {
        saveGalleryImage (render(), name);
        return galleryFolder().getChildFile (name);
    }

private:
    struct Cell
    {
        juce::Component* component;
        juce::String caption;
    };

    int columns, cellWidth, cellHeight;
    std::vector<Cell> cells;
    std::vector<std::unique_ptr<juce::ImageComponent>> images;
};
} // namespace lantern::test

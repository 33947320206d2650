#pragma once

#include "wicker/theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <png.h>

#include <csetjmp>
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

// An opaque ARGB image as an RGB PNG, its rows unfiltered and compressed at zlib's fastest level.
// JUCE's writer keeps the alpha channel and leaves libpng to try every filter on every row and
// compress at its default level: for a full-size page that took most of the time of a test that
// audits it, where this takes a sixth of that and, for flat-coloured pages, writes a smaller file.
inline bool writeOpaquePng (const juce::Image& image, juce::OutputStream& out)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    std::vector<png_byte> pixels ((size_t) data.width * (size_t) data.height * 3);
    std::vector<png_bytep> rows ((size_t) data.height);

    for (int y = 0; y < data.height; ++y)
    {
        rows[(size_t) y] = pixels.data() + (size_t) y * (size_t) data.width * 3;

        for (int x = 0; x < data.width; ++x)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
            auto* rgb = rows[(size_t) y] + x * 3;
            rgb[0] = p->getRed();
            rgb[1] = p->getGreen();
            rgb[2] = p->getBlue();
        }
    }

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;

    if (info == nullptr)
    {
        png_destroy_write_struct (&png, nullptr);
        return false;
    }

    // libpng reports a failure by jumping back here.
    if (setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        return false;
    }

    png_set_write_fn (png, &out,
                      [] (png_structp p, png_bytep bytes, png_size_t size)
                      {
                          if (! static_cast<juce::OutputStream*> (png_get_io_ptr (p))->write (bytes, size))
                              png_error (p, "write failed");
                      },
                      nullptr);
    png_set_IHDR (png, info, (png_uint_32) data.width, (png_uint_32) data.height, 8, PNG_COLOR_TYPE_RGB,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter (png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level (png, 1);
    png_write_info (png, info);
    png_write_image (png, rows.data());
    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return true;
}

inline bool isOpaqueArgb (const juce::Image& image)
{
    if (image.getFormat() != juce::Image::ARGB)
        return false;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getAlpha() != 0xff)
                return false;

    return true;
}

// Writes the image as <build>/gallery/<name>; false when it could not be written.
inline bool saveGalleryImage (const juce::Image& image, const juce::String& name)
{
    const auto file = galleryFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    return isOpaqueArgb (image) ? writeOpaquePng (image, out) : juce::PNGImageFormat().writeImageToStream (image, out);
}

// The component painted over the workspace's ground colour, for pages that paint no background of
// their own.
inline juce::Image renderOnGround (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (wicker::theme::current().colour (wicker::theme::ColourRole::surfaceBase));
    c.paintEntireComponent (g, false);
    return image;
}

// How many pixels of every other row and column differ: enough to tell two page states apart
// without reading every pixel of a full-size render.
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return count;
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

/*
 * Caches drawables by index and builds each one lazily on its first get. A per-entry atomic flag
 * gives a lock-free fast path, and a mutex with a re-check makes sure the loader runs at most once
 * per index. Null results are cached as well. Drawing always works on a copy whose opaque white is
 * replaced by the requested colour, placed centred inside an inset rectangle.
 */
#include "wicker/widgets/SvgIcon.h"

namespace wicker::svg_icon
{
namespace
{
// Insets shrink the area on all sides, with width and height clamped at zero. For example, a 20x20
// area with inset 4 becomes a 12x12 target at offset (4,4).
void drawRecoloured (juce::Graphics& g, const juce::Drawable& drawable, juce::Rectangle<float> area,
                     juce::Colour colour, float inset)
{
    auto copy = recolouredCopy (drawable, colour);

    if (copy == nullptr)
        return;

    const juce::Rectangle<float> target (area.getX() + inset, area.getY() + inset,
                                         juce::jmax (0.0f, area.getWidth() - 2.0f * inset),
                                         juce::jmax (0.0f, area.getHeight() - 2.0f * inset));

    copy->drawWithin (g, target, juce::RectanglePlacement::centred, 1.0f);
}
} // namespace

// A negative count yields zero entries, and the flag array is sized to match.
IconSet::IconSet (int count, Loader iconLoader)
    : entries ((size_t) juce::jmax (0, count)),
      created (std::make_unique<std::atomic<bool>[]> (entries.size())),
      loader (std::move (iconLoader))
{
    for (size_t i = 0; i < entries.size(); ++i)
        created[i].store (false, std::memory_order_relaxed);
}

IconSet::~IconSet() = default;

const juce::Drawable* IconSet::get (int index)
{
    if (index < 0 || index >= size())
        return nullptr;

    const auto i = (size_t) index;

    // Fast path: once the flag is set, the entry is read without locking.
    if (created[i].load (std::memory_order_acquire))
        return entries[i].get();

    const std::lock_guard<std::mutex> lock (mutex);

    // Re-check under the lock so that a thread which waited on the mutex does not call the loader
    // a second time.
    if (! created[i].load (std::memory_order_relaxed))
    {
        if (loader)
            entries[i] = loader (index);

        // The release store pairs with the acquire load above, so readers on the fast path see the
        // finished entry.
        created[i].store (true, std::memory_order_release);
    }

    return entries[i].get();
}

// Returns an empty Painter for an out-of-range index or a null drawable.
Painter IconSet::painter (int index, int iconSize)
{
    if (const auto* drawable = get (index))
        return centeredPainter (drawable, iconSize);

    return {};
}

void IconSet::draw (juce::Graphics& g, int index, juce::Rectangle<float> area, juce::Colour colour, float inset)
{
    if (const auto* drawable = get (index))
        drawRecoloured (g, *drawable, area, colour, juce::jmax (0.0f, inset));
}

// Captures the raw pointer, so the drawable must outlive the returned painter. For example, area
// width 32 with size 20 gives an inset of 6, which also shrinks the height by 12.
Painter centeredPainter (const juce::Drawable* drawable, int size)
{
    return [drawable, size] (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour)
    {
        if (drawable == nullptr)
            return;

        // The horizontal slack around a size-wide icon, taken on all four sides.
        const auto inset = juce::jmax (0.0f, (area.getWidth() - (float) size) * 0.5f);
        drawRecoloured (g, *drawable, area, colour, inset);
    };
}

std::unique_ptr<juce::Drawable> recolouredCopy (const juce::Drawable& drawable, juce::Colour colour)
{
    // Only exactly opaque white is swapped. Other colours in the drawable stay as they are.
    auto copy = drawable.createCopy();

    if (copy != nullptr)
        copy->replaceColour (juce::Colour (0xffffffff), colour);

    return copy;
}
} // namespace wicker::svg_icon

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Vector icons painted in whatever colour a widget needs: the drawings use opaque white as their
// paint, and the painters replace it with the requested colour at every paint.
namespace wicker::svg_icon
{
// Draws an icon into an area in a colour; the icon type of the whole widget library.
using Painter = std::function<void (juce::Graphics&, const juce::Rectangle<float>&, juce::Colour)>;

using Loader = std::function<std::unique_ptr<juce::Drawable> (int index)>;

// A fixed number of icons, each built by the loader on first use and kept for the set's life.
// get may be reached from several threads; building is serialised and happens once per entry.
class IconSet
{
public:
    IconSet (int count, Loader loader);
    ~IconSet();

    int size() const noexcept { return (int) entries.size(); }

    // Null outside 0..count-1, or when the loader produced nothing for the icon.
    const juce::Drawable* get (int index);

    // An empty function when the icon is missing; callers test it before calling.
    Painter painter (int index, int size);

    // Draws the icon recoloured into area reduced by the inset on all sides (a negative inset
    // counts as 0); nothing when the icon is missing.
    void draw (juce::Graphics& g, int index, juce::Rectangle<float> area, juce::Colour colour, float inset);

private:
    std::vector<std::unique_ptr<juce::Drawable>> entries;
    // Read without the mutex with acquire; written under it with release once the entry is stored.
    std::unique_ptr<std::atomic<bool>[]> created;
    std::mutex mutex;
    Loader loader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconSet)
};

// A painter that draws the drawable (not owned, may be null) size px wide, centred in the area it
// is given and never larger than that area.
Painter centeredPainter (const juce::Drawable* drawable, int size);

// A copy of the drawable with every use of opaque white replaced by colour; null when the copy fails.
std::unique_ptr<juce::Drawable> recolouredCopy (const juce::Drawable& drawable, juce::Colour colour);
} // namespace wicker::svg_icon

#pragma once

#include "wicker/theme/Contrast.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

// Paints a component tree into an image while recording every text the typography helpers draw,
// then judges each visible text as a theme's contrast validation judges colours: the colour the
// text is drawn in (blended over its background by its own and its layers' opacity, and seen
// through anything translucent painted over it later) against the background it is drawn on; then
// fit, and overlap with other texts. Texts that something painted over later (an overlay, a scrim)
// are left out. The antialiased edge pixels of a glyph are not what is judged: every text face
// leaves fainter edges than its colour, and WCAG's minimums are set on the colour.
namespace lantern::test
{
// The software renderer, with the device transform and the opacity of nested transparency layers
// made visible, so that recorded boxes can be placed in the final image.
class AuditRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit AuditRenderer (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    std::function<void()> onOutermostLayerEnded;

    void beginTransparencyLayer (float opacity) override
    {
        const auto bounds = stack->clip != nullptr ? stack->clip->getClipBounds() : juce::Rectangle<int>();
        layers.push_back ({ offset() + bounds.getPosition(), alpha() * opacity });
        juce::LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
    }

    void endTransparencyLayer() override
    {
        juce::LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
        layers.pop_back();

        if (layers.empty() && onOutermostLayerEnded)
            onOutermostLayerEnded();
    }

    juce::AffineTransform deviceTransform() const
    {
        const auto o = offset();
        return stack->transform.getTransform().translated ((float) o.x, (float) o.y);
    }

    float alpha() const { return layers.empty() ? 1.0f : layers.back().alpha; }
    bool insideLayer() const { return ! layers.empty(); }

private:
    struct Layer
    {
        juce::Point<int> offset;
        float alpha;
    };

    juce::Point<int> offset() const { return layers.empty() ? juce::Point<int>() : layers.back().offset; }

    std::vector<Layer> layers;
};

struct AuditedText
{
    wicker::typography::DrawnText drawn;
    juce::Rectangle<int> box;       // the ink in image pixels
    juce::Rectangle<int> areaBox;   // the box it was given, in image pixels
    juce::Rectangle<int> clipBox;   // the clip it was drawn through, in image pixels
    float alpha = 1.0f;             // colour alpha times the layers' opacity
    float layerAlpha = 1.0f;        // the opacity of the components it was drawn in
    juce::Image drawnPixels;        // the box right after the text was drawn (and its layers merged)
    bool occluded = false;
    bool scrolledOut = false;       // cut by the edge of a scrolling view: a row scrolled partly out
    juce::Colour drawnBackground;   // what lay behind the text right after it was drawn
    juce::Colour background;        // what lies behind it in the final image
    juce::Colour effective;         // the text's drawn colour as it shows in the final image
    double contrast = 21.0;
};

inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

// The colour most of the box's pixels share (in 16-level bins), leaving out pixels near the text's
// own colour: the text's background, robust against glyph edges and small marks in the box.
inline juce::Colour dominantBackground (const juce::Image& pixels, juce::Colour textColour)
{
    struct Bin { int count = 0; juce::int64 r = 0, g = 0, b = 0; };
    std::map<int, Bin> bins;

    for (int y = 0; y < pixels.getHeight(); ++y)
    {
        for (int x = 0; x < pixels.getWidth(); ++x)
        {
            const auto p = pixels.getPixelAt (x, y);

            if (colourDistance (p, textColour) < 40)
                continue;

            auto& bin = bins[(p.getRed() >> 4) << 8 | (p.getGreen() >> 4) << 4 | (p.getBlue() >> 4)];
            ++bin.count;
            bin.r += p.getRed();
            bin.g += p.getGreen();
            bin.b += p.getBlue();
        }
    }

    if (bins.empty())
        return textColour;

    const auto& best = std::max_element (bins.begin(), bins.end(),
                                         [] (const auto& a, const auto& b) { return a.second.count < b.second.count; })->second;
    return juce::Colour ((juce::uint8) (best.r / best.count), (juce::uint8) (best.g / best.count), (juce::uint8) (best.b / best.count));
}

// How much of a glyph's difference from its background is left in the final image: 1 when nothing
// was painted over it, less under a translucent veil. Averaged over the glyph's stronger pixels, so
// that the rounding of each single pixel does not count.
inline double visibleShare (const juce::Image& drawn, juce::Colour drawnBackground, const juce::Image& now, juce::Colour background)
{
    auto strongest = 0;

    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 0; x < drawn.getWidth(); ++x)
            strongest = std::max (strongest, colourDistance (drawn.getPixelAt (x, y), drawnBackground));

    // Too faint a glyph to tell a veil by; judged as drawn.
    if (strongest < 24)
        return 1.0;

    juce::int64 before = 0, after = 0;

    for (int y = 0; y < drawn.getHeight(); ++y)
    {
        for (int x = 0; x < drawn.getWidth(); ++x)
        {
            if (const auto d = colourDistance (drawn.getPixelAt (x, y), drawnBackground); d * 2 >= strongest)
            {
                before += d;
                after += colourDistance (now.getPixelAt (x, y), background);
            }
        }
    }

    return std::min ((double) after / (double) before, 1.0);
}

// The background a text was drawn on, as it shows in the final image: the pixels of its box that
// held that background when the text was drawn, as they are now. A box with none of them falls
// back to the colour most of its surroundings share.
inline juce::Colour backgroundNow (const juce::Image& drawn, juce::Colour drawnBackground, const juce::Image& now,
                                   const juce::Image& surroundings, juce::Colour textColour)
{
    juce::int64 r = 0, g = 0, b = 0, count = 0;

    for (int y = 0; y < drawn.getHeight(); ++y)
    {
        for (int x = 0; x < drawn.getWidth(); ++x)
        {
            if (colourDistance (drawn.getPixelAt (x, y), drawnBackground) > 4)
                continue;

            const auto p = now.getPixelAt (x, y);
            r += p.getRed();
            g += p.getGreen();
            b += p.getBlue();
            ++count;
        }
    }

    if (count == 0)
        return dominantBackground (surroundings, textColour);

    return juce::Colour ((juce::uint8) (r / count), (juce::uint8) (g / count), (juce::uint8) (b / count));
}

// The colour most pixels of an area share (in 16-level bins): a fill or a track as it landed.
inline juce::Colour mostFrequentColour (const juce::Image& pixels)
{
    return dominantBackground (pixels, juce::Colours::transparentBlack);
}

// The surface a measured background belongs to: a colour the painted gradient of one of the
// theme's surface styles passes through (each channel between the gradient's ends, give or take 2)
// is that surface, judged at its own colour as a theme's contrast validation judges it. Anything
// else (a veil, a tint, a blend) is judged as measured.
inline std::function<juce::Colour (juce::Colour)> paintedSurfaces (const wicker::theme::Theme& theme)
{
    struct Band
    {
        juce::Colour fill, lo, hi;
    };

    std::vector<Band> bands;

    for (int role = 0; role < wicker::theme::numSurfaceRoles; ++role)
    {
        const auto style = theme.surface ((wicker::theme::SurfaceRole) role);
        const auto fill = theme.colour (style.fill);

        if (! style.recessed)
            bands.push_back ({ fill, fill.darker (style.bottomShade), fill.brighter (style.topLift) });
    }

    return [bands] (juce::Colour measured)
    {
        const auto within = [measured] (const Band& b)
        {
            const auto in = [] (int v, int a, int c) { return v >= std::min (a, c) - 2 && v <= std::max (a, c) + 2; };
            return in (measured.getRed(), b.lo.getRed(), b.hi.getRed()) && in (measured.getGreen(), b.lo.getGreen(), b.hi.getGreen())
                   && in (measured.getBlue(), b.lo.getBlue(), b.hi.getBlue());
        };

        const Band* best = nullptr;

        for (const auto& b : bands)
            if (within (b) && (best == nullptr || colourDistance (measured, b.fill) < colourDistance (measured, best->fill)))
                best = &b;

        return best != nullptr ? best->fill : measured;
    };
}

// A bar, ring or fill and what lies next to it, told apart at 3:1 as the screenshot shows them.
struct AuditedIndicator
{
    juce::String name;
    juce::Rectangle<int> mark, neighbour;   // image pixels, both sampled inside
    juce::Colour markColour, neighbourColour;
    double contrast = 21.0;
};

inline AuditedIndicator judgeIndicator (const juce::Image& image, juce::String name, juce::Rectangle<int> mark,
                                        juce::Rectangle<int> neighbour)
{
    AuditedIndicator i;
    i.name = std::move (name);
    i.mark = mark.getIntersection (image.getBounds());
    i.neighbour = neighbour.getIntersection (image.getBounds());

    if (i.mark.isEmpty() || i.neighbour.isEmpty())
        return i;

    i.markColour = mostFrequentColour (image.getClippedImage (i.mark));
    i.neighbourColour = mostFrequentColour (image.getClippedImage (i.neighbour));
    i.contrast = wicker::theme::contrast::contrastRatio (i.markColour, i.neighbourColour);
    return i;
}

inline juce::String describe (const AuditedIndicator& i)
{
    return i.name + " #" + i.markColour.toDisplayString (false) + " at " + i.mark.toString() + " beside #"
           + i.neighbourColour.toDisplayString (false) + " at " + i.neighbour.toString() + ", " + juce::String (i.contrast, 2) + ":1";
}

class TextAudit : private wicker::typography::TextRecorder
{
public:
    struct Finding
    {
        juce::String kind;
        const AuditedText* text;
        const AuditedText* other = nullptr;
        double severity;    // lower is worse
    };

    // A text of a disabled control or an inactive part, judged against 3:1.
    std::function<bool (const AuditedText&)> isDisabled;

    // Where views scroll their rows (image pixels): a text whose box crosses the clip there is a
    // row scrolled partly out of view, not a text too big for its place.
    std::vector<juce::Rectangle<int>> scrollingViews;

    // Maps a measured background to the surface it belongs to (see paintedSurfaces); none keeps
    // every background as measured.
    std::function<juce::Colour (juce::Colour)> surfaceOf;

    // Parts under a translucent veil that must still be read (an oscillator that follows the other):
    // the veil changes every pixel there, but what shows through is judged, not left out.
    std::vector<juce::Rectangle<int>> veiledViews;

    void paint (juce::Component& component)
    {
        image = juce::Image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        AuditRenderer renderer (image);
        renderer.onOutermostLayerEnded = [this] { takePendingSnapshots(); };
        context = &renderer;

        {
            const wicker::typography::ScopedTextRecorder scope (*this);
            juce::Graphics g (renderer);
            component.paintEntireComponent (g, true);
        }

        context = nullptr;
        takePendingSnapshots();
        judge();
    }

    const juce::Image& getImage() const { return image; }
    const std::vector<AuditedText>& getTexts() const { return texts; }

    std::vector<Finding> findings() const
    {
        std::vector<Finding> result;
        std::vector<const AuditedText*> visible;

        for (const auto& t : texts)
        {
            if (t.occluded || t.scrolledOut || t.box.isEmpty())
                continue;

            visible.push_back (&t);
            // Text in a component dimmed below 0.6 (a bypassed or inactive section) is shown as
            // disabled; the tiers' ordinary alphas stay at 0.7 and above.
            const auto disabled = t.drawn.disabled || t.layerAlpha < 0.6f || (isDisabled && isDisabled (t));
            const auto large = t.drawn.font.getHeight() >= 14.0f;
            namespace contrast = wicker::theme::contrast;
            const auto minimum = (double) (disabled || large ? contrast::minimumNonTextContrast : contrast::minimumTextContrast);

            // The colour a text lands in is read back from blends the renderer rounds channel by
            // channel, layer by layer: up to two steps, about 0.05 on the ratio.
            constexpr auto roundingAllowance = 0.05;

            if (t.contrast < minimum - roundingAllowance)
                result.push_back ({ "contrast < " + juce::String (minimum, 1), &t, nullptr, t.contrast - minimum });

            if (t.drawn.shortened)
                result.push_back ({ "shortened", &t, nullptr, 0.0 });

            if (t.drawn.overflowing)
                result.push_back ({ "overflowing", &t, nullptr, 0.0 });
        }

        for (size_t i = 0; i < visible.size(); ++i)
        {
            for (size_t j = i + 1; j < visible.size(); ++j)
            {
                const auto& a = *visible[i];
                const auto& b = *visible[j];

                // The same text drawn twice in one place is one text (a label redrawn in a state colour).
                if (a.drawn.text == b.drawn.text && a.box == b.box)
                    continue;

                const auto overlap = a.box.reduced (1).getIntersection (b.box.reduced (1));

                if (! overlap.isEmpty())
                    result.push_back ({ "overlaps", &a, &b, 0.0 });
            }
        }

        std::stable_sort (result.begin(), result.end(), [] (const Finding& x, const Finding& y) { return x.severity < y.severity; });
        return result;
    }

    static juce::String describe (const AuditedText& t)
    {
        return "\"" + t.drawn.text.substring (0, 40) + "\" at " + t.box.toString() + ", " + juce::String (t.drawn.font.getHeight(), 1)
               + " px, #" + t.effective.toDisplayString (false) + " (#" + t.drawn.colour.toDisplayString (false) + " at "
               + juce::String (juce::roundToInt (t.alpha * 100.0f)) + " %) on #" + t.background.toDisplayString (false)
               + ", " + juce::String (t.contrast, 2) + ":1";
    }

    // The worst ten findings, one per line.
    static juce::String table (const std::vector<Finding>& found)
    {
        juce::String out;
        out << found.size() << " findings; the worst ten:\n";

        for (size_t i = 0; i < std::min<size_t> (10, found.size()); ++i)
        {
            const auto& f = found[i];
            out << "  " << f.kind.paddedRight (' ', 16) << describe (*f.text);

            if (f.other != nullptr)
                out << "  WITH  " << describe (*f.other);

            out << "\n";
        }

        return out;
    }

private:
    void textDrawn (juce::Graphics& g, const wicker::typography::DrawnText& drawn) override
    {
        if (&g.getInternalContext() != context)
            return;

        AuditedText t;
        t.drawn = drawn;
        const auto transform = context->deviceTransform();
        t.box = drawn.ink.transformedBy (transform).getSmallestIntegerContainer().getIntersection (image.getBounds());
        t.areaBox = drawn.area.transformedBy (transform).getSmallestIntegerContainer();
        t.clipBox = g.getClipBounds().toFloat().transformedBy (transform).getSmallestIntegerContainer();
        t.layerAlpha = context->alpha();
        t.alpha = drawn.colour.getFloatAlpha() * t.layerAlpha;
        texts.push_back (std::move (t));

        if (! context->insideLayer())
            takePendingSnapshots();
    }

    void takePendingSnapshots()
    {
        for (; snapshotsTaken < texts.size(); ++snapshotsTaken)
        {
            auto& t = texts[snapshotsTaken];
            t.drawnPixels = image.getClippedImage (t.box).createCopy();
            t.drawnBackground = dominantBackground (image.getClippedImage (t.box.expanded (2).getIntersection (image.getBounds())),
                                                    t.drawn.colour.withAlpha (1.0f));
        }
    }

    void judge()
    {
        for (auto& t : texts)
        {
            if (t.box.isEmpty())
                continue;

            const auto now = image.getClippedImage (t.box);
            const auto opaqueText = t.drawn.colour.withAlpha (1.0f);
            const auto before = dominantBackground (t.drawnPixels, opaqueText);
            int changed = 0, glyphs = 0, glyphsChanged = 0;

            for (int y = 0; y < now.getHeight(); ++y)
            {
                for (int x = 0; x < now.getWidth(); ++x)
                {
                    const auto drawnPixel = t.drawnPixels.getPixelAt (x, y);
                    const auto distance = colourDistance (now.getPixelAt (x, y), drawnPixel);
                    changed += distance > 3 ? 1 : 0;

                    if (colourDistance (drawnPixel, before) > 12)
                    {
                        ++glyphs;
                        glyphsChanged += distance > 12 ? 1 : 0;
                    }
                }
            }

            // An overlay of a similar colour changes every pixel a little; a later mark in a corner
            // of the box (a focus ring, a badge) changes a few a lot. An opaque overlay in the page's
            // own colour leaves the background as it was but wipes the glyphs.
            t.occluded = changed * 4 > now.getWidth() * now.getHeight() || (glyphs > 0 && glyphsChanged * 2 > glyphs);

            for (const auto& view : veiledViews)
                if (view.contains (t.box.getCentre()))
                    t.occluded = false;

            for (const auto& view : scrollingViews)
                if (view.intersects (t.areaBox) && (t.areaBox.getY() < t.clipBox.getY() || t.areaBox.getBottom() > t.clipBox.getBottom()))
                    t.scrolledOut = true;

            // The text's colour as drawn over what lay behind it, then carried through whatever
            // was painted over both since (nothing, or a veil that keeps only part of the glyph's
            // difference from its background).
            t.background = backgroundNow (t.drawnPixels, t.drawnBackground, now,
                                          image.getClippedImage (t.box.expanded (2).getIntersection (image.getBounds())), opaqueText);
            const auto share = (float) visibleShare (t.drawnPixels, t.drawnBackground, now, t.background);

            if (surfaceOf)
            {
                t.drawnBackground = surfaceOf (t.drawnBackground);
                t.background = surfaceOf (t.background);
            }

            const auto drawnColour = t.drawnBackground.interpolatedWith (opaqueText, t.alpha);
            const auto channel = [share] (juce::uint8 background, juce::uint8 drawnBackground, juce::uint8 drawn)
            {
                return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) background + share * ((float) drawn - (float) drawnBackground)));
            };
            t.effective = juce::Colour (channel (t.background.getRed(), t.drawnBackground.getRed(), drawnColour.getRed()),
                                        channel (t.background.getGreen(), t.drawnBackground.getGreen(), drawnColour.getGreen()),
                                        channel (t.background.getBlue(), t.drawnBackground.getBlue(), drawnColour.getBlue()));
            t.contrast = wicker::theme::contrast::contrastRatio (t.effective, t.background);

        }
    }

    juce::Image image;
    AuditRenderer* context = nullptr;
    std::vector<AuditedText> texts;
    size_t snapshotsTaken = 0;
};
} // namespace lantern::test

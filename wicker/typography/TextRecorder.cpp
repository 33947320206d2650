/*
 * Draws text through juce::Graphics and, when a recorder is installed on the painting thread, lays
 * the same text out again in a GlyphArrangement to report where its glyphs land and whether it
 * fit. A thread-local pointer holds the installed recorder, and ScopedTextRecorder swaps it in and
 * restores the previous one, so nested scopes unwind in reverse. Both drawing helpers paint first,
 * return early when nothing is reported, judge whether the text was shortened, and then call
 * report, which measures the ink, flags overflow and hands the result to the recorder.
 */
#include "wicker/typography/TextRecorder.h"

namespace wicker::typography
{
namespace
{
// Kept per thread, so a thread reports only to the recorder it installed itself; null means no
// text is reported.
thread_local TextRecorder* active = nullptr;

// Width of the glyph bounding box of the text set unwrapped on one line, whatever box it will
// later be drawn into.
float naturalWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// Lines the text needs when wrapped at the width; a word wider than the width counts as too many.
int wrappedLineCount (const juce::Font& font, const juce::String& text, float width)
{
    // Words are split on spaces and newlines and allowed half a pixel of slack. The maximum int
    // makes any line limit compare as exceeded.
    for (const auto& word : juce::StringArray::fromTokens (text, " \n", {}))
        if (naturalWidth (font, word) > width + 0.5f)
            return std::numeric_limits<int>::max();

    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, text, 0.0f, 0.0f, width, juce::Justification::left);
    int lines = 0;
    float lastBaseline = std::numeric_limits<float>::lowest();

    // Lines are counted by distinct baselines: a glyph whose baseline lies more than half a pixel
    // below the last one starts a line, so baselines 10, 10, 24, 24 give two.
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto baseline = glyphs.getGlyph (i).getBaselineY();

        if (baseline > lastBaseline + 0.5f)
        {
            ++lines;
            lastBaseline = baseline;
        }
    }

    return lines;
}

void report (juce::Graphics& g, DrawnText&& drawn, const juce::GlyphArrangement& glyphs)
{
    // Overflowing means the font is more than a pixel taller than the box (a 14 px font in a 12 px
    // box), or the ink reaches more than half a pixel past the clip. Callers must have checked
    // that a recorder is active.
    drawn.ink = glyphs.getBoundingBox (0, -1, true);
    const auto clip = g.getClipBounds().toFloat();

    if (drawn.font.getHeight() > drawn.area.getHeight() + 1.0f || ! clip.expanded (0.5f).contains (drawn.ink))
        drawn.overflowing = true;

    active->textDrawn (g, drawn);
}
} // namespace

ScopedTextRecorder::ScopedTextRecorder (TextRecorder& recorder) noexcept : previous (active)
{
    active = &recorder;
}

ScopedTextRecorder::~ScopedTextRecorder()
{
    active = previous;
}

TextRecorder* activeTextRecorder() noexcept
{
    return active;
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour,
                     juce::Justification justification, int maxLines, float minimumHorizontalScale, bool disabled)
{
    g.setColour (colour);
    g.drawFittedText (text, area, justification, maxLines, minimumHorizontalScale);

    // This check comes after drawing, so what is painted does not depend on the recorder. Empty
    // text, an empty box or a box outside the clip is never reported.
    if (active == nullptr || text.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    const auto font = g.getCurrentFont();
    const auto box = area.toFloat();
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification,
                          maxLines, minimumHorizontalScale);

    // A maxLines below 1 counts as one line. Three wrapped lines in a two-line box count as
    // shortened.
    const auto lines = juce::jmax (1, maxLines);
    const auto shortened = lines == 1 ? naturalWidth (font, text.trim()) > box.getWidth() + 0.5f
                                      : wrappedLineCount (font, text.trim(), box.getWidth()) > lines;

    report (g, { text, box, {}, font, colour, shortened, false, disabled }, glyphs);
}

void drawSingleLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                     juce::Justification justification, bool useEllipses, bool disabled)
{
    g.setColour (colour);
    g.drawText (text, area, justification, useEllipses);

    if (active == nullptr || text.isEmpty() || area.isEmpty()
        || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    const auto font = g.getCurrentFont();
    juce::GlyphArrangement glyphs;
    // The line is cut to the width and then justified into the box, so the ink matches what
    // drawText painted.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), useEllipses);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);

    const auto shortened = naturalWidth (font, text) > area.getWidth() + 0.5f;
    report (g, { text, area, {}, font, colour, shortened, false, disabled }, glyphs);
}
} // namespace wicker::typography

#pragma once

#include <juce_graphics/juce_graphics.h>

// A test hook in the text drawing of the widget library and the editor: while a recorder is
// installed on the painting thread, every text drawn through the typography helpers (and the
// look-and-feel's text paths, which use them) is reported with its box, font, colour and fit.
// Without a recorder the helpers cost one thread-local read.
namespace wicker::typography
{
struct DrawnText
{
    juce::String text;              // as drawn, capitals applied
    juce::Rectangle<float> area;    // the box it was given, in the context's coordinates
    juce::Rectangle<float> ink;     // where the glyphs landed after fitting
    juce::Font font;
    juce::Colour colour;
    bool shortened = false;         // squashed, wrapped past its lines or cut to fit the box
    bool overflowing = false;       // taller than its box, or drawn past the clip
    bool disabled = false;          // the text of a disabled control
};

class TextRecorder
{
public:
    virtual ~TextRecorder() = default;
    // Called right after the text was drawn into the context.
    virtual void textDrawn (juce::Graphics& g, const DrawnText& text) = 0;
};

// Installs a recorder on the calling thread for the object's life; the previous one comes back
// afterwards, so scopes nest.
class ScopedTextRecorder
{
public:
    explicit ScopedTextRecorder (TextRecorder& recorder) noexcept;
    ~ScopedTextRecorder();

    ScopedTextRecorder (const ScopedTextRecorder&) = delete;
    ScopedTextRecorder& operator= (const ScopedTextRecorder&) = delete;

private:
    TextRecorder* previous;
};

TextRecorder* activeTextRecorder() noexcept;

// Graphics::drawFittedText in the given colour and the context's current font, reported.
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour,
                     juce::Justification justification, int maxLines, float minimumHorizontalScale = 0.0f,
                     bool disabled = false);

// Graphics::drawText (one line, cut or ended with an ellipsis when too wide), reported.
void drawSingleLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                     juce::Justification justification, bool useEllipses, bool disabled = false);
} // namespace wicker::typography

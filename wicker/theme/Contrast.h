#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

// The one rule every colour of the editor is held to: WCAG contrast judged on the colour a thing
// is drawn in (blended over what it is drawn on when it is translucent) against that background,
// as a theme's contrast validation judges it. The palette, the bars and the dimmed sections all
// call these.
namespace wicker::theme::contrast
{
// Text and values: WCAG AA for body text.
inline constexpr float minimumTextContrast = 4.5f;
// Everything that is not read as text (bars, tracks, rings, a disabled or dimmed control's
// captions, which show state rather than content): WCAG's non-text minimum.
inline constexpr float minimumNonTextContrast = 3.0f;

// WCAG contrast ratio of two colours' opaque parts (1..21).
float contrastRatio (juce::Colour a, juce::Colour b);

// What a translucent colour lands as over an opaque background.
juce::Colour drawnColour (juce::Colour colour, juce::Colour background);

// Backgrounds are given as a braced list where they are fixed, or as a vector where they are gathered.
using Backgrounds = std::vector<juce::Colour>;

// True when the colour, as drawn over each background, stands minimum from it.
bool meets (juce::Colour colour, std::initializer_list<juce::Colour> backgrounds, float minimum);
bool meets (juce::Colour colour, const Backgrounds& backgrounds, float minimum);

// The colour moved towards target by the least amount (in JUCE's 1/255 interpolation steps) for
// it to stand minimum from every background, judged as it lands on each; the colour itself when it
// already does, target when nothing short of it does. The colour keeps its alpha.
juce::Colour withContrast (juce::Colour colour, std::initializer_list<juce::Colour> backgrounds, float minimum,
                           juce::Colour target);
juce::Colour withContrast (juce::Colour colour, const Backgrounds& backgrounds, float minimum, juce::Colour target);

// As above, towards black or white: whichever gets there by the smaller change, or, when neither
// does, whichever stands further from the backgrounds.
juce::Colour withContrast (juce::Colour colour, std::initializer_list<juce::Colour> backgrounds, float minimum);
juce::Colour withContrast (juce::Colour colour, const Backgrounds& backgrounds, float minimum);

// A bar's two colours: its track stands minimumNonTextContrast from every background it lies on, and
// its fill as far from the track and, where there is room for both, from those backgrounds (its
// ends and a handle touch them). Each keeps its own colour where that already does; a translucent
// track is taken as it lands on the first background.
struct BarColours
{
    juce::Colour track, fill;
};

BarColours barColours (juce::Colour track, juce::Colour fill, std::initializer_list<juce::Colour> backgrounds);

// The smallest alpha from wanted up (in hundredths) at which text, drawn inside a component
// dimmed to that alpha over surface and then seen through veil (which may be transparent), still
// stands minimum from what surrounds it; 1 when only full opacity does.
float readableAlpha (juce::Colour text, juce::Colour surface, float wanted, float minimum, juce::Colour veil = {});
} // namespace wicker::theme::contrast

/*
 * Applies the contrast rules by first blending a colour onto each background, then measuring the
 * WCAG ratio of what lands. The adjusters step from a colour towards a target, or towards both
 * black and white, and return the first colour that stands the minimum from every background.
 * barColours chains these for a track and its fill. readableAlpha searches upward for a component
 * alpha at which dimmed text still reads.
 */
#include "wicker/theme/Contrast.h"

#include "wicker/theme/Theme.h"

#include <algorithm>

namespace wicker::theme::contrast
{
namespace
{
// Starts at 21, the highest ratio there is, so an empty range of backgrounds passes any minimum.
float weakest (juce::Colour colour, const juce::Colour* begin, const juce::Colour* end)
{
    auto result = 21.0f;

    for (auto* b = begin; b != end; ++b)
        result = std::min (result, contrastRatio (drawnColour (colour, *b), *b));

    return result;
}

juce::Colour towards (juce::Colour colour, juce::Colour target, const juce::Colour* begin, const juce::Colour* end, float minimum)
{
    const auto alpha = colour.getAlpha();
    const auto opaque = colour.withAlpha ((juce::uint8) 255);
    target = target.withAlpha ((juce::uint8) 255);

    // Step 0 is the colour itself, so a colour that already passes comes back unchanged. Each step
    // costs one ratio per background, for at most 256 steps.
    for (int step = 0; step <= 255; ++step)
        if (const auto c = opaque.interpolatedWith (target, (float) step / 255.0f).withAlpha (alpha); weakest (c, begin, end) >= minimum)
            return c;

    return target.withAlpha (alpha);
}

juce::Colour towardsBlackOrWhite (juce::Colour colour, const juce::Colour* begin, const juce::Colour* end, float minimum)
{
    const auto black = juce::Colours::black, white = juce::Colours::white;
    const auto toBlack = towards (colour, black, begin, end, minimum);
    const auto toWhite = towards (colour, white, begin, end, minimum);
    const auto blackPasses = weakest (toBlack, begin, end) >= minimum;
    const auto whitePasses = weakest (toWhite, begin, end) >= minimum;
    // Measures the change as the summed difference of the three colour channels, ignoring alpha.
    const auto distance = [colour] (juce::Colour c)
    {
        return std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen()) + std::abs (c.getBlue() - colour.getBlue());
    };

    if (blackPasses && whitePasses)
        return distance (toBlack) <= distance (toWhite) ? toBlack : toWhite;

    if (blackPasses || whitePasses)
        return blackPasses ? toBlack : toWhite;

    // When neither passes, the one with the higher weakest ratio wins.
    return weakest (toBlack, begin, end) >= weakest (toWhite, begin, end) ? toBlack : toWhite;
}
} // namespace

float contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a);
    const auto lb = relativeLuminance (b);
    // The 0.05 offsets keep the ratio finite. White on black gives 1.05 / 0.05 = 21; a colour on
    // itself gives 1.
    return (std::max (la, lb) + 0.05f) / (std::min (la, lb) + 0.05f);
}

juce::Colour drawnColour (juce::Colour colour, juce::Colour background)
{
    // Each channel moves from the background by the colour's alpha in 256ths, cut towards the
    // background, as JUCE's blending moves it: what is judged is what lands.
    const auto amount = colour.getAlpha() == 255 ? 256 : (int) colour.getAlpha();
    const auto channel = [amount] (juce::uint8 from, juce::uint8 to)
    {
        return (juce::uint8) ((int) from + ((int) to - (int) from) * amount / 256);
    };

    // The result is built from the three colour channels alone, so it is opaque.
    return juce::Colour (channel (background.getRed(), colour.getRed()), channel (background.getGreen(), colour.getGreen()),
                         channel (background.getBlue(), colour.getBlue()));
}

bool meets (juce::Colour colour, std::initializer_list<juce::Colour> backgrounds, float minimum)
{
    return weakest (colour, backgrounds.begin(), backgrounds.end()) >= minimum;
}

bool meets (juce::Colour colour, const Backgrounds& backgrounds, float minimum)
{
    return weakest (colour, backgrounds.data(), backgrounds.data() + backgrounds.size()) >= minimum;
}

juce::Colour withContrast (juce::Colour colour, std::initializer_list<juce::Colour> backgrounds, float minimum, juce::Colour target)
{
    return towards (colour, target, backgrounds.begin(), backgrounds.end(), minimum);
}

juce::Colour withContrast (juce::Colour colour, const Backgrounds& backgrounds, float minimum, juce::Colour target)
{
    return towards (colour, target, backgrounds.data(), backgrounds.data() + backgrounds.size(), minimum);
}

juce::Colour withContrast (juce::Colour colour, std::initializer_list<juce::Colour> backgrounds, float minimum)
{
    return towardsBlackOrWhite (colour, backgrounds.begin(), backgrounds.end(), minimum);
}

juce::Colour withContrast (juce::Colour colour, const Backgrounds& backgrounds, float minimum)
{
    return towardsBlackOrWhite (colour, backgrounds.data(), backgrounds.data() + backgrounds.size(), minimum);
}

BarColours barColours (juce::Colour track, juce::Colour fill, std::initializer_list<juce::Colour> backgrounds)
{
    BarColours result { track, fill };

    // With no backgrounds, both colours come back as given.
    if (backgrounds.size() == 0)
        return result;

    const auto background = *backgrounds.begin();
    // The fill is judged as it lands on the track, and it must stand from the track and every
    // background together.
    const auto fillOn = [&backgrounds, fill] (juce::Colour t)
    {
        Backgrounds under (backgrounds);
        under.push_back (t);
        return withContrast (drawnColour (fill, t), under, minimumNonTextContrast);
    };

    // A translucent track is judged only as it lands on the first background, then held against
    // all of them.
    result.track = withContrast (drawnColour (track, background), backgrounds, minimumNonTextContrast);
    result.fill = fillOn (result.track);

    // A track far from its background can leave no colour 3:1 from both: the faintest track that
    // still shows its range, in the same direction, makes room for the fill beyond it.
    if (! meets (result.fill, { result.track }, minimumNonTextContrast) || ! meets (result.fill, backgrounds, minimumNonTextContrast))
    {
        result.track = withContrast (background, backgrounds, minimumNonTextContrast, result.track);
        result.fill = fillOn (result.track);
    }

    // A mid-tone background leaves no room for two steps of 3:1 on one side: the fill then only
    // has to show its amount on the track, whichever side of it that takes.
    if (! meets (result.fill, { result.track }, minimumNonTextContrast))
        result.fill = withContrast (drawnColour (fill, result.track), { result.track }, minimumNonTextContrast);

    return result;
}

float readableAlpha (juce::Colour text, juce::Colour surface, float wanted, float minimum, juce::Colour veil)
{
    const auto seen = [veil] (juce::Colour c) { return drawnColour (veil, c); };
    // The surface is taken as opaque whatever alpha it was given.
    surface = surface.withAlpha (1.0f);

    // Starts at wanted, held to 0..1, and rises by 0.01, so wanted 0.4 tries 0.40, 0.41 and so on.
    // A wanted of 1 or more returns 1 at once. With the default transparent veil, drawnColour
    // changes nothing, so both sides are judged as they are.
    for (auto alpha = juce::jlimit (0.0f, 1.0f, wanted); alpha < 1.0f; alpha += 0.01f)
        if (contrastRatio (seen (drawnColour (text.withMultipliedAlpha (alpha), surface)), seen (surface)) >= minimum)
            return alpha;

    return 1.0f;
}
} // namespace wicker::theme::contrast

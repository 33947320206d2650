/*
 * Turns the routable controls' modulation choices into a popup menu and supplies the menu's inline
 * depth slider. build reads a Model and adds items whose numbers come from the header's constants,
 * so the caller can dispatch the chosen result. When the menu has a summary, the depth slider is a
 * custom item: while it is dragged it calls begin once, set on every move and end on release, then
 * closes the menu with its own item number.
 */
#include "wicker/widgets/KnobModulationMenu.h"

#include "wicker/theme/Contrast.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/TextRecorder.h"
#include "wicker/typography/Typography.h"

#include <cmath>

namespace wicker::widgets
{
int sourceIndexForDescription (const juce::var& description)
{
    // Integers pass through unchecked, so 9 or -1 come back as they are; range checks are left to
    // callers such as ModulationHooks::sourceFor.
    if (description.isInt() || description.isInt64())
        return static_cast<int> (static_cast<juce::int64> (description));

    if (! description.isString())
        return 0;

    static const char* const ids[] = { "velocity", "key", "modwheel", "aftertouch", "lfo1", "dcw1Env", "dcw2Env" };
    const auto text = description.toString();

    // A match at index i yields i + 1, so "velocity" is 1 and "dcw2Env" is 7, leaving 0 free for
    // "no source".
    for (int i = 0; i < 7; ++i)
        if (text == ids[i])
            return i + 1;

    return 0;
}

namespace modulation_menu
{
juce::PopupMenu build (const Model& model)
{
    juce::PopupMenu menu;

    // With no source names there is no source section at all, so the depth slider and "Remove
    // modulation" go too, even when their callbacks exist.
    if (! model.sourceNames.isEmpty() && model.canPickSource)
    {
        juce::PopupMenu sources;

        // Item numbers start at firstSource, so the first name is 101 and the callee subtracts 100
        // to get a 1-based source.
        for (int i = 0; i < model.sourceNames.size(); ++i)
            sources.addItem (firstSource + i, model.sourceNames[i]);

        if (model.summary.isNotEmpty())
        {
            menu.addSectionHeader (model.summary);

            if (model.depthAvailable)
            {
                menu.addCustomItem (depthSlider,
                                    std::make_unique<DepthSliderItem> (model.depthColour, model.depth,
                                                                       model.depthBegin, model.depthSet, model.depthEnd),
                                    nullptr, "Modulation depth");
                menu.addSeparator();
            }

            menu.addSubMenu ("Modulate from", sources);

            if (model.canRemove)
                menu.addItem (removeModulation, "Remove modulation");

            menu.addSeparator();
        }
        else
        {
            // Without a summary only the source picker is offered; removal and depth editing need
            // the summary branch.
            menu.addSubMenu ("Modulate from", sources);
        }
    }

    if (model.hasMidiLearn)
        menu.addItem (midiLearn, model.midiLearnActive ? "Cancel MIDI learn" : "MIDI learn");

    menu.addItem (resetToDefault, "Reset to default");
    menu.addItem (copyValue, "Copy value");
    menu.addItem (pasteValue, "Paste value");
    menu.addItem (enterValue, "Enter value...");

    if (model.canReveal)
    {
        menu.addSeparator();
        menu.addItem (revealInMatrix, "Reveal in matrix");
    }

    return menu;
}
} // namespace modulation_menu

// A transparent colour falls back to white so the fill stays visible, and an out-of-range depth is
// clamped to -1..1 before the first paint.
DepthSliderItem::DepthSliderItem (juce::Colour c, float d,
                                  std::function<void()> beginCallback,
                                  std::function<void (float)> setCallback,
                                  std::function<void()> endCallback)
    : juce::PopupMenu::CustomComponent (false),
      colour (c.isTransparent() ? juce::Colours::white : c),
      depth (juce::jlimit (-1.0f, 1.0f, d)),
      begin (std::move (beginCallback)),
      set (std::move (setCallback)),
      end (std::move (endCallback))
{
    setSize (200, 24);
}

// Matches the size set in the constructor, so the menu lays the row out at 200 by 24.
void DepthSliderItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 200;
    idealHeight = 24;
}

juce::String DepthSliderItem::depthText (float d)
{
    // nearbyint rounds halves to even under the default rounding mode.
    const auto percent = static_cast<int> (std::nearbyint (static_cast<double> (d) * 100.0));
    // Zero gets a plus sign: 0.35 gives "+35%", 0 gives "+0%", and -0.12 gives "-12%", whose minus
    // comes from the number itself.
    return (percent >= 0 ? "+" : "") + juce::String (percent) + "%";
}

juce::Rectangle<float> DepthSliderItem::trackArea() const
{
    // At a 200 px width the track runs from 13 to 135 after the insets, the value column and the
    // handle margins are removed.
    auto r = getLocalBounds().toFloat().reduced (8.0f, 0.0f);
    r.removeFromRight (std::min (valueWidth + 8.0f, r.getWidth()));
    // The handle's 5 px radius stays inside the track's ends.
    return r.reduced (std::min (5.0f, r.getWidth() / 2.0f), 0.0f);
}

juce::Rectangle<float> DepthSliderItem::valueArea() const
{
    const auto r = getLocalBounds().toFloat().reduced (8.0f, 0.0f);
    // At 200 px this gives 148..192; the track's 140 px end plus its 5 px handle margin leaves the
    // 8 px gap.
    return r.withLeft (std::max (r.getX(), r.getRight() - valueWidth));
}

void DepthSliderItem::paint (juce::Graphics& g)
{
    // The row sits on the menu, whose colours are the look-and-feel's, not the theme's: it takes
    // the menu's text colour, a track that shows the whole range on the menu, and the source's
    // colour moved only as far as it takes to show the amount on that track.
    const auto menuBackground = findColour (juce::PopupMenu::backgroundColourId).withAlpha (1.0f);
    const auto menuText = findColour (juce::PopupMenu::textColourId).withAlpha (1.0f);
    const auto [track, fill] = theme::contrast::barColours (menuBackground.interpolatedWith (menuText, 0.35f), colour.withAlpha (1.0f),
                                                            { menuBackground });

    const auto area = trackArea();
    const auto half = area.getWidth() * 0.5f;
    const auto centreX = area.getCentreX();
    const auto mid = area.getCentreY();
    // The fill runs from the centre to endX, so a negative depth fills leftward; std::min and
    // std::abs below handle both directions.
    const auto endX = centreX + half * depth;

    g.setColour (track);
    g.fillRoundedRectangle (area.getX(), mid - 1.0f, area.getWidth(), 2.0f, 1.0f);

    g.setColour (menuBackground.interpolatedWith (menuText, 0.7f));
    g.fillRect (centreX - 0.5f, mid - 4.0f, 1.0f, 8.0f);

    g.setColour (dragging ? fill.interpolatedWith (menuText, 0.12f) : fill);
    g.fillRoundedRectangle (std::min (centreX, endX), mid - 2.0f, std::abs (endX - centreX), 4.0f, 2.0f);

    g.setColour (fill);
    g.fillEllipse (endX - 5.0f, mid - 5.0f, 10.0f, 10.0f);

    g.setFont (wicker::typography::font (wicker::typography::TextStyle::value));
    wicker::typography::drawSingleLine (g, depthText (depth), valueArea(), menuText, juce::Justification::centredRight, true);
}

void DepthSliderItem::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;

    if (begin != nullptr)
        begin();

    // begin runs before the first set, so the owner sees every change inside one begin/end
    // bracket.
    update (e.position.x);
}

void DepthSliderItem::mouseDrag (const juce::MouseEvent& e)
{
    update (e.position.x);
}

void DepthSliderItem::mouseUp (const juce::MouseEvent&)
{
    // end only follows a press that began here, so a stray release does not close a gesture that
    // was never opened.
    if (dragging && end != nullptr)
        end();

    dragging = false;
    triggerMenuItem();
}

void DepthSliderItem::update (float x)
{
    const auto area = trackArea();
    const auto half = area.getWidth() * 0.5f;

    // On a 122 px track centred at 74, x = 135 gives (135 - 74) / 61 = 1; the divisor is kept at
    // least 1 so a collapsed track cannot divide by zero.
    depth = juce::jlimit (-1.0f, 1.0f, (x - area.getCentreX()) / std::max (half, 1.0f));

    if (set != nullptr)
        set (depth);

    repaint();
}
} // namespace wicker::widgets

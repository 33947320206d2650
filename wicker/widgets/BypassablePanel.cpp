/*
 * Dims a section's title and registered child components while the section is off. An installed
 * enable chip drives setSectionEnabled through its onStateChanged callback. Both setSectionEnabled
 * and themeChanged apply the alpha from dimmingNow. Children are held by SafePointer, so deleted
 * ones are skipped. resized lays out the header row with the chip at its right end.
 */
#include "wicker/widgets/BypassablePanel.h"

#include "wicker/theme/Contrast.h"

namespace wicker::widgets
{
BypassablePanel::BypassablePanel (juce::String titleText)
    : title (std::move (titleText))
{
    addAndMakeVisible (title);
}

BypassablePanel::~BypassablePanel() = default;

std::unique_ptr<BypassToggleChip> BypassablePanel::installEnableControl (juce::AudioProcessorValueTreeState& state,
                                                                         const juce::String& parameterId,
                                                                         const juce::String& name,
                                                                         const juce::String& tooltip, int size)
{
    auto chip = std::make_unique<BypassToggleChip> (state, parameterId, name, tooltip);
    addAndMakeVisible (*chip);
    // The panel keeps only a raw pointer; the returned unique_ptr owns the chip.
    enableChip = chip.get();
    chipWidth = juce::jmax (1, size);
    resized();

    // If the panel is gone when the chip reports a change, the callback does nothing.
    juce::Component::SafePointer<BypassablePanel> safe (this);
    chip->onStateChanged = [safe] (bool on)
    {
        if (auto* panel = safe.getComponent())
            panel->setSectionEnabled (on);
    };

    // Applies the chip's current state right away, so the section matches the parameter before any
    // change arrives.
    setSectionEnabled (chip->getToggleState());
    return chip;
}

void BypassablePanel::adoptEnableControl (BypassToggleChip* chip, int width)
{
    enableChip = chip;
    chipWidth = juce::jmax (1, width);
    resized();
}

void BypassablePanel::registerBypassable (juce::Component& component)
{
    bypassables.emplace_back (&component);
    // A component registered while the section is off takes the current dimming at once.
    component.setAlpha (sectionEnabled ? 1.0f : dimmingNow());
}

float BypassablePanel::dimmingNow() const
{
    // The captions, the faintest text of a section, keep a disabled text's 3:1 as drawn: dimmed
    // further in a theme whose captions stand well clear of the card, less where they do not.
    const auto& t = theme::current();
    const auto ground = t.colour (theme::ColourRole::surfaceBase);
    // The card colour is the background composited over surfaceBase by its own alpha; an opaque
    // background gives the background itself.
    const auto card = ground.interpolatedWith (getBackgroundColour().withAlpha (1.0f), getBackgroundColour().getFloatAlpha());
    auto alpha = dimmedAlpha;

    // They lie on the card and on the controls' own surfaces.
    for (const auto surface : { card, t.colour (theme::ColourRole::surfaceOverlay) })
        alpha = std::max (alpha, theme::contrast::readableAlpha (t.colour (theme::ColourRole::textMuted), surface, dimmedAlpha,
                                                                theme::contrast::minimumNonTextContrast));

    return alpha;
}

void BypassablePanel::setDisabledAlpha (float alpha)
{
    dimmedAlpha = juce::jlimit (0.0f, 1.0f, alpha);
    // Re-applies at once; themeChanged returns early while the section is enabled.
    themeChanged();
}

void BypassablePanel::themeChanged()
{
    if (sectionEnabled)
        return;

    const auto alpha = dimmingNow();
    title.setAlpha (alpha);

    for (auto& c : bypassables)
        if (auto* component = c.getComponent())
            component->setAlpha (alpha);
}

void BypassablePanel::setSectionEnabled (bool enabled)
{
    // Repeated calls with the same state change nothing and do not repaint.
    if (enabled == sectionEnabled)
        return;

    sectionEnabled = enabled;
    title.setTrailingText ({});

    const auto alpha = enabled ? 1.0f : dimmingNow();
    title.setAlpha (alpha);

    for (auto& c : bypassables)
        if (auto* component = c.getComponent())
            component->setAlpha (alpha);

    repaint();
}

int BypassablePanel::headerReserve() const
{
    // With a chip, the header reserves its width plus a 4 px gap; without one it reserves 48 px.
    return enableChip != nullptr ? chipWidth + 4 : defaultHeaderReserve;
}

void BypassablePanel::resized()
{
    const auto b = getLocalBounds();
    // Example: a 300 x 100 panel gives a row at (20, 8) sized 260 x 22. A 22 px chip then sits at
    // x 258, y 12, and the title is 234 px wide.
    const auto top = juce::jmin (8, b.getHeight());
    const juce::Rectangle<int> row (b.getX() + 20, b.getY() + top,
                                    juce::jmax (0, b.getWidth() - 40),
                                    juce::jmax (0, juce::jmin (22, b.getHeight() - top)));

    if (enableChip != nullptr)
    {
        const auto cw = juce::jmin (row.getWidth(), chipWidth);
        enableChip->setBounds (row.getRight() - cw, row.getY() + 4, cw, row.getHeight());
        const auto remaining = row.getWidth() - cw;
        title.setBounds (row.withWidth (remaining - juce::jmin (4, remaining)));
    }
    else
    {
        title.setBounds (row.withWidth (row.getWidth() - juce::jmin (defaultHeaderReserve, row.getWidth())));
    }
}
} // namespace wicker::widgets

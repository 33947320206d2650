// Paints the knob, its overlays and menu slider, the inline editor and the inline chips in their main
// states into PNG files under the build folder, for review by eye.

#include "ui/theme/SurfacePainter.h"
#include "wicker/theme/Theme.h"
#include "wicker/widgets/InlineChip.h"
#include "wicker/widgets/InlineChipReadout.h"
#include "wicker/widgets/InlineChipSlider.h"
#include "wicker/widgets/InlineChipToggle.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/KnobModulationMenu.h"

#include "KnobTestSupport.h"
#include "support/Gallery.h"

#include <gtest/gtest.h>

using namespace wicker::widgets;
using namespace wicker::test;
using Sheet = lantern::test::GallerySheet;

namespace
{
using Overlays = std::vector<Knob::ModulationOverlay>;

} // namespace

TEST (Gallery1b, KnobsInTheirSizesAndModulationStates)
{
    // Each knob lives on the heap, so the pointers make returns stay valid while the vector grows.
    // All knobs stay alive until the sheet is written.
    std::vector<std::unique_ptr<Knob>> knobs;
    Sheet sheet (6, 120, 156);

    // Creates, labels and sets each knob without notification, adds it under its caption, and
    // returns it for the state setup that follows.
    const auto make = [&] (Knob::Size size, bool bipolar, bool modulated, double value, const char* label, const char* caption)
    {
        knobs.push_back (std::make_unique<Knob> (size, bipolar, modulated));
        auto& k = *knobs.back();
        k.setLabel (label);
        k.setValue (value, juce::dontSendNotification);
        sheet.add (k, caption);
        return &k;
    };

    make (Knob::Size::compact, false, false, 0.3, "Drive", "compact");
    make (Knob::Size::standard, false, false, 0.62, "Cutoff", "standard");
    make (Knob::Size::tall, false, false, 0.8, "Resonance", "tall");
    make (Knob::Size::large, false, false, 0.45, "Macro 1", "large");
    make (Knob::Size::standard, true, false, 0.3, "Detune", "bipolar");
    make (Knob::Size::standard, true, false, 0.5, "Pan", "detents")->setDetents ({ 0.0, 0.25, 0.5, 0.75, 1.0 });

    auto* single = make (Knob::Size::standard, false, true, 0.4, "Cutoff", "modulated");
    // Constant depth with a setter that ignores its value: enough to paint the modulated state.
    single->setDepthAccessors ([] { return 0.45f; }, {}, [] (float) {}, {});
    single->setModulatedPosition (0.62);

    auto* stack = make (Knob::Size::large, false, true, 0.55, "Cutoff", "3 inner + outer");
    // The provider is called for the overlays to draw. This knob shows several of them together
    // with a modulated position.
    stack->setOverlayProvider ([]
    {
        return Overlays { { {}, 0.6f, 0, 0 }, { juce::Colour (0xffff7a19), -0.35f, 1, 0 },
                          { juce::Colour (0xffff3c76), 0.25f, 2, 0 }, { juce::Colour (0xffc8f500), 0.4f, 0, 1 } };
    });
    stack->setModulatedPosition (0.78);

    auto* overflow = make (Knob::Size::large, false, true, 0.3, "Pitch", "overflow +2");
    // Five identical overlays, for the case the caption labels as overflow.
    overflow->setOverlayProvider ([] { return Overlays (5, { {}, -0.5f, 0, 0 }); });

    make (Knob::Size::standard, false, false, 0.5, "Attack", "routing target")->setRoutingHighlight (true, juce::Colour (0xffff7a19));

    auto* hover = make (Knob::Size::standard, false, false, 0.5, "Decay", "drop hover");
    hover->setModulatable (true);
    // A drag carrying "lfo1" is entered directly, so the knob paints its hover state without a
    // real drag.
    hover->itemDragEnter ({ juce::var ("lfo1"), nullptr, {} });

    // Routing mode is started with its colour and a constant depth, and setting depth does
    // nothing.
    make (Knob::Size::standard, false, false, 0.5, "Sustain", "routing mode")
        ->beginRoutingMode (5, juce::Colour (0xff55b9ff), [] { return 0.3f; }, {}, [] (float) {}, {});

    auto* learn = make (Knob::Size::standard, false, false, 0.7, "Release", "midi learn");
    learn->setMidiLearnActive (true);
    // The timer callback is called once by hand instead of waiting for the timer, so the learn
    // state's timed look is in place when the sheet is painted.
    static_cast<juce::Timer&> (*learn).timerCallback();

    auto* editing = make (Knob::Size::standard, false, false, 0.25, "Glide", "typing");
    // The knob is painted once first, then the menu result is handled directly. The caption names
    // the state this produces.
    paintToImage (*editing);
    editing->handleContextMenuResult (6);

    make (Knob::Size::compact, false, false, 0.9, "Level", "compact label")->setCompactLabel (true);

    auto* depthDrag = make (Knob::Size::tall, true, true, 0.6, "Width", "depth drag");
    depthDrag->setDepthAccessors ([] { return -0.4f; }, {}, [] (float) {}, {});
    // A ctrl-held press on the knob, in its own coordinates, puts it into the state captioned as
    // depth drag.
    depthDrag->mouseDown (mouseEvent (*depthDrag, { 48.0f, 28.0f }, leftButton (juce::ModifierKeys::ctrlModifier), { 48.0f, 28.0f }));

    auto* flash = make (Knob::Size::standard, false, false, 0.35, "Fine", "flash");
    flash->flashHighlight();

    // A file over 1000 bytes shows that something was drawn. The look itself is checked by eye.
    const auto file = sheet.write ("widgets1b-knobs.png");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_GT (file.getSize(), 1000);
}

TEST (Gallery1b, InlineChipsAndTheDepthSlider)
{
    Sheet sheet (4, 216, 48);
    std::vector<std::unique_ptr<juce::Component>> chips;

    // Chips as the product shows them: through its control-surface painter.
    setChipSurfacePainter ([] (juce::Graphics& g, const ChipSurface& s)
    {
        lantern::ui::SurfaceState state;
        state.hovered = s.hovered;
        state.pressed = s.pressed;
        state.active = s.active;
        state.focused = s.focused;
        state.enabled = s.enabled;
        state.variant = s.variant;
        lantern::ui::paintSurface (g, s.area, state);
    });

    // Creates a 150 x 28 slider chip with its value and display mode, keeps it alive in chips and
    // returns it typed, so a case can disable it.
    const auto slider = [&] (const char* label, double value, int mode, const char* caption)
    {
        auto chip = std::make_unique<InlineChipSlider> (label);
        chip->setSize (150, 28);
        chip->setValue (value, juce::dontSendNotification);
        chip->setDisplayMode (mode);
        sheet.add (*chip, caption);
        chips.push_back (std::move (chip));
        return static_cast<InlineChipSlider*> (chips.back().get());
    };

    // Same as slider, but for toggle chips of a given width.
    const auto toggle = [&] (const char* label, bool on, int width, const char* caption)
    {
        auto chip = std::make_unique<InlineChipToggle> (label);
        chip->setSize (width, 28);
        chip->setToggleState (on, juce::dontSendNotification);
        sheet.add (*chip, caption);
        chips.push_back (std::move (chip));
        return static_cast<InlineChipToggle*> (chips.back().get());
    };

    auto readout = std::make_unique<InlineChipReadout> ("note");
    readout->setSize (150, 28);
    readout->setValueText ("c#3");
    sheet.add (*readout, "readout");

    auto coloured = std::make_unique<InlineChipReadout> ("cpu");
    coloured->setSize (150, 28);
    coloured->setValueText ("12 %");
    coloured->setValueColour (juce::Colour (0xffffb23e));
    sheet.add (*coloured, "readout, coloured");

    slider ("rate", 0.25, 0, "slider");
    slider ("depth", 0.8, 1, "slider, gauge");
    slider ("swing", 0.5, 2, "slider, status chip");
    slider ("gate", 0.1, 0, "slider, disabled")->setEnabled (false);
    toggle ("sync", true, 150, "toggle on");
    toggle ("sync", false, 150, "toggle off");
    toggle ("legato", true, 80, "toggle, 80 px");
    toggle ("hold", false, 150, "toggle, disabled")->setEnabled (false);

    // Depth slider items are built with no callbacks, only to be painted.
    auto item = std::make_unique<DepthSliderItem> (juce::Colour (0xff55b9ff), 0.35f, nullptr, nullptr, nullptr);
    sheet.add (*item, "depth slider +35%");
    auto negative = std::make_unique<DepthSliderItem> (juce::Colours::transparentBlack, -0.6f, nullptr, nullptr, nullptr);
    sheet.add (*negative, "depth slider, no colour");

    const auto file = sheet.write ("widgets1b-chips.png");
    // Clears the global painter right after writing, so later tests paint chips without it.
    setChipSurfacePainter ({});
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_GT (file.getSize(), 1000);
}

#pragma once

#include "wicker/theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace lantern::ui
{
// The opacity of the surface-base veil over a disabled control.
inline constexpr float disabledVeilAlpha = 0.4f;

// The background of buttons, choice boxes, value fields, chips, list rows and cells. Callers set
// the flags that apply; the painter picks a surface of the current widget theme from the variant
// and layers state veils, an accent bar and outlines on top.
struct SurfaceState
{
    bool hovered = false;
    bool pressed = false;
    bool selected = false;
    bool active = false;
    bool focused = false;     // keyboard focus, or an open inline editor
    bool enabled = true;
    bool dimmed = false;
    bool muted = false;       // no drawing of its own
    bool pending = false;
    bool live = false;
    bool modulated = false;
    bool draggable = false;   // no drawing of its own
    bool dragging = false;    // no drawing of its own
    bool routingTarget = false;
    bool dropHover = false;
    bool invalid = false;
    bool learning = false;
    bool current = false;
    bool error = false;
    bool warning = false;
    int variant = 0;          // a SurfaceVariant
};

// Stored in SurfaceState::variant as its number.
enum class SurfaceVariant : int
{
    command = 0,
    destructiveCommand,
    iconCommand,
    choice,
    menuChoice,
    stepper,
    toggle,
    textInput,
    valueInput,
    scrubValue,
    readout,
    value,
    icon,
    waveCell,
    statusChip,
    row,
    macro,
    plot
};

struct SurfaceMetrics
{
    wicker::theme::SurfaceRole surface;
    wicker::theme::SurfaceRole activeSurface;
    wicker::theme::ColourRole accent;
    float radius;
    bool insetBar;
};

// One number summarising a state; 8 and 11 are never produced.
enum class SurfaceKind : int
{
    normal = 0,
    hovered = 1,
    pressed = 2,
    focused = 3,
    selected = 4,
    active = 5,
    disabled = 6,
    dimmed = 7,
    muted = 9,
    pending = 10,
    warning = 12,
    error = 13,
    live = 14,
    dragging = 15,
    routingTarget = 16,
    dropHover = 17,
    invalid = 18,
    learning = 19,
    current = 20,
    modulated = 21
};

void paintSurface (juce::Graphics& g, juce::Rectangle<float> area, const SurfaceState& state);
SurfaceKind surfaceKindFor (const SurfaceState& state);

// Variants outside 0..17 get the metrics of a plain control.
SurfaceMetrics surfaceMetrics (int variant);

// The variant named by a stock component's "lantern.surfaceVariant" property, or fallback.
int surfaceVariantOf (const juce::Component& component, int fallback);

// "wicker.compactChoice", else "lantern.compactChoice"; absent reads as false.
bool isCompactChoice (const juce::Component& component);
} // namespace lantern::ui

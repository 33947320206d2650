#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The menu a source chip opens when it is activated: every routable control of the editor by
// name, grouped under the title of the card it sits on, each making a matrix route from the chip's
// source to that control's destination, and, for a real source, the way into routing mode.
// Message thread only.
namespace lantern::ui::matrix
{
class RoutingRegistry;

struct DestinationItem
{
    int destination = 0;
    juce::String label;
    // The card's title; items without one are listed first, under no header.
    juce::String section;
};

// Item ids of the assignment menu: routing mode, then one id per destination from the first on.
constexpr int routingModeItemId = 199;
constexpr int firstDestinationItemId = 200;

// The registry's knobs, then its scrub fields, in registration order, one item per live control
// (two controls on one destination give two items). A control without an accessible title is named
// by its position in the list, counted from 1.
std::vector<DestinationItem> collectDestinations (RoutingRegistry& registry);

// The menu for a source index (0 for an id the table does not know, which offers no routing mode).
// Items keep their ids (the first destination id plus their index in the list) but are shown by
// section, sections in the order they first appear, each under an upper-case header with its card's
// name. With a column height above 0 the menu breaks into columns no taller than that, as measured
// with the look-and-feel that will draw it, moving a section whole to the next column when it does
// not fit the rest of the current one.
juce::PopupMenu buildSourceAssignmentMenu (const juce::String& sourceLabel, int source,
                                           const std::vector<DestinationItem>& items,
                                           int maxColumnHeight = 0,
                                           juce::LookAndFeel* lookAndFeel = nullptr);

// Acts on the menu's result: routing mode on the registry, or a route to the picked destination (a
// full matrix changes nothing). Dismissal, unknown ids and a tree of another processor do nothing.
void applySourceAssignment (RoutingRegistry& registry, juce::AudioProcessorValueTreeState& state, int source,
                            const std::vector<DestinationItem>& items, int result);

// How the menu is shown on a target: on the parent its look-and-feel gives menus (the editor's
// scaled surface), so that the columns and the position keep the menu within the editor.
juce::PopupMenu::Options sourceAssignmentMenuOptions (juce::Component& target);
// The tallest column, in the parent's coordinates, that still fits the options' parent component;
// 0 when there is none.
int sourceAssignmentColumnHeight (const juce::PopupMenu::Options& options, juce::LookAndFeel& lookAndFeel);

// Shows the registry's menu on the target asynchronously and returns at once; with no routable
// control it shows nothing. A result that arrives after the target is gone does nothing.
void showSourceAssignmentMenu (juce::Component& target, RoutingRegistry& registry,
                               juce::AudioProcessorValueTreeState& state,
                               const juce::String& sourceId, const juce::String& sourceLabel);
} // namespace lantern::ui::matrix

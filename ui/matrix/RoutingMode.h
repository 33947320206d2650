#pragma once

class LanternAudioProcessor;

namespace lantern::ui::matrix
{
class RoutingRegistry;

// Routing mode turns every routable knob of the registry's editor into a depth control for one source: a
// vertical drag on a knob sets the signed depth of the route from the source to the knob's
// destination, and makes the route first when there is none. Source 0 or below leaves routing
// mode. Knobs registered later, and scrub fields, stay as they are. Message thread only.
void enterRoutingMode (RoutingRegistry& registry, LanternAudioProcessor& processor, int source);
} // namespace lantern::ui::matrix

#include "ui/matrix/RoutingMode.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/matrix/RoutingRegistry.h"
#include "wicker/widgets/Knob.h"

#include <memory>
#include <utility>

namespace lantern::ui::matrix
{
namespace
{
// The depth of the route from the source to the destination; null when no slot routes it.
juce::RangedAudioParameter* routeDepth (LanternAudioProcessor& processor, int source, int destination)
{
    const auto slot = findRouteSlot (processor, source, destination);

    if (slot < 1)
        return nullptr;

    const auto target = findTargetForDestination (processor, slot, destination);

    if (target < 1)
        return nullptr;

    return processor.getValueTreeState().getParameter (targetDepthParamId (slot, target));
}

// The depth parameter whose gesture a drag holds open. A drag that makes its route has nothing to
// begin on at the press, so its gesture opens with the first write; the release closes exactly
// what was opened, and the host never sees an end without a begin.
struct OpenGesture
{
    juce::RangedAudioParameter* parameter = nullptr;

    void open (juce::RangedAudioParameter& p)
    {
        if (parameter == &p)
            return;

        close();
        p.beginChangeGesture();
        parameter = &p;
    }

    void close()
    {
        if (parameter != nullptr)
            std::exchange (parameter, nullptr)->endChangeGesture();
    }
};

void handDepthHooks (wicker::widgets::Knob& knob, LanternAudioProcessor& processor, int source, juce::Colour colour,
                     int destination)
{
    auto* p = &processor;
    auto gesture = std::make_shared<OpenGesture>();

    knob.beginRoutingMode (
        source, colour,
        [p, source, destination]
        {
            auto* depth = routeDepth (*p, source, destination);
            return depth != nullptr ? depth->convertFrom0to1 (depth->getValue()) : 0.0f;
        },
        [p, source, destination, gesture]
        {
            if (auto* depth = routeDepth (*p, source, destination))
                gesture->open (*depth);
        },
        [p, source, destination, gesture] (float value)
        {
            // The first move on a destination the source does not reach yet makes the route; on a
            // full matrix nothing is made and the drag writes nothing.
            if (findRouteSlot (*p, source, destination) < 1)
                assignModulationRoute (*p, source, destination);

            if (auto* depth = routeDepth (*p, source, destination))
            {
                gesture->open (*depth);
                depth->setValueNotifyingHost (depth->convertTo0to1 (juce::jlimit (-1.0f, 1.0f, value)));
            }
        },
        [gesture] { gesture->close(); });
}
} // namespace

void enterRoutingMode (RoutingRegistry& registry, LanternAudioProcessor& processor, int source)
{
    if (source <= 0)
    {
        lantern::ui::exitRoutingMode (registry);
        return;
    }

    registry.activeSource = source;
    const auto colour = sourceColour (source);

    registry.pruneKnobs();

    for (const auto& entry : registry.knobs)
        if (auto* knob = dynamic_cast<wicker::widgets::Knob*> (entry.component.get()); knob != nullptr && entry.isLive())
            handDepthHooks (*knob, processor, source, colour, entry.destination);
}
} // namespace lantern::ui::matrix

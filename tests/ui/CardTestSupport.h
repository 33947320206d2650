#pragma once

// What the Sound-page card tests share: a routing registry of their own, a real processor with a
// host log, and the text a knob shows.

#include "ui/RoutingTestSupport.h"
#include "ui/matrix/RoutingRegistry.h"
#include "wicker/WidgetTestHost.h"

#include "wicker/widgets/InlineValueEditor.h"
#include "wicker/widgets/Knob.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace lantern::test
{
// The value text a knob shows, read from the inline editor its read-out opens with.
inline juce::String displayedText (::wicker::widgets::Knob& knob)
{
    using namespace ::wicker::widget_test;

    snapshot (knob);
    knob.mouseDoubleClick (mouseAt (knob, knob.getValueTextBounds().getCentre().toFloat(), left(), 2));
    auto* editor = knob.getInlineEditor();

    if (editor == nullptr)
        return "<no editor>";

    const auto text = editor->getText();
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pump();
    return text;
}

// A card's fixture: the log listens from SetUp, once the derived fixture has built and sized its
// card, so that construction writes stay out of it.
class CardFixture : public ::testing::Test
{
protected:
    void SetUp() override { harness.processor.addListener (&log); }
    void TearDown() override { harness.processor.removeListener (&log); }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *harness.processor.getValueTreeState().getParameter (id); }
    float plain (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    // Each registered knob with its matrix destination, in registration order.
    std::vector<std::pair<juce::Component*, int>> routedKnobs() const
    {
        std::vector<std::pair<juce::Component*, int>> registered;

        for (const auto& e : routing.knobs)
            registered.emplace_back (e.component.get(), e.destination);

        return registered;
    }

    lantern::ui::matrix::RoutingRegistry routing;
    ProcessorHarness harness;
    HostLog log;
};
} // namespace lantern::test

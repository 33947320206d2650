#pragma once

#include "wicker/widgets/InlineValueEditor.h"
#include "wicker/widgets/RoutableSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace wicker::widgets
{
// The routable rotary control. It binds to one parameter, edits it by drag, wheel, keys or typed
// text, and carries the modulation affordances (rings, depth drags, source drops, routing mode,
// context menu) that the routing layer wires through callbacks; it never touches modulation
// parameters itself.
class Knob : public RoutableSlider,
             public juce::Timer
{
public:
    enum class Size : int
    {
        compact = 0,
        standard = 1,
        tall = 2,
        large = 3
    };

    struct Metrics
    {
        float dialSize;
        float trackDiameter;
        float bodyDiameter;
        float ringDiameter;
        float ringStroke;
        float activeRingStroke;
        float ringHitTolerance;
        float ringGap;
        float positionDotDiameter;
    };

    // One modulation ring, supplied by the routing layer.
    struct ModulationOverlay
    {
        juce::Colour colour;   // transparent: the knob's modulation colour
        float depth = 0.0f;    // -1..1
        int marker = 0;        // 0 none, 1 green, 2 amber, other: the ring's colour
        int ring = 0;          // 1 outer, anything else inner
    };

    static Metrics metricsFor (Size size);
    static juce::Point<int> componentSizeFor (Size size);

    Knob (Size size, bool bipolar, bool modulated);
    ~Knob() override;

    void setLabel (const juce::String& text);
    const juce::String& getLabel() const noexcept { return label; }
    void setCompactLabel (bool compact);
    void setValueFormatter (std::function<juce::String (double)> formatter);
    void setDetents (std::vector<double> values);
    const std::vector<double>& getDetents() const noexcept { return detents; }
    void setZeroSnap (bool enabled, double width);
    void setTooltip (const juce::String& text) override;

    // Typed values are read with this parser; without one, with the library's installed parser.
    void setValueParser (ValueTextParser parser);

    void setModulatable (bool on);
    void setModulated (bool on);
    bool isModulated() const noexcept { return modulated; }
    void setModulatedPosition (double proportion);
    void setMidiLearnActive (bool on);
    void flashHighlight();
    bool isFlashing() const noexcept { return flashActive; }
    // Milliseconds for the flash's deadline; replaced by tests to step past it without waiting.
    std::function<juce::uint32()> clock { [] { return juce::Time::getMillisecondCounter(); } };

    void setOverlayProvider (std::function<std::vector<ModulationOverlay>()> provider);
    void setOnSourceDropped (std::function<bool (int)> callback);

    void beginRoutingMode (int source, juce::Colour colour, std::function<float()> get, std::function<void()> begin,
                           std::function<void (float)> set, std::function<void()> end);
    void exitRoutingMode();
    bool isInRoutingMode() const noexcept { return routingMode; }

    // The dial geometry at the current size, as paint and the ring hit test use it.
    Metrics scaledMetrics() const;
    juce::Point<float> dialCentre() const;

    // Click area of the value read-out; empty until the first paint.
    juce::Rectangle<int> getValueTextBounds() const noexcept { return valueTextBounds; }
    juce::TextEditor* getInlineEditor() const noexcept { return inlineEditor.get(); }
    bool isDepthDragActive() const noexcept { return depthDragActive; }
    float getPulsePhase() const noexcept { return pulsePhase; }

    void handleContextMenuResult (int result) override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

private:
    void timerCallback() override;
    void modulationInfoChanged() override;
    void sourceAccepted() override;

    void beginInlineEdit();
    void refreshTooltip();
    void beginDepthDrag (const juce::MouseEvent& e);
    void stopTimerIfIdle();
    juce::Colour modulationColourNow() const;

    void paintTargetRings (juce::Graphics& g, const Metrics& m, juce::Point<float> centre, juce::Colour modColour);
    void paintOverlays (juce::Graphics& g, const Metrics& m, juce::Point<float> centre, juce::Colour modColour);
    void paintDetents (juce::Graphics& g, const Metrics& m, juce::Point<float> centre);

    Size size;
    bool bipolar = false;
    bool modulated = false;
    bool fine = false;
    bool compactLabel = false;
    bool zeroSnap = false;
    double zeroSnapWidth = 0.5;
    bool depthDragActive = false;
    float depthDragStart = 0.0f;
    float dragStartY = 0.0f;
    bool buttonDown = false;
    bool flashActive = false;
    juce::uint32 flashDeadline = 0;
    float pulsePhase = 0.0f;
    double modulatedPosition = 0.0;
    std::vector<double> detents;
    juce::String label;
    juce::String baseTooltip;
    std::function<juce::String (double)> formatter;
    ValueTextParser valueParser;
    juce::Rectangle<int> valueTextBounds;
    std::unique_ptr<juce::TextEditor> inlineEditor;

    bool routingMode = false;
    int routingSource = 0;
    juce::Colour routingColour { juce::Colours::transparentBlack };

    std::function<std::vector<ModulationOverlay>()> overlays;
    std::function<float()> routingGet;
    std::function<void()> routingBegin;
    std::function<void (float)> routingSet;
    std::function<void()> routingEnd;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace wicker::widgets

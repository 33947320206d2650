#pragma once

#include "wicker/widgets/Knob.h"
#include "wicker/widgets/KnobRow.h"
#include "wicker/widgets/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace lantern::ui::widgets
{
// "250ms" below a second, "1.5s" from a second on (decimals places), no space before the unit.
juce::String formatEnvelopeTime (double seconds, int decimals);

// Four ADSR parameters as a graph with draggable handles, a row of knobs, or both. The graph draws
// the parameters' normalised values (positions on the knobs' scales, not proportional times) and
// follows them through a 20 Hz poll, so host automation and the knobs move it alike.
class AdsrRow : public juce::Component,
                public juce::Timer
{
public:
    // Handles: 1 attack peak, 2 decay end, 3 sustain end, 4 release end; 5..8 the segments ending there.
    enum Handle : int { none = 0, attackPeak, decayEnd, sustainEnd, releaseEnd,
                        attackSegment, decaySegment, sustainSegment, releaseSegment };

    AdsrRow (juce::AudioProcessorValueTreeState& parameters, const juce::String& attackId, const juce::String& decayId,
             const juce::String& sustainId, const juce::String& releaseId);
    ~AdsrRow() override;

    void setLabels (const juce::String& attack, const juce::String& decay, const juce::String& sustain,
                    const juce::String& release);
    void setGraphHeightRange (int minHeight, int maxHeight);
    void setGraphOnly (bool shouldBeGraphOnly);
    void setShowGraph (bool shouldShowGraph);

    // 0 attack, 1 decay, 2 sustain, 3 release; null outside.
    wicker::widgets::Knob* getKnob (int index) const;
    wicker::widgets::KnobRow& getKnobRow() const noexcept { return *knobRow; }

    bool isGraphOnly() const noexcept { return graphOnly; }
    bool isShowingGraph() const noexcept { return showGraph; }
    int getMinGraphHeight() const noexcept { return minGraphHeight; }
    int getMaxGraphHeight() const noexcept { return maxGraphHeight; }
    int getHoverHandle() const noexcept { return hoverHandle; }
    int getDragHandle() const noexcept { return dragHandle; }
    const std::array<float, 4>& getCachedValues() const noexcept { return cachedValues; }

    // Empty when the row is too short for a graph.
    juce::Rectangle<float> graphArea() const;
    std::array<juce::Point<float>, 4> handlePoints() const;
    int hitTestHandle (juce::Point<float> p) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    void updateHover (juce::Point<float> p);
    void setCursorFor (int handle);
    void repaintStrip();
    void forEachMovedParameter (int handle, const std::function<void (juce::RangedAudioParameter&)>& fn);
    void write (int index, float normalised);

    juce::AudioProcessorValueTreeState& parameters;
    std::array<juce::RangedAudioParameter*, 4> envelopeParameters {};
    std::array<std::unique_ptr<wicker::widgets::Knob>, 4> knobs;
    std::unique_ptr<wicker::widgets::KnobRow> knobRow;
    std::array<std::unique_ptr<wicker::widgets::SliderAttachment>, 4> attachments;
    std::array<juce::String, 4> captions { "ATTACK", "DECAY", "SUSTAIN", "RELEASE" };
    std::array<float, 4> cachedValues { -1.0f, -1.0f, -1.0f, -1.0f };
    bool showGraph = true;
    bool graphOnly = false;
    int minGraphHeight = 48;
    int maxGraphHeight = 72;
    int dragHandle = none;
    int hoverHandle = none;
    juce::Point<float> dragStart;
    std::array<float, 4> startValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdsrRow)
};

// The envelope control of the Sound page's cards: a graph-only row above a knobs-only row, both
// bound to the same four parameters. The graph row's own knobs stay hidden.
class AdsrEnvelopeEditor : public juce::Component
{
public:
    AdsrEnvelopeEditor (juce::AudioProcessorValueTreeState& parameters, const juce::String& attackId,
                        const juce::String& decayId, const juce::String& sustainId, const juce::String& releaseId);
    ~AdsrEnvelopeEditor() override;

    wicker::widgets::Knob* getAttackKnob() const { return knobRow->getKnob (0); }
    wicker::widgets::Knob* getDecayKnob() const { return knobRow->getKnob (1); }
    wicker::widgets::Knob* getSustainKnob() const { return knobRow->getKnob (2); }
    wicker::widgets::Knob* getReleaseKnob() const { return knobRow->getKnob (3); }

    AdsrRow& getGraphRow() const noexcept { return *graphRow; }
    AdsrRow& getKnobRow() const noexcept { return *knobRow; }

    void setLabels (const juce::String& attack, const juce::String& decay, const juce::String& sustain,
                    const juce::String& release);
    void setGraphHeightRange (int minHeight, int maxHeight);
    int getMinGraphHeight() const noexcept { return minGraphHeight; }
    int getMaxGraphHeight() const noexcept { return maxGraphHeight; }

    // Shown left of the knobs; the caller keeps ownership.
    void setLeadingControl (juce::Component* control);

    void resized() override;

private:
    std::unique_ptr<AdsrRow> graphRow;
    std::unique_ptr<AdsrRow> knobRow;
    juce::Component* leadingControl = nullptr;
    int gap = 8;
    int minGraphHeight = 44;
    int maxGraphHeight = 204;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdsrEnvelopeEditor)
};
} // namespace lantern::ui::widgets

#pragma once

#include "dsp/DspTypes.h"
#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/ParameterDragHelper.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace lantern::ui::widgets
{
// The drive stage's transfer curve, drawn from "drive" and "driveMode" alone. Dragging it up
// raises the drive (200 px for the whole range); a double click types a value.
class DriveThumbnail : public juce::Component
{
public:
    explicit DriveThumbnail (juce::AudioProcessorValueTreeState& state);
    ~DriveThumbnail() override;

    // Output of the drawn curve for an input x in -1..1 at a linear drive gain (at least 1).
    static float transfer (float x, float gain, dsp::DriveMode mode);

    juce::TextEditor* getInlineEditor() const noexcept { return inlineEditor.get(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void commitTypedValue (const juce::String& text);
    void closeInlineEditor();

    juce::AudioProcessorValueTreeState& parameters;
    juce::RangedAudioParameter* driveParameter = nullptr;
    juce::RangedAudioParameter* modeParameter = nullptr;
    std::unique_ptr<wicker::widgets::AsyncParamListener> listener;
    wicker::widgets::ParameterDragHelper dragHelper;
    std::unique_ptr<juce::TextEditor> inlineEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DriveThumbnail)
};
} // namespace lantern::ui::widgets

#pragma once

#include "ui/primitives/PageHeader.h"
#include "ui/widgets/perform/MacroAssignmentInspector.h"
#include "ui/widgets/perform/MacroPerformanceCard.h"
#include "ui/widgets/perform/PerformControls.h"
#include "ui/widgets/perform/VoiceScope.h"
#include "wicker/widgets/AsyncParamListener.h"
#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/SectionFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class LanternAudioProcessor;

namespace lantern::ui::widgets
{
// The Perform page: header, live controls, voice scope, the macro row with its dice and variation
// amount, four macro cards and, in edit-targets mode, the macro target table in place of the scope.
// The page keeps only the edit-targets mode and the dice amount; everything else is the
// processor's and is written at once. Cards and table follow the processor at 24 Hz and on every
// macro broadcast. Message thread only.
class MacrosSlideOut : public wicker::widgets::SectionFrame,
                       public juce::Timer
{
public:
    explicit MacrosSlideOut (LanternAudioProcessor& processor);
    ~MacrosSlideOut() override;

    void resized() override;
    void timerCallback() override;

    bool isEditTargetsMode() const noexcept { return editTargetsMode; }
    float getVariationAmount() const noexcept { return variationAmount; }

    primitives::PageHeader& getHeader() noexcept { return header; }
    juce::Label& getMacrosLabel() noexcept { return macrosLabel; }
    juce::Label& getTargetsLabel() noexcept { return targetsLabel; }
    wicker::widgets::CommandButton& getEditTargetsButton() noexcept { return editTargetsButton; }
    wicker::widgets::IconButton& getVariateButton() noexcept { return variateButton; }
    wicker::widgets::CommandButton& getAmountButton() noexcept { return amountButton; }
    wicker::widgets::CommandButton& getResetButton() noexcept { return resetButton; }
    PerformControls& getControls() noexcept { return *controls; }
    VoiceScope& getVoiceScope() noexcept { return voiceScope; }
    MacroPerformanceCard& getCard (int index) { return *cards[(size_t) juce::jlimit (0, 3, index)]; }
    MacroAssignmentInspector& getInspector() noexcept { return inspector; }

private:
    void applyEditTargetsMode();
    void applyEditTargetsPresentation();
    void applyVariationAmount();
    void refreshMacros();

    LanternAudioProcessor& processor;
    primitives::PageHeader header;
    juce::Label macrosLabel;
    juce::Label targetsLabel;
    wicker::widgets::CommandButton editTargetsButton;
    wicker::widgets::IconButton variateButton;
    wicker::widgets::CommandButton amountButton;
    wicker::widgets::CommandButton resetButton;
    std::unique_ptr<PerformControls> controls;
    VoiceScope voiceScope;
    std::array<std::unique_ptr<MacroPerformanceCard>, 4> cards;
    MacroAssignmentInspector inspector;
    std::unique_ptr<wicker::widgets::AsyncChangeListener> macroListener;
    bool editTargetsMode = false;
    float variationAmount = 0.3f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacrosSlideOut)
};
} // namespace lantern::ui::widgets

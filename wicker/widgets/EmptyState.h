#pragma once

#include "wicker/widgets/Buttons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace wicker::widgets
{
// The centred placeholder of an empty list or page: icon, title, message and an optional action.
class EmptyState : public juce::Component
{
public:
    EmptyState();
    ~EmptyState() override;

    std::function<void()> onAction;

    void setTitle (juce::String text);
    void setMessage (juce::String text);
    void setActionText (juce::String text);
    void setIcon (IconPainter painter);

    // One to three 22 px lines for the message laid out at width; 0 without a message.
    int messageHeight (int width) const;

    // Height of the whole block: icon row or title row, message, button row.
    int blockHeight() const;

    // The column the block is laid out in.
    juce::Rectangle<int> column() const;

    CommandButton* getActionButton() const noexcept { return actionButton.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void rebuildActionButton();

    juce::String title, message, actionText;
    IconPainter icon;
    std::unique_ptr<CommandButton> actionButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmptyState)
};
} // namespace wicker::widgets

/*
 * Binds a parameter to a slider, combo box or button in both directions. ParameterAttachment
 * listens to the parameter. A change seen on the message thread calls onChange at once. A change
 * from any other thread only raises changedElsewhere, which the timer or deliverPendingChange
 * later turns into one onChange call with the parameter's latest value. The control attachments
 * push that callback into their widget under ignoreCallbacks, so the widget's own listener does
 * not write the value back, and they forward user edits through the gesture methods. They hold
 * only references to the widget and the tree's parameter, so both must outlive them.
 */
#include "wicker/widgets/ParameterAttachments.h"

namespace wicker::widgets
{
ParameterAttachment::ParameterAttachment (juce::RangedAudioParameter& p, std::function<void (float)> callback,
                                          juce::UndoManager* um)
    : parameter (p), undoManager (um), onChange (std::move (callback))
{
    // The listener callback can arrive on any thread, so parameterValueChanged checks which one it
    // is on before touching the control.
    parameter.addListener (this);
    // At 30 Hz, a change made off the message thread reaches onChange after about 33 ms at most,
    // unless deliverPendingChange runs sooner.
    startTimerHz (foreignDeliveryHz);
}

ParameterAttachment::~ParameterAttachment()
{
    // Once removed no notification is in progress, and the timer runs on this thread.
    parameter.removeListener (this);
    stopTimer();
}

void ParameterAttachment::sendInitialUpdate()
{
    // The constructor does not do this, so callers run it once the callback's targets are ready;
    // the control attachments do so right after storing the attachment their lambdas rely on.
    apply();
}

void ParameterAttachment::setValueAsCompleteGesture (float plainValue)
{
    const auto normalised = parameter.convertTo0to1 (plainValue);

    // Exact compare of normalised values: a write that would change nothing opens no gesture and
    // no undo transaction.
    if (parameter.getValue() == normalised)
        return;

    // Wrapping the single write in begin and end makes it one host gesture and, with an undo
    // manager, one undo step.
    beginGesture();
    parameter.setValueNotifyingHost (normalised);
    endGesture();
}

void ParameterAttachment::beginGesture()
{
    // A new transaction for each gesture keeps every drag or click a separate undo step; without
    // an undo manager only the host gesture is signalled.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    parameter.beginChangeGesture();
}

void ParameterAttachment::setValueAsPartOfGesture (float plainValue)
{
    const auto normalised = parameter.convertTo0to1 (plainValue);

    // Skips redundant writes during a drag, such as a slider move that snaps to the value already
    // held.
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

void ParameterAttachment::endGesture()
{
    parameter.endChangeGesture();
}

void ParameterAttachment::parameterValueChanged (int, float)
{
    // This attachment's own writes arrive here on the message thread, so onChange also hears them
    // synchronously.
    if (messageThread.isCurrentThread())
    {
        // Clears a flag left by an earlier foreign change, since apply reads the latest value and
        // a later tick would only repeat it.
        changedElsewhere.store (false, std::memory_order_relaxed);
        apply();
    }
    else
    {
        // The release store pairs with the acquire in deliverPendingChange; any number of foreign
        // changes between ticks collapse into one update.
        changedElsewhere.store (true, std::memory_order_release);
    }
}

void ParameterAttachment::deliverPendingChange()
{
    // The exchange reads and clears the flag in one step, so a change flagged while apply runs
    // sets it again and is delivered on the next tick instead of being lost.
    if (changedElsewhere.exchange (false, std::memory_order_acq_rel))
        apply();
}

void ParameterAttachment::timerCallback()
{
    deliverPendingChange();
}

void ParameterAttachment::apply()
{
    // An empty callback is allowed and leaves the attachment write-only.
    if (onChange)
        onChange (parameter.convertFrom0to1 (parameter.getValue()));
}

//==============================================================================
namespace
{
// Returns null when the tree has no parameter with that ID, so each caller checks before use.
template <typename Callback>
std::unique_ptr<ParameterAttachment> attachTo (juce::AudioProcessorValueTreeState& state, const juce::String& id, Callback callback)
{
    if (auto* parameter = state.getParameter (id))
        return std::make_unique<ParameterAttachment> (*parameter, std::move (callback), state.undoManager);

    return {};
}

// The slider works in the parameter's own range, skew and snapping, with start and end following
// whatever the slider sets.
juce::NormalisableRange<double> sliderRangeFor (const juce::RangedAudioParameter& parameter)
{
    using Range = juce::NormalisableRange<float>;
    const auto range = parameter.getNormalisableRange();

    // Copies the parameter's range with the endpoints the slider passes in, so the parameter's own
    // conversion and snapping apply between those ends.
    const auto withEnds = [] (Range r, double start, double end)
    {
        r.start = (float) start;
        r.end = (float) end;
        return r;
    };

    // Each lambda captures the range by value, so conversions made later through the slider never
    // call back into the parameter.
    juce::NormalisableRange<double> result {
        (double) range.start, (double) range.end,
        [range, withEnds] (double start, double end, double normalised)
        { return (double) withEnds (range, start, end).convertFrom0to1 ((float) normalised); },
        [range, withEnds] (double start, double end, double plain)
        { return (double) withEnds (range, start, end).convertTo0to1 ((float) plain); },
        [range, withEnds] (double start, double end, double plain)
        { return (double) withEnds (range, start, end).snapToLegalValue ((float) plain); }
    };
    // The function-based constructor sets only the ends, so interval and skew are carried over
    // separately.
    result.interval = range.interval;
    result.skew = range.skew;
    result.symmetricSkew = range.symmetricSkew;
    return result;
}
} // namespace

SliderAttachment::SliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Slider& s)
    : slider (s)
{
    auto* parameter = state.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    // Typed text is parsed by the parameter into a normalised value and converted back to plain
    // units for the slider.
    slider.valueFromTextFunction = [parameter] (const juce::String& text)
    { return (double) parameter->convertFrom0to1 (parameter->getValueForText (text)); };
    slider.textFromValueFunction = [parameter] (double value)
    { return parameter->getText (parameter->convertTo0to1 ((float) value), 0); };
    // Double-click returns to the parameter's default, converted from normalised to plain.
    slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    slider.setNormalisableRange (sliderRangeFor (*parameter));

    attachment = attachTo (state, parameterId, [this] (float value)
                           {
                               // Setting the slider synchronously would call sliderValueChanged,
                               // and the guard stops that echo from writing the value back to the
                               // parameter.
                               const juce::ScopedValueSetter<bool> ignore (ignoreCallbacks, true);
                               slider.setValue (value, juce::sendNotificationSync);
                           });
    // Non-null here, because the parameter was found above.
    attachment->sendInitialUpdate();
    // Calls the slider's own valueChanged hook directly, since the initial setValue notifies
    // nothing when the slider already held that value.
    slider.valueChanged();
    // Listening starts only after the initial update, so syncing from the parameter is never taken
    // for a user edit.
    slider.addListener (this);
}

SliderAttachment::~SliderAttachment()
{
    // The listener was added only when the parameter existed.
    if (attachment != nullptr)
        slider.removeListener (this);
}

void SliderAttachment::sliderValueChanged (juce::Slider*)
{
    // Drags are bracketed by sliderDragStarted and sliderDragEnded; a change outside a drag, such
    // as typed text, is written without a gesture.
    if (! ignoreCallbacks && attachment != nullptr)
        attachment->setValueAsPartOfGesture ((float) slider.getValue());
}

void SliderAttachment::sliderDragStarted (juce::Slider*)
{
    if (attachment != nullptr)
        attachment->beginGesture();
}

void SliderAttachment::sliderDragEnded (juce::Slider*)
{
    if (attachment != nullptr)
        attachment->endGesture();
}

//==============================================================================
ComboBoxAttachment::ComboBoxAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::ComboBox& c)
    : comboBox (c), parameter (state.getParameter (parameterId))
{
    if (parameter == nullptr)
        return;

    attachment = attachTo (state, parameterId, [this] (float value)
                           {
                               // Spreads the normalised value evenly over the item indices. With 4
                               // items, normalised 0.5 gives round(0.5 × 3) = 2.
                               const auto index = juce::roundToInt (parameter->convertTo0to1 (value) * (float) (comboBox.getNumItems() - 1));

                               // Leaves an unchanged selection alone, so no needless change
                               // notification goes out.
                               if (index == comboBox.getSelectedItemIndex())
                                   return;

                               const juce::ScopedValueSetter<bool> ignore (ignoreCallbacks, true);
                               comboBox.setSelectedItemIndex (index, juce::sendNotificationSync);
                           });
    attachment->sendInitialUpdate();
    comboBox.addListener (this);
}

ComboBoxAttachment::~ComboBoxAttachment()
{
    if (attachment != nullptr)
        comboBox.removeListener (this);
}

void ComboBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (ignoreCallbacks || attachment == nullptr)
        return;

    const auto items = comboBox.getNumItems();
    // Inverse of the mapping above: index 2 of 4 items gives 2 / 3, and a box with one item or
    // none writes 0.
    const auto normalised = items > 1 ? (float) comboBox.getSelectedItemIndex() / (float) (items - 1) : 0.0f;
    attachment->setValueAsCompleteGesture (parameter->convertFrom0to1 (normalised));
}

//==============================================================================
ButtonAttachment::ButtonAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Button& b)
    : button (b)
{
    // Here the attachment is built first and checked for null afterwards, so an unknown ID leaves
    // the button untouched.
    attachment = attachTo (state, parameterId, [this] (float value)
                           {
                               const juce::ScopedValueSetter<bool> ignore (ignoreCallbacks, true);
                               // Any plain value of 0.5 or more reads as on.
                               button.setToggleState (value >= 0.5f, juce::sendNotificationSync);
                           });

    if (attachment == nullptr)
        return;

    attachment->sendInitialUpdate();
    button.addListener (this);
}

ButtonAttachment::~ButtonAttachment()
{
    if (attachment != nullptr)
        button.removeListener (this);
}

void ButtonAttachment::buttonClicked (juce::Button*)
{
    if (ignoreCallbacks || attachment == nullptr)
        return;

    // Writes the button's current toggle state as 1 or 0 in one complete gesture.
    attachment->setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}
} // namespace wicker::widgets

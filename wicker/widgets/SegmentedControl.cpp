/*
 * Builds one toggling cell per label, joins them in a radio group, and ties the selection to a
 * choice parameter. A click writes the parameter inside a change gesture. A ParamListener calls
 * updateSelection when the parameter changes on any thread. The control owns the listener and
 * resets it first in its destructor, so no callback can reach cells that are being destroyed. The
 * starting width is the sum of the cells' ideal widths; resized then divides whatever width the
 * control gets evenly among the cells.
 */
#include "wicker/widgets/SegmentedControl.h"

#include "ui/theme/SurfacePainter.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/KeyboardNavigation.h"

#include <cmath>

namespace wicker::widgets
{
namespace
{
// Radio groups are process-wide, so every control takes its own id; 2001 is the first.
int nextRadioGroupId()
{
    // The counter starts at 2000, so the first call returns 2001 and each later call returns one
    // more.
    static int counter = 2000;
    return ++counter;
}
} // namespace

SegmentCell::SegmentCell (juce::String cellText)
    : juce::Button (cellText)
{
    // A click flips the toggle state; the shared radio group then turns the other cells off.
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setButtonText (cellText);
    setTitle (cellText);
    setSize (getIdealWidth(), 44);
}

SegmentCell::~SegmentCell() = default;

int SegmentCell::getIdealWidth() const
{
    const auto w = (int) std::ceil (typography::glyphBoundsWidth (typography::font (typography::TextStyle::overline),
                                                                  typography::upperCaseKeepingUnits (getButtonText())));
    // For example, a 30 px label gives 54 and a 10 px label gives the 44 px floor.
    return juce::jmax (44, w + 24);
}

void SegmentCell::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using theme::ColourRole;

    lantern::ui::SurfaceState s;
    s.hovered = highlighted;
    s.pressed = down;
    s.selected = getToggleState();
    s.focused = showsFocusOutline (*this);
    s.enabled = isEnabled();
    s.variant = (int) lantern::ui::SurfaceVariant::choice;
    lantern::ui::paintSurface (g, getLocalBounds().toFloat(), s);

    // A disabled cell uses disabled text whatever its state; otherwise a selected or hovered cell
    // uses primary text and the rest use muted text.
    const auto colour = ! isEnabled() ? ColourRole::textDisabled
                                      : ((getToggleState() || highlighted) ? ColourRole::textPrimary : ColourRole::textMuted);
    typography::drawText (g, typography::TextStyle::overline, typography::upperCaseKeepingUnits (getButtonText()), getLocalBounds(),
                          theme::current().colour (colour), juce::Justification::centred);
}

SegmentedControl::ParamListener::ParamListener (juce::AudioProcessorParameter& p, std::function<void()> cb)
    : parameter (p), callback (std::move (cb))
{
    parameter.addListener (this);
    // The timer runs for the listener's whole life, so a change flagged off the message thread is
    // delivered within about one tick at 30 Hz.
    startTimerHz (foreignDeliveryHz);
}

SegmentedControl::ParamListener::~ParamListener()
{
    // Once removed no notification is in progress, so the cancel below is the last word.
    parameter.removeListener (this);
    stopTimer();
    cancelPendingUpdate();
}

void SegmentedControl::ParamListener::parameterValueChanged (int, float)
{
    // The flag is set before any update is triggered, so either the async update or the next timer
    // tick sees it; the release store pairs with the acquire-release exchange below.
    changed.store (true, std::memory_order_release);

    if (messageThread.isCurrentThread())
        triggerAsyncUpdate();
}

void SegmentedControl::ParamListener::handleAsyncUpdate()
{
    // The exchange clears the flag, so a change seen by both the async update and the timer runs
    // the callback only once.
    if (changed.exchange (false, std::memory_order_acq_rel) && callback)
        callback();
}

void SegmentedControl::ParamListener::timerCallback()
{
    handleAsyncUpdate();
}

SegmentedControl::SegmentedControl (juce::AudioParameterChoice& p, juce::StringArray labels)
    : parameter (p), radioGroupId (nextRadioGroupId())
{
    for (int i = 0; i < labels.size(); ++i)
    {
        auto cell = std::make_unique<SegmentCell> (labels[i]);
        // Cells that share the group id turn each other off when one turns on.
        cell->setRadioGroupId (radioGroupId, juce::sendNotification);
        cell->setClickingTogglesState (true);
        // Each cell captures its own index, so label i selects choice i.
        cell->onClick = [this, i] { select (i); };
        addAndMakeVisible (*cell);
        idealWidths.push_back (cell->getIdealWidth());
        cells.push_back (std::move (cell));
    }

    // The listener is created only after every cell exists, because its callback touches them; the
    // updateSelection call that follows shows the current value straight away.
    listener = std::make_unique<ParamListener> (parameter, [this] { updateSelection(); });
    updateSelection();

    for (auto w : idealWidths)
        totalIdealWidth += w;

    // One gap goes between each pair of neighbouring cells; with zero or one cell the total gets
    // no gap.
    totalIdealWidth += gap * juce::jmax (0, (int) cells.size() - 1);
    setSize (totalIdealWidth, 44);
}

SegmentedControl::~SegmentedControl()
{
    // Stops the listener before the cells are destroyed, so its callback cannot run against them.
    listener.reset();
}

void SegmentedControl::select (int index)
{
    // Clicking the choice that is already selected writes nothing and does not fire
    // onSelectionChanged.
    if (parameter.getIndex() == index)
        return;

    parameter.beginChangeGesture();
    // convertTo0to1 maps the choice index to the parameter's normalised value. The write also
    // reaches the listener, which re-syncs the cells through updateSelection.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) index));
    parameter.endChangeGesture();

    if (onSelectionChanged)
        onSelectionChanged (index);
}

void SegmentedControl::updateSelection()
{
    const auto index = parameter.getIndex();

    for (int i = 0; i < (int) cells.size(); ++i)
        cells[(size_t) i]->setToggleState (i == index, juce::dontSendNotification);
}

void SegmentedControl::resized()
{
    const auto n = (int) cells.size();

    if (n == 0)
        return;

    const auto avail = juce::jmax (getWidth() - (n - 1) * gap, 0);
    auto x = 0;

    for (int i = 0; i < n; ++i)
    {
        // The leftover pixels go to the first cells. For example, 100 px across 3 cells with no
        // gap gives 34, 33 and 33.
        const auto w = avail / n + (i < avail % n ? 1 : 0);
        cells[(size_t) i]->setBounds (x, 0, w, getHeight());
        x += w + gap;
    }
}
} // namespace wicker::widgets

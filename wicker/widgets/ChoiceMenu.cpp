/*
 * Fills a popup menu with one item per option of an AudioParameterChoice, taking item text from
 * the labels when given and from the parameter otherwise. Each item carries its index and the
 * parameter ID rather than a parameter pointer. When chosen, it looks the parameter up in the
 * state again and sets it.
 */
#include "wicker/widgets/ChoiceMenu.h"

namespace wicker::apvts
{
void populateChoiceMenu (juce::PopupMenu& menu, juce::AudioProcessorValueTreeState& state,
                         const juce::String& parameterId, juce::StringArray labels)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (parameterId));

    if (choice == nullptr)
        return;

    const auto count = choice->choices.size();

    // A label count that differs from the choice count adds nothing at all, rather than a partial
    // menu.
    if (! labels.isEmpty() && labels.size() != count)
        return;

    const auto current = choice->getIndex();

    for (int i = 0; i < count; ++i)
    {
        juce::PopupMenu::Item item (labels.isEmpty() ? choice->choices[i] : labels[i]);
        item.isTicked = i == current;

        // Looked up again when chosen: the menu closes long after it was built.
        item.action = [&state, parameterId, i]
        {
            auto* p = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (parameterId));

            if (p == nullptr || p->choices.size() < 2 || p->getIndex() == i)
                return;

            p->beginChangeGesture();
            // The index maps onto the normalised range as i / (count - 1): with three choices,
            // index 1 gives 0.5 and index 2 gives 1.0. Fewer than two choices returns early, which
            // keeps the divisor above zero.
            p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (float) i / (float) (p->choices.size() - 1)));
            p->endChangeGesture();
        };

        menu.addItem (std::move (item));
    }
}
} // namespace wicker::apvts

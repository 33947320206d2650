/*
 * Wraps a ContainedComboBox filled from a choice parameter and bound to it through a
 * ComboBoxAttachment. ContainedComboBox replaces the popup with an asynchronous PopupMenu built as
 * a ticked copy of its items. The menu is parented to the owner's top-level component and sized to
 * the box. A chosen item is set with an asynchronous notification, which the attachment passes on
 * to the parameter. getIdealWidth measures the items in the value font.
 */
#include "wicker/widgets/ChoiceDropdown.h"

#include "wicker/typography/Typography.h"

#include <cmath>

namespace wicker::widgets
{
ChoiceDropdown::ContainedComboBox::ContainedComboBox (ChoiceDropdown& o)
    : juce::ComboBox (juce::String()), owner (o)
{
}

ChoiceDropdown::ContainedComboBox::~ContainedComboBox() = default;

juce::PopupMenu ChoiceDropdown::ContainedComboBox::popupMenu()
{
    // Copies the root menu so that setting ticks does not alter the box's own items.
    auto menu = *getRootMenu();

    if (menu.getNumItems() == 0)
    {
        // An empty list shows one disabled entry with the no-choices text.
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
        return menu;
    }

    const auto selected = getSelectedId();

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();

        // Items with id 0, such as separators and headers, are left unticked.
        if (item.itemID != 0)
            item.isTicked = item.itemID == selected;
    }

    return menu;
}

void ChoiceDropdown::ContainedComboBox::showPopup()
{
    if (! isEnabled())
        return;

    auto menu = popupMenu();
    menu.setLookAndFeel (&getLookAndFeel());

    const auto selected = getSelectedId();
    // Makes the menu at least as wide as the box with items as tall as the box, inside the
    // editor's top-level component.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withItemThatMustBeVisible (selected)
                             .withInitiallySelectedItem (selected)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (getHeight())
                             .withParentComponent (owner.getTopLevelComponent());

    // The menu is asynchronous, so the box may be deleted before a result arrives; the SafePointer
    // turns that case into a no-op.
    juce::Component::SafePointer<juce::ComboBox> safe (this);
    menu.showMenuAsync (options, [safe] (int result)
                        {
                            auto* box = safe.getComponent();

                            if (box == nullptr)
                                return;

                            box->hidePopup();

                            // A result of 0 means the menu was dismissed without a choice, so the
                            // selection is kept.
                            if (result != 0)
                                box->setSelectedId (result, juce::sendNotificationAsync);

                            if (auto* handler = box->getAccessibilityHandler())
                                handler->grabFocus();
                        });
}

ChoiceDropdown::ChoiceDropdown (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                                const juce::String& name)
    : comboBox (std::make_unique<ContainedComboBox> (*this))
{
    comboBox->setWantsKeyboardFocus (true);
    comboBox->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    comboBox->setTitle (name);
    comboBox->setTooltip (name);
    comboBox->setHelpText ("Choose " + name.toLowerCase() + ".");
    comboBox->setJustificationType (juce::Justification::centredLeft);
    comboBox->setScrollWheelEnabled (false);

    // Items are added only for a choice parameter. Ids start at 1 so that no item gets id 0, which
    // the menu code treats as no item; choices "a" and "b" become ids 1 and 2.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (parameterId)))
        for (int i = 0; i < choice->choices.size(); ++i)
            comboBox->addItem (typography::upperCaseKeepingUnits (choice->choices[i]), i + 1);

    addAndMakeVisible (*comboBox);

    // With an unknown id the box stays empty and unbound.
    if (state.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<wicker::widgets::ComboBoxAttachment> (state, parameterId, *comboBox);
}

ChoiceDropdown::~ChoiceDropdown()
{
    // Drops the attachment before the box it refers to is destroyed.
    attachment.reset();
}

juce::ComboBox& ChoiceDropdown::getComboBox()
{
    return *comboBox;
}

void ChoiceDropdown::setCompact (bool compact)
{
    // Both keys get the same flag; of the two, only the wicker key is read in this file, by
    // getIdealWidth.
    comboBox->getProperties().set ("wicker.compactChoice", compact);
    comboBox->getProperties().set ("lantern.compactChoice", compact);
    resized();
    comboBox->resized();
    repaint();
}

void ChoiceDropdown::setJustification (juce::Justification justification)
{
    comboBox->setJustificationType (justification);
}

int ChoiceDropdown::getIdealWidth() const
{
    const auto font = typography::font (typography::TextStyle::value);
    int widest = 0;

    for (int i = 0; i < comboBox->getNumItems(); ++i)
        widest = juce::jmax (widest, (int) std::ceil (typography::glyphBoundsWidth (font, comboBox->getItemText (i))));

    const auto compact = (bool) comboBox->getProperties().getWithDefault ("wicker.compactChoice", false);
    // The look-and-feel places the text label 24 (compact) or 34 px narrower than the box, and the
    // label keeps 5 px inside either side: the widest choice then shows unsquashed.
    return compact ? juce::jmax (56, widest + 34) : juce::jmax (88, widest + 44);
}

void ChoiceDropdown::resized()
{
    comboBox->setBounds (getLocalBounds());
}

HeaderChoice::HeaderChoice (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                            const juce::String& name)
    : ChoiceDropdown (state, parameterId, name)
{
    // Header dropdowns are always compact and left-justified.
    setCompact (true);
    setJustification (juce::Justification::centredLeft);
}

HeaderChoice::~HeaderChoice() = default;

void HeaderChoice::resized()
{
    ChoiceDropdown::resized();
}
} // namespace wicker::widgets

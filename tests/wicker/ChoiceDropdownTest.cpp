/*
 * Checks the parameter-bound choice widgets: the dropdown that lists a choice parameter's options
 * in capitals, its compact header variant, the plain combo box that attaches by item position, and
 * the helper that fills a popup menu from a choice parameter. Item ids start at 1 while parameter
 * indices start at 0, so id 2 is index 1. Writes from the widgets are checked as begin/end
 * gestures on the host, and host changes reach the widgets only after the loop is pumped. Missing
 * and non-choice parameters give empty widgets and menus.
 */
#include "WidgetTestHost.h"

#include "wicker/widgets/ChoiceDropdown.h"
#include "wicker/widgets/ChoiceMenu.h"
#include "wicker/widgets/ComboBox.h"

#include <gtest/gtest.h>

namespace
{
using namespace wicker;
using widget_test::GestureHost;
using widget_test::pump;

// Called here only with "shape", which the host creates as a choice parameter.
juce::AudioParameterChoice& choice (GestureHost& host, const char* id)
{
    return *dynamic_cast<juce::AudioParameterChoice*> (&host.parameter (id));
}

TEST (ChoiceDropdown, ShowsTheChoicesInCapitalsAndWritesThroughTheAttachment)
{
    GestureHost host;
    widgets::ChoiceDropdown dropdown (host.state, "shape", "Drive Shape");
    auto& box = dropdown.getComboBox();

    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (0), "SOFT");
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemText (2), "FOLD");
    EXPECT_EQ (box.getItemId (2), 3);
    EXPECT_EQ (box.getSelectedId(), 1);

    EXPECT_EQ (box.getTitle(), "Drive Shape");
    EXPECT_EQ (box.getTooltip(), "Drive Shape");
    EXPECT_EQ (box.getHelpText(), "Choose drive shape.");
    EXPECT_TRUE (box.getWantsKeyboardFocus());
    EXPECT_EQ (box.getJustificationType().getFlags(), juce::Justification::centredLeft);

    host.resetCounts();
    // Selecting id 2 stores index 1 inside one begin/end pair.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (choice (host, "shape").getIndex(), 1);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);

    // Normalised 1.0 is the last of the three choices, shown as id 3 once the update is delivered.
    choice (host, "shape").setValueNotifyingHost (1.0f);
    pump();
    EXPECT_EQ (box.getSelectedId(), 3);

    dropdown.setSize (140, 44);
    // The inner box fills the dropdown.
    EXPECT_EQ (box.getBounds(), dropdown.getLocalBounds());
}

TEST (ChoiceDropdown, IdealWidthHasAFloorForEachVariant)
{
    GestureHost host;
    widgets::ChoiceDropdown empty (host.state, "amount", "Amount");
    EXPECT_EQ (empty.getComboBox().getNumItems(), 0);
    // A parameter without choices gives no items, so the ideal width falls to its floor: 88, or 56
    // when compact.
    EXPECT_EQ (empty.getIdealWidth(), 88);
    empty.setCompact (true);
    EXPECT_EQ (empty.getIdealWidth(), 56);

    widgets::ChoiceDropdown missing (host.state, "noSuchParameter", "Nothing");
    EXPECT_EQ (missing.getComboBox().getNumItems(), 0);

    widgets::ChoiceDropdown shapes (host.state, "shape", "Shape");
    // With real labels the width can only grow above the floor.
    EXPECT_GE (shapes.getIdealWidth(), 88);
}

TEST (ChoiceDropdown, HeaderChoiceIsCompact)
{
    GestureHost host;
    widgets::HeaderChoice header (host.state, "mode", "Voice mode");
    auto& box = header.getComboBox();
    // The header variant marks its box compact under both property names.
    EXPECT_TRUE ((bool) box.getProperties()["wicker.compactChoice"]);
    EXPECT_TRUE ((bool) box.getProperties()["lantern.compactChoice"]);
    EXPECT_EQ (box.getJustificationType().getFlags(), juce::Justification::centredLeft);
}

TEST (ChoiceDropdown, PopupTicksTheSelectionAndADisabledBoxOpensNothing)
{
    GestureHost host;
    // Normalised 0.5 on three choices is index 1, so the popup should tick id 2.
    choice (host, "shape").setValueNotifyingHost (0.5f);
    widgets::ChoiceDropdown dropdown (host.state, "shape", "Shape");
    auto& box = dynamic_cast<widgets::ChoiceDropdown::ContainedComboBox&> (dropdown.getComboBox());
    pump();

    std::vector<std::pair<int, bool>> items;

    const auto menu = box.popupMenu();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().isTicked);

    EXPECT_EQ (items, (std::vector<std::pair<int, bool>> { { 1, false }, { 2, true }, { 3, false } }));

    widgets::ChoiceDropdown empty (host.state, "amount", "Amount");
    auto& emptyBox = dynamic_cast<widgets::ChoiceDropdown::ContainedComboBox&> (empty.getComboBox());
    // With nothing to list, the popup holds a single disabled item carrying this text.
    emptyBox.setTextWhenNoChoicesAvailable ("(none)");
    const auto emptyMenu = emptyBox.popupMenu();
    juce::PopupMenu::MenuItemIterator it (emptyMenu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "(none)");
    EXPECT_FALSE (it.getItem().isEnabled);
    EXPECT_FALSE (it.next());

    box.setEnabled (false);
    // A disabled box does not open its popup.
    box.showPopup();
    EXPECT_FALSE (box.isPopupActive());
}

TEST (ComboBox, AttachSelectsByPosition)
{
    GestureHost host;
    widgets::ComboBox box;
    EXPECT_TRUE (box.getWantsKeyboardFocus());
    // Ids start at 1, but attaching works by position, so item index 2 maps to choice index 2.
    box.addItemList ({ "Soft", "Hard", "Fold" }, 1);
    box.attach (host.state, "shape");

    box.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (choice (host, "shape").getIndex(), 2);

    // Attaching a second time to the same parameter still leaves the box following host changes
    // after a pump.
    box.attach (host.state, "shape");
    choice (host, "shape").setValueNotifyingHost (0.0f);
    pump();
    EXPECT_EQ (box.getSelectedItemIndex(), 0);

    box.setSize (120, 30);
    // Painting the attached box only has to complete.
    widget_test::snapshot (box);
}

std::vector<juce::PopupMenu::Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());

    return items;
}

TEST (PopulateChoiceMenu, LabelsTickAndOneGesturePerRealChange)
{
    GestureHost host;
    choice (host, "shape").setValueNotifyingHost (0.5f);

    juce::PopupMenu menu;
    // The supplied labels replace the parameter's own names, one per choice, and the current index
    // 1 is ticked.
    apvts::populateChoiceMenu (menu, host.state, "shape", { "Soft clip", "Hard clip", "Wavefold" });
    const auto items = itemsOf (menu);
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "Soft clip");
    EXPECT_EQ (items[2].text, "Wavefold");
    EXPECT_FALSE (items[0].isTicked);
    EXPECT_TRUE (items[1].isTicked);

    host.resetCounts();
    // Picking the choice already selected writes nothing and opens no gesture.
    items[1].action();
    EXPECT_EQ (host.begins, 0);
    EXPECT_EQ (host.changes, 0);

    // Picking a different choice writes it inside one begin/change/end.
    items[2].action();
    EXPECT_EQ (choice (host, "shape").getIndex(), 2);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.ends, 1);

    juce::PopupMenu plain;
    // An empty label list falls back to the parameter's own choice names; mode has two, the second
    // being legato.
    apvts::populateChoiceMenu (plain, host.state, "mode", {});
    const auto plainItems = itemsOf (plain);
    ASSERT_EQ (plainItems.size(), 2u);
    EXPECT_EQ (plainItems[1].text, "legato");
}

TEST (PopulateChoiceMenu, WrongLabelCountOrNonChoiceParameterAddsNothing)
{
    GestureHost host;

    struct Case
    {
        const char* id;
        juce::StringArray labels;
    };

    // Two labels for a three-choice parameter, a non-choice parameter and a missing one each leave
    // the menu empty.
    const Case cases[] = { { "shape", { "one", "two" } }, { "amount", {} }, { "noSuchParameter", {} } };

    for (const auto& c : cases)
    {
        juce::PopupMenu menu;
        apvts::populateChoiceMenu (menu, host.state, c.id, c.labels);
        EXPECT_EQ (menu.getNumItems(), 0) << c.id;
    }
}
} // namespace

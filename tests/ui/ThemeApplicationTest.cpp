/*
 * Tests how theme application recolours components. hierarchyTierStyle maps a tier number to
 * section-frame colours read from the palette on every call. applyThemeToComponent styles labels,
 * text editors and section frames from the token or tier properties set on them, and
 * applyThemeToTree does the same over a nested component tree. Each test runs with a
 * ThemeStateGuard member, because several of them switch to another built-in theme. The last test
 * checks that the label a combo box rebuilds after reparenting still carries the theme's text
 * colour.
 */
#include "ui/theme/ThemeApplication.h"

#include "ui/ThemeStateGuard.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"
#include "wicker/theme/Theme.h"
#include "wicker/widgets/SectionFrame.h"

#include <gtest/gtest.h>

namespace
{
using namespace lantern::ui;
using wicker::widgets::SectionFrame;

struct ThemeApplication : testing::Test
{
    // Lives for the whole test, alongside any theme changes the test makes.
    lantern::test::ThemeStateGuard guard;
};

// Compares every field of a tier style and tags each failure with the tier number.
void expectStyle (const TierStyle& actual, const TierStyle& expected, int tier)
{
    EXPECT_EQ (actual.background, expected.background) << tier;
    EXPECT_EQ (actual.border, expected.border) << tier;
    EXPECT_FLOAT_EQ (actual.borderWidth, expected.borderWidth) << tier;
    EXPECT_FLOAT_EQ (actual.titleAlpha, expected.titleAlpha) << tier;
    EXPECT_FLOAT_EQ (actual.contentAlpha, expected.contentAlpha) << tier;
    EXPECT_FLOAT_EQ (actual.inactiveAlpha, expected.inactiveAlpha) << tier;
}

// Tier 0 is primary and 2 is utility. Tier 1 and any other number, such as 7 or -1, give the
// secondary style. The same table must hold under two different themes.
TEST_F (ThemeApplication, TierStylesFollowThePaletteAndUnknownTiersAreSecondary)
{
    struct Case
    {
        int tier;
        TierStyle expected;
    };

    for (int round = 0; round < 2; ++round)
    {
        // The second round reads the colours of another theme: the styles are not cached.
        if (round == 1)
        {
            ASSERT_TRUE (applyBuiltInTheme ("phaseMatrix", false));
        }

        // Built inside the loop, so that round 1 reads the palette values after the theme switch.
        const TierStyle secondary { palette::bgSurface, palette::borderHair.withAlpha (0.54f), 1.0f, 0.88f, 0.92f, 0.42f };
        const Case cases[] = {
            { 0, { palette::bgSurface2, palette::accentDisplay.withAlpha (0.34f), 1.0f, 1.0f, 1.0f, 0.5f } },
            { 1, secondary },
            { 2, { palette::bgSurface.withAlpha (0.58f), palette::borderHair.withAlpha (0.28f), 1.0f, 0.7f, 0.76f, 0.36f } },
            { 7, secondary },
            { -1, secondary },
        };

        for (const auto& c : cases)
            expectStyle (hierarchyTierStyle (c.tier), c.expected, c.tier);
    }
}

// Without a token, text with no lower-case letters gets textSecondary (for example "120", "  RES
// " or empty), and text with lower case gets textTertiary. A known token wins over the text. An
// unknown token, or a source entry, leaves the label's own colour.
TEST_F (ThemeApplication, LabelsTakeTheirTokenOrAColourChosenByTheirText)
{
    const auto own = juce::Colour (0xff123456);

    struct Case
    {
        const char* text;
        const char* token;
        juce::Colour expected;
    };

    const Case cases[] = {
        { "CUTOFF", "", palette::textSecondary },
        { "Cutoff", "", palette::textTertiary },
        { "  RES  ", "", palette::textSecondary },
        { "120", "", palette::textSecondary },
        { "", "", palette::textSecondary },
        { "Cutoff", "accent.primary", palette::accentPrimary },
        { "CUTOFF", "not.a.token", own },  // unknown token: the label keeps its own colour
        { "CUTOFF", "source.lfo1", own },  // source entries have no token path
    };

    for (const auto& c : cases)
    {
        juce::Label label ({}, c.text);
        // Sets the label's own colour first, so a case where it is kept can be told apart from one
        // where it is themed.
        label.setColour (juce::Label::textColourId, own);

        // An empty token string stands for no property at all.
        if (*c.token != 0)
            label.getProperties().set (labelTokenProperty, c.token);

        applyThemeToComponent (label);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), c.expected) << c.text << " / " << c.token;
    }
}

// With only the focus token set, that token drives both the focused outline and the caret, and
// every other colour stays the editor's own. After the other tokens are added, the text token also
// sets the highlighted text, and "transparent" gives a fully transparent outline.
TEST_F (ThemeApplication, TextEditorsTakeOnlyTheColoursTheirTokensName)
{
    juce::TextEditor editor;
    const int ids[] = { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId,
                        juce::TextEditor::textColourId, juce::TextEditor::highlightedTextColourId, juce::CaretComponent::caretColourId };

    const auto own = juce::Colour (0xff203040);
    for (auto id : ids)
        editor.setColour (id, own);

    editor.getProperties().set (editorFocusTokenProperty, "border.focus");
    applyThemeToComponent (editor);

    EXPECT_EQ (editor.findColour (juce::TextEditor::focusedOutlineColourId), palette::borderFocus);
    EXPECT_EQ (editor.findColour (juce::CaretComponent::caretColourId), palette::borderFocus);
    // Indices 2 and 5, the focused outline and the caret, are left out because the focus token has
    // already recoloured them.
    for (auto id : { ids[0], ids[1], ids[3], ids[4] })
        EXPECT_EQ (editor.findColour (id), own) << id;

    editor.getProperties().set (editorBackgroundTokenProperty, "bg.panel");
    editor.getProperties().set (editorOutlineTokenProperty, "transparent");
    editor.getProperties().set (editorTextTokenProperty, "text.primary");
    applyThemeToComponent (editor);

    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), palette::bgPanel);
    EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), palette::textPrimary);
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightedTextColourId), palette::textPrimary);
}

// Tier names on a frame are matched exactly. An unknown name is styled as secondary and rewritten
// to "secondary" on the frame. Every tiered frame gets stroke width 1.
TEST_F (ThemeApplication, SectionFramesAreStyledByTheirRecordedTier)
{
    struct Case
    {
        const char* property;
        int tier;
        const char* rewritten;
    };

    const Case cases[] = {
        { "primary", 0, "primary" },
        { "secondary", 1, "secondary" },
        { "utility", 2, "utility" },
        { "Primary", 1, "secondary" }, // names are exact
        { "card", 1, "secondary" },
    };

    for (const auto& c : cases)
    {
        SectionFrame frame;
        frame.getProperties().set (hierarchyTierKey(), c.property);
        applyThemeToComponent (frame);

        const auto style = hierarchyTierStyle (c.tier);
        EXPECT_EQ (frame.getProperties()[hierarchyTierKey()].toString(), c.rewritten) << c.property;
        EXPECT_EQ (frame.getBackgroundColour(), style.background) << c.property;
        EXPECT_EQ (frame.getBorderColour(), style.border) << c.property;
        EXPECT_FLOAT_EQ (frame.getStrokeWidth(), 1.0f) << c.property;
    }

    // Without a tier a frame gets the widget theme's plain card colours and keeps its stroke.
    SectionFrame plain;
    // A non-default stroke and background show what the untiered path replaces (the background)
    // and what it keeps (the stroke).
    plain.setStrokeWidth (3.0f);
    plain.setBackgroundColour (juce::Colours::red);
    applyThemeToComponent (plain);
    const auto& t = wicker::theme::current();
    EXPECT_EQ (plain.getBackgroundColour(), t.colour (wicker::theme::ColourRole::surfaceRaised));
    EXPECT_EQ (plain.getBorderColour(), t.colour (wicker::theme::ColourRole::borderSubtle));
    EXPECT_FLOAT_EQ (plain.getStrokeWidth(), 3.0f);
}

// applyHierarchyTier records the tier as a name, so 9 becomes "secondary", and styles the frame
// right away. After a theme change, frame colours stay as they were until applyThemeToTree walks
// the page, the card and the card's children again.
TEST_F (ThemeApplication, TheWalkRecoloursANestedTreeAfterAThemeChange)
{
    // page (primary) > card (utility, set through applyHierarchyTier) > caption label and field
    SectionFrame page, card;
    juce::Label caption ({}, "Cutoff");
    juce::TextEditor field;
    page.addAndMakeVisible (card);
    card.addAndMakeVisible (caption);
    card.addAndMakeVisible (field);
    field.getProperties().set (editorTextTokenProperty, "accent.primary");

    applyHierarchyTier (page, 0);
    applyHierarchyTier (card, 9);
    EXPECT_EQ (card.getProperties()[hierarchyTierKey()].toString(), "secondary");
    applyHierarchyTier (card, 2);
    EXPECT_EQ (card.getProperties()[hierarchyTierKey()].toString(), "utility");

    // Saves the card colour from before the switch, to show that switching themes alone does not
    // restyle frames.
    const auto darkCard = card.getBackgroundColour();
    ASSERT_TRUE (applyBuiltInTheme ("candyShell", true));
    EXPECT_EQ (card.getBackgroundColour(), darkCard) << "frames keep their colours until the next walk";

    applyThemeToTree (page);

    EXPECT_EQ (page.getBackgroundColour(), palette::bgSurface2);
    EXPECT_EQ (card.getBackgroundColour(), palette::bgSurface.withAlpha (0.58f));
    EXPECT_EQ (card.getBorderColour(), palette::borderHair.withAlpha (0.28f));
    // The caption "Cutoff" has lower case and no token, so it takes textTertiary.
    EXPECT_EQ (caption.findColour (juce::Label::textColourId), palette::textTertiary);
    EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), palette::accentPrimary);
}
} // namespace

// A combo box makes a new text label when it moves into another parent (the editor going into its
// window at launch): the new label must carry the theme's text colour, not the stock white.
TEST_F (ThemeApplication, ComboBoxTextStaysThemedWhenTheBoxMovesToAnotherParent)
{
    // The return value is not checked here; the expected colour below is read from the palette
    // afterwards.
    applyBuiltInTheme ("dark", false);
    juce::LookAndFeel_V4 lookAndFeel;
    juce::Component first, second;
    // The look-and-feel is declared before the components, so it is destroyed after them.
    first.setLookAndFeel (&lookAndFeel);
    second.setLookAndFeel (&lookAndFeel);
    juce::ComboBox box;
    box.addItem ("1/16", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    first.addAndMakeVisible (box);

    applyThemeToTree (first);
    // The move happens after the tree walk, and no second walk follows, so whatever label the box
    // holds afterwards was themed without one.
    second.addAndMakeVisible (box);

    const juce::Label* label = nullptr;
    // Takes the last Label among the box's children.
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;

    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "1/16");
    EXPECT_EQ (label->findColour (juce::Label::textColourId), palette::textSecondary);
    second.removeAllChildren();
}

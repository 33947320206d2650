/*
 * Checks that the editor uses the product look and feel, and that the widgets' value parser reads
 * the parameters' typed text. Each test makes a theme guard, a scratch home and a processor
 * harness before the editor, so the editor is destroyed first.
 */
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ThemeStateGuard.h"
#include "ui/Editor.h"
#include "wicker/widgets/InlineValueEditor.h"

TEST (Editor, TeachesTheWidgetsTheParametersTypedValueRules)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    const auto editor = std::make_unique<lantern::ui::Editor> (host.processor);

    // Unit suffixes and the typographic minus are the parameters' rules, not plain numbers.
    struct Case { const char* text; double minimum, maximum, expected; bool ok; };
    // Suffixes scale the number: "2k" in 20 to 20000 gives 2000, and "250 ms" in 0 to 2 gives
    // 0.25.
    const Case cases[] = {
        { "2k", 20.0, 20000.0, 2000.0, true },
        { "1.5 kHz", 20.0, 20000.0, 1500.0, true },
        { "\xe2\x88\x92" "6 dB", -90.0, 6.0, -6.0, true },
        { "250 ms", 0.0, 2.0, 0.25, true },
        { "loud", 0.0, 1.0, 0.0, false },
    };

    for (const auto& c : cases)
    {
        const auto typed = wicker::widgets::parseValueText (juce::String::fromUTF8 (c.text), c.minimum, c.maximum);
        EXPECT_EQ (typed.ok, c.ok) << c.text;
        // The value is compared only on success, so the failed "loud" case checks nothing but the
        // flag.
        if (c.ok)
        {
            EXPECT_NEAR (typed.value, c.expected, 1.0e-9) << c.text;
        }
    }
}

TEST (Editor, UsesTheProductLookAndFeel)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    const auto editor = std::make_unique<lantern::ui::Editor> (host.processor);
    // The cast gives null unless the editor's look and feel is lantern's own class or derives from
    // it.
    EXPECT_NE (dynamic_cast<lantern::ui::LookAndFeel*> (&editor->getLookAndFeel()), nullptr);
}

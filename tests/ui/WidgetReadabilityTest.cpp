#include "LegibilityAudit.h"
#include "ThemeStateGuard.h"
#include "ui/LookAndFeel.h"
#include "ui/WidgetServices.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/theme/ThemePublishing.h"
#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/InlineChipToggle.h"
#include "wicker/widgets/PianoKeyboard.h"

#include <gtest/gtest.h>

namespace
{
using wicker::theme::ColourRole;

// Disabled controls of each kind on a card, and the audition keyboard, under the editor's
// look-and-feel.
struct ControlsOnACard : juce::Component
{
    ControlsOnACard()
    {
        setLookAndFeel (&lookAndFeel);
        setSize (720, 200);

        retrig.setBounds (8, 8, 96, 44);
        loaded.setBounds (112, 8, 160, 44);
        save.setBounds (280, 8, 96, 44);
        onRelease.setBounds (384, 8, 148, 44);
        legato.setBounds (540, 8, 148, 44);
        onRelease.addItem ("STOP", 1);
        onRelease.setSelectedId (1, juce::dontSendNotification);

        for (auto* c : std::initializer_list<juce::Component*> { &retrig, &loaded, &save, &onRelease, &legato })
        {
            addAndMakeVisible (*c);
            c->setEnabled (false);
        }

        addAndMakeVisible (keyboard);
        keyboard.setTopLeftPosition (12, 64);
    }

    ~ControlsOnACard() override
    {
        removeAllChildren();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (wicker::theme::current().colour (ColourRole::surfaceRaised));
    }

    lantern::ui::LookAndFeel lookAndFeel;
    wicker::widgets::Tab retrig { "RETRIG" };
    juce::TextButton loaded { "CURRENTLY LOADED" };
    wicker::widgets::CommandButton save { "SAVE", 0 };
    juce::ComboBox onRelease;
    wicker::widgets::InlineChipToggle legato { "LEGATO" };
    wicker::widgets::PianoKeyboard keyboard;
};
} // namespace

// In every built-in theme, light and dark: disabled controls keep their text at 3:1 against what is
// drawn behind it, white keys are light and black keys dark, and the C labels read at 4.5:1.
TEST (WidgetReadability, DisabledControlsAndKeyboardInEveryTheme)
{
    // The chips paint through the product's surface painter, as inside the editor.
    lantern::ui::installWidgetServices();

    for (const auto& theme : lantern::ui::builtInThemes())
    {
        for (const auto dark : { false, true })
        {
            const lantern::test::ThemeStateGuard guard;
            lantern::ui::applyBuiltInTheme (theme.id, dark);
            lantern::ui::publishPalette();

            ControlsOnACard card;
            lantern::ui::applyThemeToTree (card);

            lantern::test::TextAudit audit;
            audit.surfaceOf = lantern::test::paintedSurfaces (wicker::theme::current());
            const auto disabledText = wicker::theme::current().colour (ColourRole::textDisabled);
            audit.isDisabled = [disabledText] (const lantern::test::AuditedText& t) { return t.drawn.colour.withAlpha (1.0f) == disabledText; };
            audit.paint (card);

            const auto name = juce::String (theme.id) + (dark ? " dark" : " light");
            const auto found = audit.findings();
            EXPECT_TRUE (found.empty()) << name << ": " << lantern::test::TextAudit::table (found);

            juce::StringArray texts;
            for (const auto& t : audit.getTexts())
                texts.add (t.drawn.text);

            for (const auto* expected : { "RETRIG", "CURRENTLY LOADED", "SAVE", "STOP", "C2", "C3" })
                EXPECT_TRUE (texts.contains (expected)) << name << ": " << expected << " not drawn";

            // The first white key (C2) low down, and the first black key (C#2) near its top.
            const auto& image = audit.getImage();
            const auto keys = card.keyboard.getBounds();
            const auto white = image.getPixelAt (keys.getX() + 8, keys.getY() + 60);
            const auto black = image.getPixelAt (keys.getX() + 44, keys.getY() + 20);
            EXPECT_GT (wicker::theme::relativeLuminance (white), 0.5f) << name;
            EXPECT_LT (wicker::theme::relativeLuminance (black), 0.1f) << name;
        }
    }
}

// Scroll bars take the theme: in every built-in theme, light and dark, the thumb is told from the
// panel it scrolls at 3:1, and no theme shows the stock light blue.
TEST (WidgetReadability, ScrollBarThumbsTakeTheThemeInEveryTheme)
{
    for (const auto& theme : lantern::ui::builtInThemes())
    {
        for (const auto dark : { false, true })
        {
            const lantern::test::ThemeStateGuard guard;
            lantern::ui::applyBuiltInTheme (theme.id, dark);
            lantern::ui::publishPalette();

            struct Panel : juce::Component
            {
                void paint (juce::Graphics& g) override { g.fillAll (lantern::ui::palette::bgSurface); }
            } panel;

            lantern::ui::LookAndFeel lookAndFeel;
            juce::ScrollBar bar (true);
            panel.setLookAndFeel (&lookAndFeel);
            panel.setSize (40, 200);
            panel.addAndMakeVisible (bar);
            bar.setBounds (20, 0, 12, 200);
            bar.setRangeLimits (0.0, 100.0);
            bar.setCurrentRange (0.0, 40.0);

            const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
            const auto name = juce::String (theme.id) + (dark ? " dark" : " light");
            const auto thumb = lantern::test::judgeIndicator (image, "thumb", { 23, 10, 6, 40 }, { 2, 10, 12, 40 });
            EXPECT_GE (thumb.contrast, 3.0) << name << ": " << lantern::test::describe (thumb);
            EXPECT_NE (thumb.markColour, juce::Colour (0xff42a2c8)) << name;

            panel.removeAllChildren();
            panel.setLookAndFeel (nullptr);
        }
    }
}

#include "LegibilityAudit.h"
#include "ThemeStateGuard.h"
#include "ui/LookAndFeel.h"
#include "ui/WidgetServices.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"
#include "ui/theme/ThemeApplication.h"
#include "ui/theme/ThemePublishing.h"
#include "ui/widgets/perform/MacroPerformanceCard.h"
#include "wicker/theme/Contrast.h"
#include "wicker/widgets/BipolarBar.h"
#include "wicker/widgets/Buttons.h"
#include "wicker/widgets/InlineChipToggle.h"
#include "wicker/widgets/KnobModulationMenu.h"
#include "wicker/widgets/PianoKeyboard.h"
#include "wicker/widgets/Toast.h"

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

// Runs check in every built-in theme, light and dark, with the theme applied and put back after.
template <typename Check>
void inEveryBuiltInTheme (Check&& check)
{
    for (const auto& theme : lantern::ui::builtInThemes())
    {
        for (const auto dark : { false, true })
        {
            const lantern::test::ThemeStateGuard guard;
            lantern::ui::applyBuiltInTheme (theme.id, dark);
            lantern::ui::publishPalette();
            check (juce::String (theme.id) + (dark ? " dark" : " light"));
        }
    }
}
} // namespace

// In every built-in theme, light and dark: disabled controls keep their text at 3:1 against what is
// drawn behind it, white keys are light and black keys dark, and the C labels read at 4.5:1.
TEST (WidgetReadability, DisabledControlsAndKeyboardInEveryTheme)
{
    // The chips paint through the product's surface painter, as inside the editor.
    lantern::ui::installWidgetServices();

    inEveryBuiltInTheme ([&] (const juce::String& name)
    {
        ControlsOnACard card;
        lantern::ui::applyThemeToTree (card);

        lantern::test::TextAudit audit;
        audit.surfaceOf = lantern::test::paintedSurfaces (wicker::theme::current());
        const auto disabledText = wicker::theme::current().colour (ColourRole::textDisabled);
        audit.isDisabled = [disabledText] (const lantern::test::AuditedText& t) { return t.drawn.colour.withAlpha (1.0f) == disabledText; };
        audit.paint (card);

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
    });
}

// Scroll bars take the theme: in every built-in theme, light and dark, the thumb is told from the
// panel it scrolls at 3:1, and no theme shows the stock light blue.
TEST (WidgetReadability, ScrollBarThumbsTakeTheThemeInEveryTheme)
{
    inEveryBuiltInTheme ([&] (const juce::String& name)
    {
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
        const auto thumb = lantern::test::judgeIndicator (image, "thumb", { 23, 10, 6, 40 }, { 2, 10, 12, 40 });
        EXPECT_GE (thumb.contrast, 3.0) << name << ": " << lantern::test::describe (thumb);
        EXPECT_NE (thumb.markColour, juce::Colour (0xff42a2c8)) << name;

        panel.removeAllChildren();
        panel.setLookAndFeel (nullptr);
    });
}

// In every built-in theme, light and dark, each bar shows its range and its amount at 3:1: the
// track against what it lies on and the fill against the track. The bars are the knob menu's depth
// row on the menu, the bipolar bar (Matrix and macro rows) on the surfaces it lies on, and the
// Perform cards' target bars, whose amounts read as text (4.5:1).
TEST (WidgetReadability, BarsShowTheirTrackAndFillInEveryTheme)
{
    namespace contrast = wicker::theme::contrast;
    namespace p = lantern::ui::palette;
    using lantern::test::judgeIndicator;

    inEveryBuiltInTheme ([&] (const juce::String& name)
    {
        const auto expectBar = [&name] (const juce::String& what, const lantern::test::AuditedIndicator& i)
        {
            EXPECT_GE (i.contrast, contrast::minimumNonTextContrast) << name << " " << what << ": " << lantern::test::describe (i);
        };

        {
            lantern::ui::LookAndFeel lookAndFeel;
            wicker::widgets::DepthSliderItem item (p::sourceLfo1, 0.6f, {}, {}, {});
            item.setLookAndFeel (&lookAndFeel);
            juce::Image image (juce::Image::RGB, item.getWidth(), item.getHeight(), true);
            {
                juce::Graphics g (image);
                g.fillAll (item.findColour (juce::PopupMenu::backgroundColourId));
                item.paintEntireComponent (g, false);
            }
            item.setLookAndFeel (nullptr);

            // The 2 px track left of the centre, the 4 px fill right of it (clear of the handle),
            // the menu above both.
            const auto area = item.trackArea().toNearestInt();
            const auto mid = area.getCentreY(), cx = area.getCentreX();
            const juce::Rectangle<int> track (area.getX() + 2, mid - 1, cx - area.getX() - 6, 2);
            const juce::Rectangle<int> fill (cx + 3, mid - 1, juce::roundToInt ((float) area.getWidth() * 0.3f) - 10, 2);
            expectBar ("depth row track on the menu", judgeIndicator (image, "track", track, track.withY (mid - 8)));
            expectBar ("depth row fill on its track", judgeIndicator (image, "fill", fill, track));
        }

        for (const auto surface : { p::bgSurface, p::bgSurface2, p::accentSelection })
        {
            wicker::widgets::BipolarBar bar;
            bar.setShowValueText (false);
            bar.setBounds (0, 0, 200, 24);
            bar.setTrackWidth (200);
            bar.setValue (0.6f);
            juce::Image image (juce::Image::RGB, 200, 24, true);
            {
                juce::Graphics g (image);
                g.fillAll (surface);
                bar.paintEntireComponent (g, false);
            }

            // Track rows 8..15; the fill runs from x 100 to 160; the centre mark at x 100.
            const juce::Rectangle<int> track (4, 10, 90, 4), fill (104, 10, 52, 4);
            expectBar ("bipolar track on #" + surface.toDisplayString (false),
                       judgeIndicator (image, "track", track, track.withY (1).withHeight (5)));
            expectBar ("bipolar fill on its track", judgeIndicator (image, "fill", fill, track));
        }

        for (const auto accent : { p::accentEmber, p::accentModRing, p::accentDisplay, p::accentLive })
        {
            const auto colours = lantern::ui::widgets::MacroPerformanceCard::targetBarColours (accent);
            const auto where = name + " macro #" + accent.toDisplayString (false);
            EXPECT_GE (contrast::contrastRatio (colours.amount, p::bgSurface), contrast::minimumTextContrast) << where << " amount";
            EXPECT_GE (contrast::contrastRatio (colours.track, p::bgSurface), contrast::minimumNonTextContrast) << where << " track";
            EXPECT_GE (contrast::contrastRatio (colours.fill, colours.track), contrast::minimumNonTextContrast) << where << " fill";
        }
    });
}

// In every built-in theme, light and dark, a toast's message stands 4.5:1 from the toast as drawn,
// whatever its tone: it is text to be read, though at 14 px the audit would let it pass as large.
TEST (WidgetReadability, ToastMessagesReadInEveryTone)
{
    using wicker::widgets::Toast;
    namespace contrast = wicker::theme::contrast;

    inEveryBuiltInTheme ([&] (const juce::String& name)
    {
        juce::Component parent;
        parent.setSize (600, 400);

        for (const auto tone : { Toast::Tone::neutral, Toast::Tone::success, Toast::Tone::warning, Toast::Tone::error })
        {
            auto toast = Toast::show (parent, "Matrix is full. Clear a route before adding another.", tone, 1600);
            lantern::test::TextAudit audit;
            audit.surfaceOf = lantern::test::paintedSurfaces (wicker::theme::current());
            audit.paint (*toast);
            delete toast.getComponent();

            // The colour the toast draws in, not the pixels read back, which the renderer rounds.
            ASSERT_EQ (audit.getTexts().size(), 1u) << name;
            const auto& text = audit.getTexts().front();
            const auto judged = contrast::contrastRatio (contrast::drawnColour (text.drawn.colour, text.background), text.background);
            EXPECT_GE (judged, contrast::minimumTextContrast)
                << name << ", tone " << (int) tone << ": " << lantern::test::TextAudit::describe (text);
            EXPECT_FALSE (text.drawn.shortened) << name;
        }
    });
}

/*
 * Exercises a status footer widget first on its own against a processor harness, then inside a
 * full Editor. The first fixture calls the footer's setters for audio running, sample rate, CPU
 * load, page state and help page, and checks the resulting texts, colours, tooltips and callbacks.
 * The static chip layout is checked with worked widths. The second fixture routes matrix slots 1
 * to 5 to the footer's five sources, then sweeps every built-in theme in dark and light. It
 * compares chip colours with the Matrix rows, measures the contrast of dots and drop-target rings,
 * and writes gallery images. Callbacks arrive through the message loop, so tests pump it until
 * they land.
 */
#include "processor/ChoiceLists.h"
#include "support/Gallery.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ui/Editor.h"
#include "ui/StatusFooter.h"
#include "ui/ThemeStateGuard.h"
#include "ui/matrix/ModulationSources.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"
#include "ui/views/WorkspaceHost.h"
#include "ui/widgets/matrix/MatrixPage.h"
#include "ui/widgets/matrix/RoutingRow.h"
#include "ui/widgets/sound/FilterPanel.h"
#include "ui/widgets/sound/SoundPage.h"
#include "wicker/KnobTestSupport.h"
#include "wicker/MessagePump.h"
#include "wicker/WidgetTestHost.h"
#include "wicker/theme/Contrast.h"
#include "wicker/theme/Theme.h"
#include "wicker/widgets/Knob.h"

namespace
{
using lantern::ui::MainPage;
using lantern::ui::widgets::StatusFooter;

class StatusFooterTest : public testing::Test
{
protected:
    // At this size the tests below find the source chips in a 408-wide band starting at x 550,
    // each at y 8.
    StatusFooterTest() { footer.setBounds (0, 0, 1284, 60); }

    lantern::test::ProcessorHarness host;
    // Members are built in declaration order, so the harness exists before its value tree state is
    // handed to the footer.
    StatusFooter footer { host.processor.getValueTreeState() };
};

// Expected texts hold UTF-8 byte escapes, so they must be read as UTF-8 to compare equal to the
// footer's strings.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
} // namespace

TEST_F (StatusFooterTest, AudioStatusShowsRunningRateAndWholeCpuPercent)
{
    // A freshly built footer reports audio as running before any setter is called.
    EXPECT_TRUE (footer.isAudioRunning());

    struct Case { bool running; double rate; float cpu; const char* text; bool warn; };
    // CPU is rounded to a whole percent (12.4 shows 12, 69.9 shows 70), and the rate drops a
    // trailing .0 (48000 shows 48 kHz). The warn colour follows the unrounded load: 69.9 shows 70%
    // but stays tertiary, while 70.0 warns whether audio is on or off.
    const Case cases[] = {
        { true, 44100.0, 3.0f, "On \xc2\xb7 44.1 kHz \xc2\xb7 CPU 3%", false },
        { true, 48000.0, 12.4f, "On \xc2\xb7 48 kHz \xc2\xb7 CPU 12%", false },
        { true, 96000.0, 69.9f, "On \xc2\xb7 96 kHz \xc2\xb7 CPU 70%", false },
        { true, 88200.0, 70.0f, "On \xc2\xb7 88.2 kHz \xc2\xb7 CPU 70%", true },
        { false, 88200.0, 70.0f, "Off \xc2\xb7 88.2 kHz \xc2\xb7 CPU 70%", true },
        { false, 44100.0, 0.0f, "Off \xc2\xb7 44.1 kHz \xc2\xb7 CPU 0%", false },
        { true, 44100.0, 0.0f, "On \xc2\xb7 44.1 kHz \xc2\xb7 CPU 0%", false },
    };

    for (const auto& c : cases)
    {
        // Every case sets all three inputs, so no state carries over from the previous case.
        footer.setAudioRunning (c.running);
        footer.setSampleRate (c.rate);
        footer.setCpuLoad (c.cpu);
        EXPECT_EQ (footer.getAudioStatusText(), utf8 (c.text)) << c.rate;
        EXPECT_EQ (footer.getAudioStatusColour(), c.warn ? lantern::ui::palette::semanticWarn
                                                         : lantern::ui::palette::textTertiary) << c.cpu;
        // The chip's accessible title stays fixed, while its help text mirrors the status text.
        EXPECT_EQ (footer.getAudioChip().getTitle(), "Audio status");
        EXPECT_EQ (footer.getAudioChip().getHelpText(), utf8 (c.text));
    }
}

TEST_F (StatusFooterTest, PageStatesRewriteTheButtonTexts)
{
    struct Case { int page; const char* idle; const char* active; };
    // Page 0 keeps one text in both states; the other pages append an idle or active suffix to
    // their description.
    const Case cases[] = {
        { 0, "Sound workspace", "Sound workspace" },
        { 1, "Set how patterns, arp, latch, and macros respond while playing - performance controls idle",
             "Set how patterns, arp, latch, and macros respond while playing - performance controls active" },
        { 2, "Write the sequence. Preview it here; enable Seq on Perform for playable triggering - pattern empty",
             "Write the sequence. Preview it here; enable Seq on Perform for playable triggering - pattern programmed" },
        { 3, "Effects workspace - effects empty", "Effects workspace - effects enabled" },
        { 4, "Matrix workspace - matrix empty", "Matrix workspace - matrix has routes" },
    };

    for (const auto& c : cases)
    {
        auto& button = footer.getPageButton (c.page);
        EXPECT_EQ (button.getTooltip(), c.idle) << c.page;
        footer.setPageState (c.page, true);
        EXPECT_TRUE (footer.getPageState (c.page));
        EXPECT_TRUE (button.getActiveState());
        EXPECT_EQ (button.getTooltip(), c.active) << c.page;
        EXPECT_EQ (button.getHelpText(), c.active) << c.page;
        // Clearing the state restores the idle text, so the active text is not latched.
        footer.setPageState (c.page, false);
        EXPECT_EQ (button.getTooltip(), c.idle) << c.page;
    }

    // Outside 0..4 nothing changes.
    footer.setPageState (5, true);
    // Indices 5 and -1 are ignored; the loop below relies on every page having been reset to false
    // in the first loop.
    footer.setPageState (-1, true);
    for (int page = 0; page < 5; ++page)
        EXPECT_FALSE (footer.getPageState (page));
}

TEST_F (StatusFooterTest, PageButtonsSelectAndReportEvenTheShownPage)
{
    std::vector<MainPage> selected;
    // Selections are collected in order, so the test can show that clicking the already-shown page
    // reports it again.
    footer.onPageSelected = [&] (MainPage page) { selected.push_back (page); };

    footer.getPageButton (4).triggerClick();
    footer.getPageButton (4).triggerClick();
    // Selection is delivered through the message loop, so messages are pumped until two arrive or
    // the 1000 limit passes.
    lantern::test::pumpUntil ([&] { return selected.size() >= 2; }, 1000);

    ASSERT_EQ (selected.size(), 2u);
    EXPECT_EQ (selected[0], MainPage::matrix);
    EXPECT_EQ (selected[1], MainPage::matrix);
    // Button 4 maps to MainPage::matrix and becomes the active page, and only its toggle is on.
    EXPECT_EQ (footer.getActivePage(), 4);

    for (int page = 0; page < 5; ++page)
        EXPECT_EQ (footer.getPageButton (page).getToggleState(), page == 4) << page;
}

TEST_F (StatusFooterTest, HelpButtonNamesThePage)
{
    // Before any setHelpTooltip call, the tooltip names Sound.
    EXPECT_EQ (footer.getHelpButton().getTooltip(), "Help for Sound");

    const char* names[] = { "Sound", "Perform", "Pattern", "Effects", "Matrix" };
    for (int page = 0; page < 5; ++page)
    {
        footer.setHelpTooltip (page);
        EXPECT_EQ (footer.getHelpButton().getTooltip(), juce::String ("Help for ") + names[page]);
    }

    // An index outside 0..4 falls back to Sound.
    footer.setHelpTooltip (9);
    EXPECT_EQ (footer.getHelpButton().getTooltip(), "Help for Sound");

    int helps = 0;
    footer.onHelp = [&] { ++helps; };
    footer.getHelpButton().triggerClick();
    // onHelp is called through the message loop, once for the single click.
    EXPECT_TRUE (lantern::test::pumpUntil ([&] { return helps == 1; }, 1000));
}

TEST_F (StatusFooterTest, SourceChipsCarryTheFiveFooterSources)
{
    struct Case { const char* id; const char* label; };
    // Cases are listed in chip order, left to right.
    const Case cases[] = { { "lfo1", "LFO 1" }, { "velocity", "Velocity" }, { "key", "Key" },
                           { "modwheel", "Wheel" }, { "aftertouch", "After" } };

    // right holds the previous chip's right edge, so each chip must start at or after it. The
    // chips therefore never overlap, and the first starts no earlier than 550.
    int right = 550;
    for (int i = 0; i < 5; ++i)
    {
        auto* chip = footer.getSourceChip (i);
        ASSERT_NE (chip, nullptr);
        EXPECT_EQ (chip->getSourceId(), cases[i].id);
        EXPECT_EQ (chip->getLabel(), cases[i].label);
        EXPECT_GE (chip->getX(), right);
        EXPECT_EQ (chip->getY(), 8);
        right = chip->getRight();
    }

    // All five chips fit within the 408-pixel band that starts at 550.
    EXPECT_LE (right, 550 + 408);
    EXPECT_EQ (footer.lfoSourceChipBounds(), footer.getSourceChip (0)->getBounds());
    EXPECT_TRUE (footer.getSourceChip (2)->getTooltip().startsWith ("Keytrack. "));
}

TEST (StatusFooterLayout, SpareWidthIsSharedAndAShortBandStarvesTheLastChips)
{
    // Room to spare: 408 - (32 + 5 x 60) = 76, so 16 more for the first chip, 15 for the others.
    auto bounds = StatusFooter::layoutSourceChips ({ 60, 60, 60, 60, 60 }, 550, 8, 408);
    // The 32 is four gaps of 8 between chips. Chip 0 is 60 + 16 = 76 wide, so chip 1 starts at 550
    // + 76 + 8 = 634.
    EXPECT_EQ (bounds[0], juce::Rectangle<int> (550, 8, 76, 44));
    EXPECT_EQ (bounds[1], juce::Rectangle<int> (634, 8, 75, 44));
    // The shared spare fills the band exactly: 76 + 4 × 75 + 32 = 408.
    EXPECT_EQ (bounds[4].getRight(), 550 + 408);

    // Wide texts: later chips shrink and the last ones get nothing.
    bounds = StatusFooter::layoutSourceChips ({ 180, 180, 180, 180, 180 }, 550, 8, 408);
    EXPECT_EQ (bounds[0].getWidth(), 180);
    EXPECT_EQ (bounds[1].getWidth(), 180);
    // Chips 0 and 1 with their gaps use 180 + 8 + 180 + 8 = 376, leaving 32 for chip 2.
    EXPECT_EQ (bounds[2].getWidth(), 408 - 360 - 16);
    EXPECT_TRUE (bounds[3].isEmpty());
    EXPECT_TRUE (bounds[4].isEmpty());

    // An empty label still gets a 44-pixel chip, and long text widens the chip past 100.
    EXPECT_EQ (StatusFooter::sourceChipWidth ({}), 44);
    EXPECT_GT (StatusFooter::sourceChipWidth ("A much longer source name"), 100);
}

namespace
{
using lantern::ui::Editor;

// An editor whose matrix slots 1 to 5 route the footer's five sources, so that the Matrix rows
// show the same sources as the footer chips.
class FooterChipColours : public testing::Test
{
protected:
    // The fixture builds an editor whose matrix slots 1 to 5 hold the footer's five sources.
    FooterChipColours()
    {
        // A display scale of 1 keeps snapshot pixels aligned with component coordinates, which
        // dotAndFill relies on.
        editor.setDisplayScale (1.0f);

        for (int slot = 1; slot <= 5; ++slot)
        {
            auto* source = host.processor.getValueTreeState().getParameter ("mod" + juce::String (slot) + "Source");
            // The plain source index of chip slot-1 is converted to the parameter's normalised
            // range before it is written.
            source->setValueNotifyingHost (source->convertTo0to1 ((float) sourceIndex (slot - 1)));
        }

        // Pumping lets the parameter listeners update the Matrix rows before any test reads them.
        lantern::test::pumpMessages (5);
    }

    void useTheme (const juce::String& theme, const juce::String& appearance)
    {
        editor.themeName = theme;
        editor.setAppearanceMode (appearance);
    }

    // The lookup result is dereferenced unchecked, so every footer chip id must name a known
    // modulation source.
    int sourceIndex (int chip) { return lantern::ui::matrix::findModulationSource (footerChip (chip).getSourceId())->index; }
    lantern::ui::widgets::SourceChip& footerChip (int i) { return *editor.getFooter().getSourceChip (i); }
    // Row chip + 1 is matrix slot chip + 1, which the constructor set to that chip's source.
    lantern::ui::widgets::RoutingRow& row (int chip) { return editor.getWorkspaceHost()->getMatrixPage().getRow (chip + 1); }

    // The dot's centre pixel and the chip's fill beside it, as the chip paints them.
    static std::pair<juce::Colour, juce::Colour> dotAndFill (wicker::widgets::SourceChip& chip)
    {
        const auto image = wicker::widget_test::snapshot (chip);
        // The dot centre sits 7 pixels left of the label area in compact chips and 13 otherwise.
        // The fill is sampled at x 2 on the same row.
        const auto dotCentre = chip.labelArea().getX() - (chip.isCompact() ? 7.0f : 13.0f);
        const auto y = chip.getHeight() / 2;
        return { image.getPixelAt ((int) dotCentre, y), image.getPixelAt (2, y) };
    }

    // Whether the cutoff knob looks modulated is the poll's answer from the matrix alone: the test
    // ticks the poll itself, and a tick the real clock adds gives the same answer. Slot 1 carries
    // the LFO 1 chip's source.
    void routeCutoff (bool routed)
    {
        // Every destination of all 8 mod slots and all 4 macros is cleared first, so only the
        // route set below can make the cutoff knob look modulated.
        for (int slot = 1; slot <= 8; ++slot)
            for (int target = 1; target <= 8; ++target)
                host.setParameter ("mod" + juce::String (slot) + "Target" + juce::String (target) + "Dest", 0.0f);

        for (int macro = 1; macro <= 4; ++macro)
            for (int target = 1; target <= 8; ++target)
                host.setParameter ("macro" + juce::String (macro) + "Target" + juce::String (target) + "Dest", 0.0f);

        if (routed)
        {
            // Slot 1 is routed to the filter cutoff destination index with depth 0.5.
            host.setParameter ("mod1Target1Dest", (float) modDestinationIndexFor ("filterCutoff"));
            host.setParameter ("mod1Target1Depth", 0.5f);
        }

        // The editor's timer callback is called directly, so the modulation poll runs now rather
        // than on the clock.
        editor.timerCallback();
    }

    wicker::widgets::Knob& cutoffKnob()
    {
        // The cast assumes page 0 of the workspace host is a SingleCanvasView that holds the
        // filter panel.
        auto* sound = dynamic_cast<lantern::ui::views::SingleCanvasView*> (editor.getWorkspaceHost()->getPage (0));
        return sound->getFilterPanel()->getCutoffKnob();
    }

    // The cutoff knob as its card shows it: at rest, lit while the LFO 1 chip is dragged, and with
    // the chip over it.
    struct DropLooks { juce::Image idle, lit, hovered; };

    DropLooks dropLooks()
    {
        // The order matters: snapshot at rest, start a drag so targets light, enter the knob for
        // the hover look, then exit and release so the next call starts at rest again.
        auto& knob = cutoffKnob();
        auto& card = *knob.getParentComponent();
        auto& chip = footerChip (0);
        // The knob's bounds in the card's coordinates, so each snapshot shows the card with the
        // knob and its ring.
        const auto area = card.getLocalArea (&knob, knob.getLocalBounds());
        // The drop description carries the chip's source id as the knob would receive it from a
        // real drag.
        const juce::DragAndDropTarget::SourceDetails over { juce::var (chip.getSourceId()), &chip, {} };

        DropLooks looks;
        looks.idle = card.createComponentSnapshot (area, true, 1.0f);
        chip.mouseDown (wicker::test::mouseEvent (chip, { 10, 20 }, wicker::test::leftButton(), { 10, 20 }));
        // A 50-pixel move from (10, 20) to (60, 20) starts the chip's drag.
        chip.mouseDrag (wicker::test::mouseEvent (chip, { 60, 20 }, wicker::test::leftButton(), { 10, 20 }));
        looks.lit = card.createComponentSnapshot (area, true, 1.0f);
        knob.itemDragEnter (over);
        looks.hovered = card.createComponentSnapshot (area, true, 1.0f);
        knob.itemDragExit (over);
        // Releasing with no buttons ends the drag that mouseDrag began.
        chip.mouseUp (wicker::test::mouseEvent (chip, { 60, 20 }, {}, { 10, 20 }));
        return looks;
    }

    // These are declared before host and editor, so they are constructed first and destroyed last.
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor { host.processor };
};

// In every theme, light and dark, and after each change of theme: a footer chip shows its source
// in the colour the Matrix row of that source shows, and its dot stands 3:1 from the chip.
TEST_F (FooterChipColours, FollowTheThemeAsTheMatrixRowsDo)
{
    // These record the LFO 1 chip colour of the theme with id "dark" in each appearance.
    juce::Colour darkLfo, lightLfo;

    for (const auto& theme : lantern::ui::builtInThemes())
    {
        for (const auto* appearance : { "dark", "light" })
        {
            useTheme (theme.id, appearance);

            for (int i = 0; i < 5; ++i)
            {
                const auto where = juce::String (theme.id) + " " + appearance + " " + footerChip (i).getLabel();
                // Each chip's colour must equal both the matrix colour for its source and its
                // Matrix row's accent.
                EXPECT_EQ (footerChip (i).getColour(), lantern::ui::matrix::sourceColour (sourceIndex (i))) << where;
                EXPECT_EQ (footerChip (i).getColour(), row (i).getAccentColour()) << where;

                const auto [dot, fill] = dotAndFill (footerChip (i));
                // The dot must meet the minimum non-text contrast against the chip fill beside it.
                EXPECT_GE (wicker::theme::contrast::contrastRatio (dot, fill), wicker::theme::contrast::minimumNonTextContrast) << where;
                // The footer chip's dot pixel must match the dot pixel of the row's own source
                // chip.
                EXPECT_EQ (dot, dotAndFill (row (i).getSourceChip()).first) << where;
            }

            // The conditional picks which of the two variables receives the colour.
            if (juce::String (theme.id) == "dark")
                (juce::String (appearance) == "dark" ? darkLfo : lightLfo) = footerChip (0).getColour();
        }
    }

    EXPECT_NE (darkLfo, lightLfo) << "LFO 1 has a colour of its own in each appearance";
}

// While a footer chip is dragged, each knob that could take it draws a ring in the chip's colour,
// and a stronger one while the chip is over it: both stand 3:1 from what the knob showed before,
// plain or modulated by the chip's own source (ring and modulation then share a colour), in every
// theme.
TEST_F (FooterChipColours, DropTargetRingsStandOutFromTheirCard)
{
    // The ring is all that changed; its strongest pixel is what the eye finds.
    const auto strongestChange = [] (const juce::Image& before, const juce::Image& after)
    {
        // Starting at 1.0, the ratio of identical colours, means unchanged images yield 1. The two
        // images must be the same size, which holds because both snapshot the same area.
        float strongest = 1.0f;

        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
                strongest = std::max (strongest, wicker::theme::contrast::contrastRatio (after.getPixelAt (x, y), before.getPixelAt (x, y)));

        return strongest;
    };

    // The full theme sweep runs once with the knob plain and once modulated by slot 1; the assert
    // confirms that the poll took the route.
    for (const auto modulated : { false, true })
    {
        routeCutoff (modulated);
        ASSERT_EQ (cutoffKnob().isModulated(), modulated);

        for (const auto& theme : lantern::ui::builtInThemes())
        {
            for (const auto* appearance : { "dark", "light" })
            {
                useTheme (theme.id, appearance);
                const auto where = juce::String (theme.id) + " " + appearance + (modulated ? " modulated" : " plain");
                const auto looks = dropLooks();

                // The renderer rounds its blends channel by channel: up to about 0.05 on the ratio.
                const auto minimum = wicker::theme::contrast::minimumNonTextContrast - 0.05f;
                EXPECT_GE (strongestChange (looks.idle, looks.lit), minimum) << where << ": lit";
                EXPECT_GE (strongestChange (looks.idle, looks.hovered), minimum) << where << ": under the chip";
            }
        }
    }
}

// The same states painted for review by eye into <build>/gallery, in the dark theme and one light
// theme, at three times their size.
TEST_F (FooterChipColours, GalleryOfTheDropTargetRings)
{
    struct Sheet { const char* theme; const char* appearance; const char* file; };

    for (const auto& sheet : { Sheet { "dark", "dark", "drop-target-rings.png" },
                               Sheet { "candyShell", "light", "drop-target-rings-light.png" } })
    {
        useTheme (sheet.theme, sheet.appearance);
        // Each knob image is shown at three times its size.
        const auto knobSize = cutoffKnob().getLocalBounds() * 3;
        // Each cell adds 16 pixels to the scaled width and 24 to its height.
        lantern::test::GallerySheet gallery (3, knobSize.getWidth() + 16, knobSize.getHeight() + 24);

        for (const auto modulated : { false, true })
        {
            routeCutoff (modulated);
            const auto looks = dropLooks();
            const juce::String kind (modulated ? "by LFO 1: " : "plain: ");

            // Three looks are added per routing state, plain first and then modulated, each with
            // its caption.
            for (const auto& [look, caption] : { std::pair { &looks.idle, "at rest" }, std::pair { &looks.lit, "LFO 1 dragged" },
                                                 std::pair { &looks.hovered, "LFO 1 over it" } })
                gallery.add (look->rescaled (knobSize.getWidth(), knobSize.getHeight(), juce::Graphics::lowResamplingQuality), kind + caption);
        }

        // write returns the file it wrote, so the test can check that it exists.
        const auto file = gallery.write (sheet.file);
        EXPECT_TRUE (file.existsAsFile()) << sheet.file;
    }
}
} // namespace

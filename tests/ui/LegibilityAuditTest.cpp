#include "LegibilityAudit.h"
#include "support/Gallery.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "support/TestScreen.h"
#include "ThemeStateGuard.h"
#include "processor/ChoiceLists.h"
#include "ui/Editor.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/sound/NoiseCard.h"
#include "ui/widgets/sound/OscillatorCard.h"
#include "ui/widgets/matrix/RoutingRow.h"
#include "wicker/MenuWatch.h"
#include "wicker/widgets/BipolarBar.h"
#include "wicker/widgets/BypassablePanel.h"
#include "wicker/widgets/ChoiceDropdown.h"
#include "wicker/widgets/Knob.h"
#include "wicker/widgets/KnobModulationMenu.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using lantern::ui::Editor;
using lantern::ui::MainPage;

struct Scene
{
    const char* name;
    std::function<void (Editor&, LanternAudioProcessor&)> setUp;
    int fewestTexts = 11;   // fewer visible texts means the scene was not painted as meant
    // Sets a popup menu opening inside the editor, now or from a posted message; false when it
    // cannot. The editor is painted from inside the call that shows the menu (see WhenMenuShows).
    std::function<bool (Editor&)> openMenu = nullptr;
    bool showsBars = false;   // a depth bar or a menu's depth row is in view, and must be judged
};

void setParameter (LanternAudioProcessor& p, const char* id, float plainValue)
{
    if (auto* parameter = p.getValueTreeState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

template <typename Type>
Type* findIn (juce::Component& root, const std::function<bool (Type&)>& matches = nullptr)
{
    for (auto* child : root.getChildren())
    {
        if (! child->isVisible())
            continue;

        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && (matches == nullptr || matches (*found)))
            return found;

        if (auto* found = findIn<Type> (*child, matches))
            return found;
    }

    return nullptr;
}

// A source dropped on the filter's cutoff knob: the knob makes the route and posts the opening of
// its menu with the depth row, where the amount is read and set.
bool dropOnCutoff (Editor& editor)
{
    auto* knob = findIn<wicker::widgets::Knob> (editor, [] (wicker::widgets::Knob& k) { return k.getLabel() == "CUTOFF"; });

    if (knob == nullptr)
        return false;

    knob->itemDropped ({ juce::var ("lfo1"), nullptr, {} });
    return true;
}

// Every page, every overlay and the Matrix page with a route in place.
const Scene scenes[] = {
    { "sound", [] (Editor& e, LanternAudioProcessor&) { e.setActivePage (MainPage::sound); } },
    { "perform", [] (Editor& e, LanternAudioProcessor&) { e.setActivePage (MainPage::perform); } },
    { "pattern", [] (Editor& e, LanternAudioProcessor&) { e.setActivePage (MainPage::pattern); } },
    { "effects", [] (Editor& e, LanternAudioProcessor&) { e.setActivePage (MainPage::effects); } },
    // Every effect switched off: each card's dimmed captions are held to 3:1 on the pixels.
    { "effects-off", [] (Editor& e, LanternAudioProcessor& p)
      {
          for (const auto* id : { "mbdEnable", "modFxEnable", "postEqEnable", "delayEnable", "reverbEnable", "crushEnable" })
              if (auto* parameter = p.getValueTreeState().getParameter (id))
                  parameter->setValueNotifyingHost (0.0f);

          e.setActivePage (MainPage::effects);
      } },
    { "matrix", [] (Editor& e, LanternAudioProcessor&) { e.setActivePage (MainPage::matrix); } },
    { "matrix-route", [] (Editor& e, LanternAudioProcessor& p)
      {
          lantern::ui::assignModulationRoute (p, 5, modDestinationIndexFor ("filterCutoff"));
          e.setActivePage (MainPage::matrix);
      }, 11, nullptr, true },
    // Three routes and one with a source but no destination: the header's status grows longest.
    { "matrix-partial", [] (Editor& e, LanternAudioProcessor& p)
      {
          for (const auto* id : { "filterCutoff", "filterReso", "osc1DcwDepth" })
              lantern::ui::assignModulationRoute (p, 5, modDestinationIndexFor (id));

          auto* source = p.getValueTreeState().getParameter ("mod8Source");
          source->setValueNotifyingHost (source->convertTo0to1 (3.0f));
          e.setActivePage (MainPage::matrix);
      } },
    // Every card of the sound page that can be switched off, switched off.
    { "sound-off", [] (Editor& e, LanternAudioProcessor& p)
      {
          setParameter (p, "filterEnabled", 0.0f);
          setParameter (p, "driveMix", 0.0f);
          e.setActivePage (MainPage::sound);
      } },
    // Oscillator 2 copies oscillator 1: under its veil what it copies stays readable.
    { "osc2-follow", [] (Editor& e, LanternAudioProcessor& p)
      {
          setParameter (p, "oscRelation", 2.0f);
          e.setActivePage (MainPage::sound);
      } },
    { "knob-menu", [] (Editor& e, LanternAudioProcessor&) { e.setActivePage (MainPage::sound); }, 11, dropOnCutoff, true },
    { "choice-menu", [] (Editor& e, LanternAudioProcessor&) { e.setActivePage (MainPage::sound); }, 11, [] (Editor& e)
      {
          auto* box = findIn<wicker::widgets::ChoiceDropdown::ContainedComboBox> (e);

          if (box == nullptr)
              return false;

          box->showPopup();
          return true;
      } },
    { "global-menu", [] (Editor& e, LanternAudioProcessor&) { e.setActivePage (MainPage::matrix); }, 11, [] (Editor& e)
      {
          e.showGlobalMenu();
          return true;
      } },
    // The coach dims the page around the control it frames; what shows through is its callout.
    { "tutorial", [] (Editor& e, LanternAudioProcessor&)
      {
          e.setActivePage (MainPage::matrix);
          e.startTutorial ("modulate-filter-cutoff");
      }, 1 },
    // Its second frame, around the filter's cutoff knob: shown again at once rather than after
    // the first frame's pause, as the coach shows it when the pause is over.
    { "tutorial-cutoff", [] (Editor& e, LanternAudioProcessor&)
      {
          e.startTutorial ("modulate-filter-cutoff");
          e.refreshTutorialCoachBounds();
      }, 1 },
    { "browse", [] (Editor& e, LanternAudioProcessor&) { e.showOverlay (Editor::Overlay::browse); } },
    { "settings", [] (Editor& e, LanternAudioProcessor&) { e.showOverlay (Editor::Overlay::settings); } },
    { "help", [] (Editor& e, LanternAudioProcessor&) { e.showOverlay (Editor::Overlay::help); } },
    // The dialog's opaque card covers the whole page: its title, prompt and two buttons remain.
    { "dialog", [] (Editor& e, LanternAudioProcessor&) { e.showSavePresetDialog ("Init Clean", {}); }, 4 },
};

const char* const appearances[] = { "light", "dark" };

// The dimmed parts of inactive sections: a routing row that routes nothing, an effect switched off,
// the noise source at -inf. Their texts are held to the disabled controls' 3:1.
bool isInactiveSection (const juce::Component& c)
{
    if (const auto* row = dynamic_cast<const lantern::ui::widgets::RoutingRow*> (&c))
        return row->getState() != lantern::ui::widgets::RoutingRow::active;

    if (const auto* panel = dynamic_cast<const wicker::widgets::BypassablePanel*> (&c))
        return ! panel->isSectionEnabled();

    if (const auto* noise = dynamic_cast<const lantern::ui::widgets::NoiseCard*> (&c))
        return noise->isMuted();

    return false;
}

struct Regions
{
    std::vector<juce::Rectangle<int>> dimmed, scrolling, veiled;
    std::vector<lantern::test::AuditedIndicator> indicators;
};

// A bipolar bar's track against what lies above it, and its fill against the empty half of the
// track.
void addBarIndicators (const juce::Image& image, juce::Rectangle<int> bounds, const wicker::widgets::BipolarBar& bar,
                       std::vector<lantern::test::AuditedIndicator>& out)
{
    const auto value = bar.getValue();
    const auto tw = juce::jmin (bounds.getWidth(), bar.getTrackWidth());
    const auto ty = bounds.getY() + (bounds.getHeight() - 8) / 2;
    const auto cx = bounds.getX() + tw / 2;
    const auto extent = juce::roundToInt (std::abs (value) * (float) tw / 2.0f);

    if (extent < 8)
        return;

    const auto fill = juce::Rectangle<int> (value >= 0.0f ? cx : cx - extent, ty, extent, 8).reduced (3, 2);
    const auto emptyHalf = juce::Rectangle<int> (value >= 0.0f ? bounds.getX() : cx, ty, tw / 2, 8).reduced (4, 2);
    out.push_back (lantern::test::judgeIndicator (image, "bar track on its surface", emptyHalf, emptyHalf.withY (ty - 4).withHeight (3)));
    out.push_back (lantern::test::judgeIndicator (image, "bar fill on its track", fill, emptyHalf));
}

// The depth row of a knob's menu: its track against the menu and its fill against the rest of the
// track.
void addDepthRowIndicators (const juce::Image& image, juce::Rectangle<int> bounds, const wicker::widgets::DepthSliderItem& item,
                            std::vector<lantern::test::AuditedIndicator>& out)
{
    const auto area = item.trackArea().translated ((float) bounds.getX(), (float) bounds.getY());
    const auto cx = area.getCentreX();
    const auto mid = juce::roundToInt (area.getCentreY());
    const auto end = cx + area.getWidth() * 0.5f * item.getDepth();
    const auto left = juce::roundToInt (std::min (cx, end)), right = juce::roundToInt (std::max (cx, end));

    if (right - left < 14)
        return;

    // Clear of the centre mark and the handle.
    const auto fill = juce::Rectangle<int> (left, mid - 1, right - left, 2).reduced (item.getDepth() >= 0.0f ? 0 : 7, 0)
                          .withTrimmedLeft (item.getDepth() >= 0.0f ? 3 : 0).withTrimmedRight (item.getDepth() >= 0.0f ? 7 : 3);
    const auto rest = item.getDepth() >= 0.0f ? juce::Rectangle<int> (juce::roundToInt (area.getX()) + 2, mid - 1, juce::roundToInt (cx - area.getX()) - 5, 2)
                                              : juce::Rectangle<int> (juce::roundToInt (cx) + 3, mid - 1, juce::roundToInt (area.getRight() - cx) - 5, 2);
    out.push_back (lantern::test::judgeIndicator (image, "depth track on the menu", rest, rest.withY (mid - 8).withHeight (3)));
    out.push_back (lantern::test::judgeIndicator (image, "depth fill on its track", fill, rest));
}

void collectIndicators (const juce::Image& image, juce::Component& root, juce::Component& c, Regions& regions)
{
    if (&c != &root && (! c.isVisible() || c.getAlpha() <= 0.0f))
        return;

    const auto inRoot = root.getLocalArea (&c, c.getLocalBounds());

    if (const auto* bar = dynamic_cast<const wicker::widgets::BipolarBar*> (&c))
        addBarIndicators (image, inRoot, *bar, regions.indicators);

    if (const auto* item = dynamic_cast<const wicker::widgets::DepthSliderItem*> (&c))
        addDepthRowIndicators (image, inRoot, *item, regions.indicators);

    for (auto* child : c.getChildren())
        collectIndicators (image, root, *child, regions);
}

void collectRegions (juce::Component& root, juce::Component& c, Regions& regions)
{
    if (&c != &root && ! c.isVisible())
        return;

    const auto inRoot = [&root] (juce::Component& child) { return root.getLocalArea (&child, child.getLocalBounds()); };

    if (isInactiveSection (c))
        for (auto* child : c.getChildren())
            if (child->isVisible() && child->getAlpha() < 1.0f)
                regions.dimmed.push_back (inRoot (*child));

    if (dynamic_cast<juce::Viewport*> (&c) != nullptr || c.getComponentID() == "categoryRail")
        regions.scrolling.push_back (inRoot (c));

    // The veil covers the card below its header, whose controls stay in use.
    if (auto* osc = dynamic_cast<lantern::ui::widgets::OscCard*> (&c); osc != nullptr && osc->isControlledByOsc1())
        regions.veiled.push_back (inRoot (c).withTrimmedTop (osc->getTitle().getBottom()));

    for (auto* child : c.getChildren())
        collectRegions (root, *child, regions);
}

struct EditorAudit
{
    lantern::test::TextAudit text;
    std::vector<lantern::test::AuditedIndicator> indicators;
    bool menuOpened = true;
};

// Paints the editor as it stands now and judges its texts and bars.
void judgeEditor (Editor& editor, const juce::String& imageName, EditorAudit& result)
{
    // Overlays fade in; show them as they stand when the fade is over.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (true);

    Regions regions;
    collectRegions (editor, editor, regions);

    auto& audit = result.text;
    audit.surfaceOf = lantern::test::paintedSurfaces (wicker::theme::current());
    audit.scrollingViews = regions.scrolling;
    audit.veiledViews = regions.veiled;
    const auto disabledText = wicker::theme::current().colour (wicker::theme::ColourRole::textDisabled);
    // Under a follow veil the locked controls are disabled: what they copy is held to 3:1.
    regions.dimmed.insert (regions.dimmed.end(), regions.veiled.begin(), regions.veiled.end());
    audit.isDisabled = [disabledText, dimmed = regions.dimmed] (const lantern::test::AuditedText& t)
    {
        const auto opaque = t.drawn.colour.withAlpha (1.0f);

        if (opaque == disabledText || opaque == lantern::ui::palette::textDisabled)
            return true;

        return std::any_of (dimmed.begin(), dimmed.end(), [&t] (const auto& r) { return r.contains (t.box.getCentre()); });
    };
    audit.paint (editor);
    lantern::test::saveGalleryImage (audit.getImage(), imageName);

    collectIndicators (audit.getImage(), editor, editor, regions);
    result.indicators = regions.indicators;
}

EditorAudit auditEditor (const Scene& scene, const juce::String& theme, const juce::String& appearance)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor, lantern::test::largeScreen());
    editor.setDisplayScale (1.0f);
    // A menu opens at the pointer, which the test display leaves at its centre, and highlights the
    // item under it. Whatever the display, the editor lies under the pointer as on a 1920 x 1080
    // one, and the desktop holds all of it, as the menus look for room on the desktop.
    editor.setTopLeftPosition (juce::Desktop::getMousePosition() - juce::Point<int> (960, 540));
    const lantern::test::ScopedDesktopScreen desktop (editor.getScreenBounds());
    editor.themeName = theme;
    editor.applyTheme();
    editor.setAppearanceMode (appearance);
    scene.setUp (editor, host.processor);
    // Parameter changes reach the cards through posted updates.
    lantern::test::pumpMessages (5);
    editor.timerCallback();

    const auto themePart = theme == "dark" ? juce::String() : theme + "-";
    const auto imageName = "audit-" + themePart + scene.name + "-" + appearance + ".png";
    EditorAudit result;

    if (scene.openMenu == nullptr)
    {
        judgeEditor (editor, imageName, result);
    }
    else
    {
        // Menus open on the editor's scaled surface.
        const lantern::test::WhenMenuShows menu (editor.getRoot(), [&] (juce::Component&) { judgeEditor (editor, imageName, result); });
        result.menuOpened = scene.openMenu (editor) && menu.waitForMenu();
    }

    juce::PopupMenu::dismissAllActiveMenus();
    return result;
}

// One built-in theme in one appearance, a test each: each stays well inside its time limit on a
// busy machine.
struct ThemeLook
{
    size_t theme;
    const char* appearance;
};

void PrintTo (const ThemeLook& look, std::ostream* os) { *os << lantern::ui::builtInThemes()[look.theme].id << " " << look.appearance; }

std::vector<ThemeLook> everyThemeLook()
{
    std::vector<ThemeLook> looks;

    for (size_t theme = 0; theme < lantern::ui::builtInThemes().size(); ++theme)
        for (const auto* appearance : appearances)
            looks.push_back ({ theme, appearance });

    return looks;
}

class LegibilityAudit : public testing::TestWithParam<ThemeLook>
{
};
} // namespace

// Every text on every page, overlay and popup menu, in every built-in theme, light and dark, at
// 1.0: readable on the pixels against what is drawn behind it, whole, and clear of every other
// text; and every bar's track told from its surface, and its fill from its track, at 3:1.
TEST_P (LegibilityAudit, EveryPageOverlayAndMenu)
{
    const auto& theme = lantern::ui::builtInThemes()[GetParam().theme];
    const auto* appearance = GetParam().appearance;

    for (const auto& scene : scenes)
    {
        const auto audit = auditEditor (scene, theme.id, appearance);
        const auto found = audit.text.findings();
        int visible = 0;

        for (const auto& t : audit.text.getTexts())
            visible += t.occluded ? 0 : 1;

        const auto where = juce::String (theme.displayName) + " " + scene.name + " " + appearance;
        EXPECT_TRUE (audit.menuOpened) << where << ": the menu did not open";
        EXPECT_GE (visible, scene.fewestTexts) << where << ": too few texts recorded to judge";
        EXPECT_TRUE (found.empty()) << where << ": " << lantern::test::TextAudit::table (found);

        EXPECT_TRUE (! scene.showsBars || ! audit.indicators.empty()) << where << ": no bar found to judge";

        for (const auto& indicator : audit.indicators)
            EXPECT_GE (indicator.contrast, wicker::theme::contrast::minimumNonTextContrast) << where << ": " << lantern::test::describe (indicator);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryThemeLightAndDark, LegibilityAudit, testing::ValuesIn (everyThemeLook()),
                          [] (const auto& test)
                          {
                              return std::string (lantern::ui::builtInThemes()[test.param.theme].id) + "_" + test.param.appearance;
                          });

namespace
{
// One fault of each kind the audit must catch, plus texts it must let pass or leave out.
struct AuditFixture : juce::Component
{
    struct Cover : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkblue); }
    };

    struct Faded : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setFont (wicker::typography::font (wicker::typography::TextStyle::label));
            wicker::typography::drawFittedText (g, "FADED", getLocalBounds(), juce::Colours::black,
                                                juce::Justification::centredLeft, 1);
        }
    };

    // An opaque panel in the page's own colour with a text of its own: it hides the text under it
    // while leaving most of that text's box as it was.
    struct Blank : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::white);
            g.setFont (wicker::typography::font (wicker::typography::TextStyle::label));
            wicker::typography::drawFittedText (g, "ON PANEL", { 5, 5, 80, 20 }, juce::Colours::black,
                                                juce::Justification::centredLeft, 1);
        }
    };

    // A translucent veil over a text that must still be read.
    struct Veil : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white.withAlpha (0.75f)); }
    };

    // A scrolling list whose last row is scrolled halfway out.
    struct Rows : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setFont (wicker::typography::font (wicker::typography::TextStyle::label));
            const auto left = juce::Justification::centredLeft;
            wicker::typography::drawFittedText (g, "ROW ONE", { 0, 0, 90, 20 }, juce::Colours::black, left, 1);
            wicker::typography::drawFittedText (g, "ROW CUT", { 0, 50, 90, 20 }, juce::Colours::black, left, 1);
        }
    };

    AuditFixture()
    {
        setSize (400, 200);
        addAndMakeVisible (cover);
        cover.setBounds (200, 10, 90, 30);
        addAndMakeVisible (faded);
        faded.setBounds (200, 100, 90, 20);
        faded.setAlpha (0.2f);
        addAndMakeVisible (blank);
        blank.setBounds (200, 150, 90, 30);
        addAndMakeVisible (rows);
        rows.setBounds (300, 50, 90, 60);
        addAndMakeVisible (veil);
        veil.setBounds (300, 150, 90, 30);
    }

    void paint (juce::Graphics& g) override
    {
        using wicker::typography::drawFittedText;
        g.fillAll (juce::Colours::white);
        g.setFont (wicker::typography::font (wicker::typography::TextStyle::label));
        const auto left = juce::Justification::centredLeft;
        drawFittedText (g, "READABLE", { 10, 10, 100, 20 }, juce::Colours::black, left, 1);
        drawFittedText (g, "FAINT", { 10, 40, 100, 20 }, juce::Colour (0xffbbbbbb), left, 1);
        g.setFont (wicker::typography::font (wicker::typography::TextStyle::micro));
        drawFittedText (g, "DIMMED", { 10, 70, 100, 20 }, juce::Colour (0xff7a7a7a), left, 1, 0.0f, true);
        // 4.54:1 as drawn, though its thin strokes leave no pixel that dark: it passes.
        drawFittedText (g, "THIN", { 120, 40, 70, 20 }, juce::Colour (0xff767676), left, 1);
        // Black at half alpha lands as #808080, 3.95:1.
        drawFittedText (g, "HALF", { 120, 10, 70, 20 }, juce::Colours::black.withAlpha (0.5f), left, 1);
        g.setFont (wicker::typography::font (wicker::typography::TextStyle::label));
        drawFittedText (g, "UNDER VEIL", { 305, 155, 80, 20 }, juce::Colours::black, left, 1);
        g.setColour (juce::Colour (0xff777777));
        g.fillRect (120, 75, 60, 8);
        g.setColour (juce::Colour (0xff555555));
        g.fillRect (120, 75, 30, 8);
        g.setColour (juce::Colour (0xffdddddd));
        g.fillRect (120, 90, 60, 8);
        g.setColour (juce::Colour (0xff303030));
        g.fillRect (120, 90, 30, 8);
        drawFittedText (g, "A CAPTION FAR TOO LONG FOR ITS BOX", { 10, 100, 60, 20 }, juce::Colours::black, left, 1);
        drawFittedText (g, "LEFT WORD", { 10, 130, 100, 20 }, juce::Colours::black, left, 1);
        drawFittedText (g, "RIGHT WORD", { 40, 130, 100, 20 }, juce::Colours::black, left, 1);
        drawFittedText (g, "HIDDEN", { 205, 15, 80, 20 }, juce::Colour (0xffeeeeee), left, 1);
        drawFittedText (g, "WIPED", { 205, 155, 80, 20 }, juce::Colour (0xffeeeeee), left, 1);
    }

    Cover cover;
    Faded faded;
    Blank blank;
    Rows rows;
    Veil veil;
};
} // namespace

TEST (LegibilityAudit, CatchesEachKindOfFaultInASmallFixture)
{
    AuditFixture fixture;
    lantern::test::TextAudit audit;
    audit.scrollingViews.push_back (fixture.rows.getBounds());
    audit.veiledViews.push_back (fixture.veil.getBounds());
    audit.paint (fixture);

    std::map<juce::String, juce::StringArray> kinds;

    for (const auto& f : audit.findings())
        kinds[f.text->drawn.text].addIfNotAlreadyThere (f.kind);

    EXPECT_EQ (kinds.count ("READABLE"), 0u);
    EXPECT_TRUE (kinds["FAINT"].contains ("contrast < 4.5"));
    // Judged on the colour it is drawn in, not on its antialiased edges.
    EXPECT_EQ (kinds.count ("THIN"), 0u);
    EXPECT_TRUE (kinds["HALF"].contains ("contrast < 4.5"));
    // Disabled text is held to 3:1, which #7a7a7a on white reaches and 4.5:1 not.
    EXPECT_EQ (kinds.count ("DIMMED"), 0u);
    // Seen through a veil that leaves it faint: judged, not left out as covered.
    EXPECT_TRUE (kinds["UNDER VEIL"].contains ("contrast < 4.5"));
    EXPECT_TRUE (kinds["A CAPTION FAR TOO LONG FOR ITS BOX"].contains ("shortened"));
    EXPECT_TRUE (kinds["LEFT WORD"].contains ("overlaps"));
    // Black text in a component at alpha 0.2 lands as light grey; dimmed that far it is judged
    // as disabled text, and fails even 3:1.
    EXPECT_TRUE (kinds["FADED"].contains ("contrast < 3.0"));
    // Painted over by a later sibling: not on screen, not judged.
    EXPECT_EQ (kinds.count ("HIDDEN"), 0u);

    // Under an opaque panel in the page's colour: gone from the screen, so neither judged nor
    // overlapping the panel's own text.
    EXPECT_EQ (kinds.count ("WIPED"), 0u);
    EXPECT_EQ (kinds.count ("ON PANEL"), 0u);
    // A row scrolled halfway out of its list is not overflow; the rows in view are still judged.
    EXPECT_EQ (kinds.count ("ROW CUT"), 0u);
    EXPECT_EQ (kinds.count ("ROW ONE"), 0u);

    const auto find = [&audit] (const char* text)
    {
        const auto& texts = audit.getTexts();
        const auto found = std::find_if (texts.begin(), texts.end(), [text] (const auto& t) { return t.drawn.text == text; });
        return found != texts.end() ? &*found : nullptr;
    };

    for (const auto* text : { "HIDDEN", "WIPED" })
    {
        const auto* hidden = find (text);
        ASSERT_NE (hidden, nullptr) << text;
        EXPECT_TRUE (hidden->occluded) << text;
    }

    // The drawn colours themselves: #7a7a7a on white, black at half alpha, black seen through a
    // three-quarter white veil (#bfbfbf).
    struct Drawn
    {
        const char* text;
        double contrast;
    };

    for (const auto& d : { Drawn { "DIMMED", 4.29 }, Drawn { "THIN", 4.54 }, Drawn { "HALF", 3.95 }, Drawn { "UNDER VEIL", 1.84 } })
    {
        const auto* t = find (d.text);
        ASSERT_NE (t, nullptr) << d.text;
        EXPECT_NEAR (t->contrast, d.contrast, 0.08) << d.text;
    }

    // A fill told from its track only at 3:1: #555555 on #777777 is not, #303030 on #dddddd is.
    const auto& image = audit.getImage();
    EXPECT_LT (lantern::test::judgeIndicator (image, "grey", { 122, 77, 26, 4 }, { 152, 77, 26, 4 }).contrast, 3.0);
    EXPECT_GE (lantern::test::judgeIndicator (image, "dark", { 122, 92, 26, 4 }, { 152, 92, 26, 4 }).contrast, 3.0);

    const auto* cut = find ("ROW CUT");
    ASSERT_NE (cut, nullptr);
    EXPECT_TRUE (cut->scrolledOut);
    EXPECT_TRUE (cut->drawn.overflowing);
}

// Without a recorder nothing is reported; scopes nest and give the outer recorder back.
TEST (LegibilityAudit, RecorderScopesNest)
{
    struct Counter : wicker::typography::TextRecorder
    {
        void textDrawn (juce::Graphics&, const wicker::typography::DrawnText&) override { ++count; }
        int count = 0;
    };

    juce::Image image (juce::Image::ARGB, 100, 20, true);
    juce::Graphics g (image);
    const auto draw = [&] { wicker::typography::drawText (g, wicker::typography::TextStyle::label, "X", { 0, 0, 100, 20 },
                                                           juce::Colours::white, juce::Justification::centred); };
    Counter outer, inner;
    draw();
    EXPECT_EQ (wicker::typography::activeTextRecorder(), nullptr);

    {
        const wicker::typography::ScopedTextRecorder a (outer);
        draw();
        {
            const wicker::typography::ScopedTextRecorder b (inner);
            draw();
        }
        draw();
    }

    draw();
    EXPECT_EQ (outer.count, 2);
    EXPECT_EQ (inner.count, 1);
    EXPECT_EQ (wicker::typography::activeTextRecorder(), nullptr);
}

#include "LegibilityAudit.h"
#include "support/Gallery.h"
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ThemeStateGuard.h"
#include "processor/ChoiceLists.h"
#include "ui/Editor.h"
#include "ui/matrix/ModulationRoutes.h"
#include "ui/theme/BuiltInThemes.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/sound/NoiseCard.h"
#include "ui/widgets/matrix/RoutingRow.h"
#include "wicker/MessagePump.h"
#include "wicker/widgets/BypassablePanel.h"

#include <algorithm>
#include <functional>

namespace
{
using lantern::ui::Editor;
using lantern::ui::MainPage;

struct Scene
{
    const char* name;
    std::function<void (Editor&, LanternAudioProcessor&)> setUp;
    int fewestTexts = 11;   // fewer visible texts means the scene was not painted as meant
};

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
      } },
    // Three routes and one with a source but no destination: the header's status grows longest.
    { "matrix-partial", [] (Editor& e, LanternAudioProcessor& p)
      {
          for (const auto* id : { "filterCutoff", "filterReso", "osc1DcwDepth" })
              lantern::ui::assignModulationRoute (p, 5, modDestinationIndexFor (id));

          auto* source = p.getValueTreeState().getParameter ("mod8Source");
          source->setValueNotifyingHost (source->convertTo0to1 (3.0f));
          e.setActivePage (MainPage::matrix);
      } },
    // The coach dims the page around the control it frames; what shows through is its callout.
    { "tutorial", [] (Editor& e, LanternAudioProcessor&)
      {
          e.setActivePage (MainPage::matrix);
          e.startTutorial ("modulate-filter-cutoff");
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
    std::vector<juce::Rectangle<int>> dimmed, scrolling;
};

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

    for (auto* child : c.getChildren())
        collectRegions (root, *child, regions);
}

lantern::test::TextAudit auditEditor (const Scene& scene, const juce::String& theme, const juce::String& appearance)
{
    const lantern::test::ThemeStateGuard themeState;
    const lantern::test::ScratchHome home;
    lantern::test::ProcessorHarness host;
    Editor editor (host.processor);
    editor.setDisplayScale (1.0f);
    editor.themeName = theme;
    editor.applyTheme();
    editor.setAppearanceMode (appearance);
    scene.setUp (editor, host.processor);
    // Parameter changes reach the cards through posted updates.
    lantern::test::pumpMessages (5);
    editor.timerCallback();

    // Overlays fade in; show them as they stand when the fade is over.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (true);

    Regions regions;
    collectRegions (editor, editor, regions);

    lantern::test::TextAudit audit;
    audit.scrollingViews = regions.scrolling;
    const auto disabledText = wicker::theme::current().colour (wicker::theme::ColourRole::textDisabled);
    audit.isDisabled = [disabledText, dimmed = regions.dimmed] (const lantern::test::AuditedText& t)
    {
        const auto opaque = t.drawn.colour.withAlpha (1.0f);

        if (opaque == disabledText || opaque == lantern::ui::palette::textDisabled)
            return true;

        return std::any_of (dimmed.begin(), dimmed.end(), [&t] (const auto& r) { return r.contains (t.box.getCentre()); });
    };
    audit.paint (editor);

    const auto themePart = theme == "dark" ? juce::String() : theme + "-";
    lantern::test::saveGalleryImage (audit.getImage(), "audit-" + themePart + scene.name + "-" + appearance + ".png");
    return audit;
}
} // namespace

// Every text on every page and overlay, in every built-in theme, light and dark, at 1.0: readable
// against what is drawn behind it, whole, and clear of every other text.
TEST (LegibilityAudit, EveryPageAndOverlayInEveryThemeLightAndDark)
{
    for (const auto& theme : lantern::ui::builtInThemes())
    {
        for (const auto* appearance : appearances)
        {
            for (const auto& scene : scenes)
            {
                const auto audit = auditEditor (scene, theme.id, appearance);
                const auto found = audit.findings();
                int visible = 0;

                for (const auto& t : audit.getTexts())
                    visible += t.occluded ? 0 : 1;

                const auto where = juce::String (theme.displayName) + " " + scene.name + " " + appearance;
                EXPECT_GE (visible, scene.fewestTexts) << where << ": too few texts recorded to judge";
                EXPECT_TRUE (found.empty()) << where << ": " << lantern::test::TextAudit::table (found);
            }
        }
    }
}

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
    }

    void paint (juce::Graphics& g) override
    {
        using wicker::typography::drawFittedText;
        g.fillAll (juce::Colours::white);
        g.setFont (wicker::typography::font (wicker::typography::TextStyle::label));
        const auto left = juce::Justification::centredLeft;
        drawFittedText (g, "READABLE", { 10, 10, 100, 20 }, juce::Colours::black, left, 1);
        drawFittedText (g, "FAINT", { 10, 40, 100, 20 }, juce::Colour (0xffbbbbbb), left, 1);
        drawFittedText (g, "DIMMED", { 10, 70, 100, 20 }, juce::Colour (0xff8a8a8a), left, 1, 0.0f, true);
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
};
} // namespace

TEST (LegibilityAudit, CatchesEachKindOfFaultInASmallFixture)
{
    AuditFixture fixture;
    lantern::test::TextAudit audit;
    audit.scrollingViews.push_back (fixture.rows.getBounds());
    audit.paint (fixture);

    std::map<juce::String, juce::StringArray> kinds;

    for (const auto& f : audit.findings())
        kinds[f.text->drawn.text].addIfNotAlreadyThere (f.kind);

    EXPECT_EQ (kinds.count ("READABLE"), 0u);
    EXPECT_TRUE (kinds["FAINT"].contains ("contrast < 4.5"));
    // Disabled text is held to 3:1: #8a8a8a on white is 3.45:1.
    EXPECT_EQ (kinds.count ("DIMMED"), 0u);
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

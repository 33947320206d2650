/*
 * Renders the performance controls, the peak meter, the keyboard and the step grid into captioned
 * images that sheetOf lays out, hasContent checks and saveSheet writes. controlTile
 * default-constructs a control, lets a lambda put it in a state, snapshots it and keeps only the
 * image. States that normally come from the mouse are set by sending hand-built events from
 * sheetMouseAt straight to the handlers, and the meter and keyboard are advanced by calling
 * timerCallback directly instead of waiting on a timer.
 */
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/PeakLevelMeter.h"
#include "wicker/widgets/PerformanceSlider.h"
#include "wicker/widgets/PerformanceWheel.h"
#include "wicker/widgets/PianoKeyboard.h"
#include "wicker/widgets/PressurePad.h"
#include "wicker/widgets/StepPhraseGrid.h"

#include "support/Gallery.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Sheets for review by eye, written to <build>/gallery: the performance controls, the level meter,
// the keyboard and the step grid in their main states. The checks only make sure something was
// drawn and saved.
namespace
{
using wicker::theme::ColourRole;

// Builds an event in c's local coordinates with c as both event and originator component, the left
// button by default, pressure 1 and click count 1.
juce::MouseEvent sheetMouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, p, now, 1, false };
}

struct Tile
{
    juce::String caption;
    juce::Image image;
};

// Lays tiles out left to right, wrapping at the sheet width, each with its caption above it.
juce::Image sheetOf (const std::vector<Tile>& tiles, int width)
{
    // A tile wraps when its image would cross the right edge less the gap, unless it is first in
    // its row, so a tile wider than the sheet still gets placed on a row of its own.
    constexpr int gap = 16, captionHeight = 18;
    int x = gap, y = gap, rowHeight = 0;
    std::vector<juce::Point<int>> origins;

    for (const auto& t : tiles)
    {
        if (x + t.image.getWidth() + gap > width && x > gap)
        {
            x = gap;
            y += rowHeight + captionHeight + gap;
            rowHeight = 0;
        }

        origins.push_back ({ x, y });
        // The advance uses at least 90 px so narrow images keep room for their captions: 14 px
        // meters advance 106 px each, sitting at x 16, 122, 228, and all seven fit one 900 px row.
        x += juce::jmax (t.image.getWidth(), 90) + gap;
        rowHeight = juce::jmax (rowHeight, t.image.getHeight());
    }

    // The height comes from the last row: for the meters 16 + 132 + 18 + 16 = 182 px.
    juce::Image sheet (juce::Image::ARGB, width, y + rowHeight + captionHeight + gap, true);
    juce::Graphics g (sheet);
    g.fillAll (wicker::theme::current().colour (ColourRole::surfaceBase));

    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const auto o = origins[i];
        wicker::typography::drawText (g, wicker::typography::TextStyle::chip, tiles[i].caption,
                                      { o.x, o.y, juce::jmax (tiles[i].image.getWidth(), 90), captionHeight },
                                      wicker::theme::current().colour (ColourRole::textMuted), juce::Justification::centredLeft);
        g.drawImageAt (tiles[i].image, o.x, o.y + captionHeight);
    }

    return sheet;
}

bool saveSheet (const juce::Image& image, const juce::String& name) { return lantern::test::saveGalleryImage (image, name); }

juce::Image snapshot (juce::Component& c)
{
    // false leaves child components out, so only the control's own painting is captured.
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}

// A sheet that does not differ from its background drew nothing.
bool hasContent (const juce::Image& image)
{
    // Same test as a pixel-by-pixel compare against the top-left colour, sampling every second
    // pixel in each direction.
    const auto background = image.getPixelAt (0, 0);

    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            if (image.getPixelAt (x, y) != background)
                return true;

    return false;
}

// Control must be default-constructible; it is destroyed when the function returns and only the
// image survives.
template <typename Control>
Tile controlTile (const juce::String& caption, std::function<void (Control&)> setUp)
{
    Control c;
    setUp (c);
    return { caption, snapshot (c) };
}

TEST (Gallery2c, PerformanceControls)
{
    using wicker::widgets::PerformanceSlider;
    using wicker::widgets::PerformanceWheel;
    using wicker::widgets::PressurePad;

    std::vector<Tile> tiles {
        controlTile<PerformanceSlider> ("slider 0", [] (auto&) {}),
        controlTile<PerformanceSlider> ("slider 72", [] (auto& s) { s.setValue (0.72f, false); }),
        controlTile<PerformanceSlider> ("hover VEL", [] (auto& s) { s.setLabel ("VEL"); s.setValue (0.85f, false); s.mouseEnter (sheetMouseAt (s, { 20, 20 })); }),
        controlTile<PerformanceSlider> ("dragging", [] (auto& s) { s.mouseDown (sheetMouseAt (s, { 20, 30 })); }),
        controlTile<PerformanceWheel> ("wheel 0", [] (auto&) {}),
        controlTile<PerformanceWheel> ("wheel +50", [] (auto& w) { w.setValue (0.5f, false); }),
        controlTile<PerformanceWheel> ("wheel -35", [] (auto& w) { w.setValue (-0.35f, false); }),
        controlTile<PerformanceWheel> ("drag +60", [] (auto& w) { w.mouseDown (sheetMouseAt (w, { 20, 19 })); }),
        controlTile<PerformanceWheel> ("formatter", [] (auto& w) { w.setValueFormatter ([] (float) { return juce::String ("C3"); }); w.setValue (0.5f, false); }),
        controlTile<PressurePad> ("pad 0", [] (auto&) {}),
        controlTile<PressurePad> ("pad 40", [] (auto& p) { p.setValue (0.4f, false); }),
        controlTile<PressurePad> ("pressing 70", [] (auto& p) { p.mouseDown (sheetMouseAt (p, { 48, 28 })); }),
    };

    const auto sheet = sheetOf (tiles, 900);
    EXPECT_TRUE (hasContent (sheet));
    EXPECT_TRUE (saveSheet (sheet, "w2c-performance-controls.png"));
}

TEST (Gallery2c, PeakLevelMeter)
{
    using wicker::widgets::PeakLevelMeter;

    struct State
    {
        const char* caption;
        float first;
        int ticks;
        float then;
        int moreTicks;
    };

    // Each state sets a first level, runs ticks timer steps, sets a second level and runs
    // moreTicks more, e.g. "hold -4" shows -4 dB for one tick and then -40 dB for 30.
    const State states[] = {
        { "silence", -120.0f, 1, -120.0f, 0 },
        { "-24 dB", -24.0f, 1, -24.0f, 0 },
        { "-3 dB", -3.0f, 1, -3.0f, 0 },
        { "0 dB", 0.0f, 1, 0.0f, 0 },
        { "hold -10", -10.0f, 1, -120.0f, 20 },
        { "hold -4", -4.0f, 1, -40.0f, 30 },
        { "falling", 0.0f, 1, -120.0f, 80 },
    };

    std::vector<Tile> tiles;

    for (const auto& s : states)
    {
        PeakLevelMeter meter;
        meter.setSize (14, 132);
        meter.setLevelDb (s.first);

        for (int i = 0; i < s.ticks; ++i)
            meter.timerCallback();

        meter.setLevelDb (s.then);

        for (int i = 0; i < s.moreTicks; ++i)
            meter.timerCallback();

        tiles.push_back ({ s.caption, snapshot (meter) });
    }

    const auto sheet = sheetOf (tiles, 900);
    EXPECT_TRUE (hasContent (sheet));
    EXPECT_TRUE (saveSheet (sheet, "w2c-level-meter.png"));
}

TEST (Gallery2c, PianoKeyboard)
{
    using wicker::widgets::PianoKeyboard;

    std::vector<Tile> tiles;
    tiles.push_back (controlTile<PianoKeyboard> ("default C2..B3", [] (auto&) {}));
    tiles.push_back (controlTile<PianoKeyboard> ("pressed D2 (mouse), lit F#3 and C3, hover E2", [] (auto& k) {
        k.mouseDown (sheetMouseAt (k, { 66, 80 }));
        k.setNoteActive (54, true);
        k.setNoteActive (48, true);
        k.mouseMove (sheetMouseAt (k, { 110, 80 }));
    }));
    tiles.push_back (controlTile<PianoKeyboard> ("glow fading on G2 and A#2, highlighted C3 and C#3", [] (auto& k) {
        k.setNoteActive (43, true);
        k.setNoteActive (46, true);
        // Three timer steps run while the two notes are on, then they are released, leaving the
        // glow part way through its fade.
        for (int i = 0; i < 3; ++i)
            k.timerCallback();
        k.setNoteActive (43, false);
        k.setNoteActive (46, false);
        k.setNoteHighlighted (48, true);
        k.setNoteHighlighted (49, true);
    }));
    tiles.push_back (controlTile<PianoKeyboard> ("D dorian, C4 up", [] (auto& k) {
        k.setRange (60, 24);
        // The scale arguments are passed as given; the caption names the scale they should show.
        k.setScale (2, 0x6AD);
    }));

    const auto sheet = sheetOf (tiles, 660);
    EXPECT_TRUE (hasContent (sheet));
    EXPECT_TRUE (saveSheet (sheet, "w2c-piano-keyboard.png"));
}

TEST (Gallery2c, StepPhraseGrid)
{
    using wicker::widgets::StepPhraseGrid;

    // Fills only the listed step indices and leaves the rest as they were, so the grids show gaps.
    auto phrase = [] (StepPhraseGrid& g)
    {
        g.setStep (0, { 36, false, true, 1.0f });
        g.setStep (1, { 36, true, false, 1.0f });
        g.setStep (2, { 43, false, false, 0.4f });
        g.setStep (4, { 48, false, true, 0.72f });
        g.setStep (6, { 39, false, false, 0.2f });
        g.setStep (8, { 41, false, false, 0.9f });
        g.setStep (9, { 41, true, false, 0.9f });
        g.setStep (10, { 41, true, false, 0.9f });
        g.setStep (12, { 60, false, false, 0.72f }); // above the rows: kept, not drawn
        g.setStep (13, { 46, false, false, 0.6f });
        g.setStep (14, { 44, false, true, 0.8f });
    };

    std::vector<Tile> tiles;
    tiles.push_back (controlTile<StepPhraseGrid> ("empty", [] (auto&) {}));
    tiles.push_back (controlTile<StepPhraseGrid> ("phrase, playhead 4, root C, hover", [&] (auto& g) {
        phrase (g);
        g.setPlayheadStep (4);
        g.setRootNote (36);
        const auto layout = g.computeLayout();
        // The hover point is the centre of the cell 5 columns right and 3 rows down from the
        // grid's corner: with a 12 px cell that is 66 px across and 42 px down.
        g.mouseMove (sheetMouseAt (g, { layout.grid.getX() + layout.cellSize * 5.5f, layout.grid.getY() + layout.cellSize * 3.5f }));
    }));
    tiles.push_back (controlTile<StepPhraseGrid> ("C minor from G, erase tool hover, no ruler", [&] (auto& g) {
        phrase (g);
        g.setScale (0, 0x5AD);
        g.setRootNote (43);
        g.setShowStepRuler (false);
        g.setEditTool ((int) StepPhraseGrid::EditTool::erase);
        const auto layout = g.computeLayout();
        g.mouseMove (sheetMouseAt (g, { layout.grid.getX() + layout.cellSize * 2.5f, layout.grid.getY() + layout.cellSize * 5.5f }));
    }));
    tiles.push_back (controlTile<StepPhraseGrid> ("64 steps, 3 per beat, free cells, scrolled", [&] (auto& g) {
        g.setStepCount (64);
        g.setStepsPerBeat (3);
        g.setBeatsPerBar (4);
        g.setSquareCells (false);
        g.setNoteRange (33, 24);
        phrase (g);
        // firstVisibleStep is written directly, so resized is called after it to lay the grid out
        // again from the new first step.
        g.firstVisibleStep = 6;
        g.resized();
        g.setPlayheadStep (9);
    }));

    const auto sheet = sheetOf (tiles, 1720);
    EXPECT_TRUE (hasContent (sheet));
    EXPECT_TRUE (saveSheet (sheet, "w2c-step-phrase-grid.png"));
}
} // namespace

/*
 * Tests focus-ring painting, text editor styling and keyboard-navigation state. Ring tests paint
 * into a transparent image and probe single pixels or count inked ones. The editor test starts
 * from settings opposite to the expected ones, so each check proves styleTextEditor set it, with
 * colours taken from the current theme. Navigation tests put real windows on the desktop and feed
 * key and mouse events through their peers, so KeyboardNavigation sees them as user input.
 */
#include "wicker/WidgetTestHost.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/FocusRing.h"
#include "wicker/widgets/KeyboardNavigation.h"
#include "wicker/widgets/TextEditorStyle.h"

#include <gtest/gtest.h>

namespace
{
using namespace wicker;

juce::Image ring (juce::Rectangle<float> bounds, int shape, float radius, int w = 40, int h = 20)
{
    // Cleared to transparent, so any alpha comes from the ring.
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    widgets::paintFocusRing (g, bounds, shape, radius);
    return image;
}

int inkedPixels (const juce::Image& image)
{
    int inked = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return inked;
}

TEST (FocusRing, TwoPixelOutlineOnePixelInsideInBorderFocus)
{
    const auto focus = theme::current().colour (theme::ColourRole::borderFocus);
    const auto rect = ring ({ 0, 0, 40, 20 }, 0, 0);

    // The 2 px stroke is centred on the edge inset by 1 px, so it covers rows 0 and 1.
    EXPECT_EQ (rect.getPixelAt (20, 0).getARGB(), focus.getARGB());
    EXPECT_EQ (rect.getPixelAt (20, 1).getARGB(), focus.getARGB());
    EXPECT_EQ (rect.getPixelAt (20, 2).getAlpha(), 0);
    // x = 38 falls inside the 2 px right edge, which covers columns 38 and 39.
    EXPECT_EQ (rect.getPixelAt (38, 10).getARGB(), focus.getARGB());
    // The middle stays empty: only an outline is drawn.
    EXPECT_EQ (rect.getPixelAt (20, 10).getAlpha(), 0);

    // The ellipse and the pill leave the corners of the inset rectangle empty; the rectangle does not.
    EXPECT_GT (rect.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (ring ({ 0, 0, 40, 20 }, 1, 0).getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (ring ({ 0, 0, 40, 20 }, 2, 0).getPixelAt (1, 1).getAlpha(), 0);
    // The shape-2 ring still draws along the middle of its top edge.
    EXPECT_GT (ring ({ 0, 0, 40, 20 }, 2, 0).getPixelAt (20, 1).getAlpha(), 0);
}

TEST (FocusRing, NothingForUnknownShapesOrTooSmallBounds)
{
    // Shape numbers outside 0 to 2 draw nothing.
    EXPECT_EQ (inkedPixels (ring ({ 0, 0, 40, 20 }, 3, 0)), 0);
    EXPECT_EQ (inkedPixels (ring ({ 0, 0, 40, 20 }, -1, 0)), 0);
    // A width of 2 draws nothing and a width of 3 does, so the size cutoff lies between them.
    EXPECT_EQ (inkedPixels (ring ({ 5, 5, 2, 10 }, 0, 0)), 0);
    EXPECT_EQ (inkedPixels (ring ({ 5, 5, 10, 2 }, 1, 0)), 0);
    EXPECT_GT (inkedPixels (ring ({ 5, 5, 3, 10 }, 0, 0)), 0);
}

TEST (TextEditorStyle, KindsSetJustificationAndFontAndAllKindsSetColoursAndBorder)
{
    struct Case
    {
        int kind;
        juce::Justification justification;
        float fontHeight;
    };

    // Kind 5 is expected to keep both this justification and the 23 px font.
    const auto untouched = juce::Justification (juce::Justification::centred);

    const Case cases[] = {
        { 0, juce::Justification::centredLeft, 14.0f },
        { 1, juce::Justification::centredLeft, 14.0f },
        { 3, juce::Justification::centredLeft, 14.0f },
        { 2, juce::Justification::centredRight, 12.0f },
        { 5, untouched, 23.0f },
    };

    const auto& t = theme::current();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        juce::TextEditor editor;
        // Multi-line and new-line-on-return are switched on first, so the checks below show
        // styling turns them off.
        editor.setMultiLine (true);
        editor.setReturnKeyStartsNewLine (true);
        editor.setJustification (untouched);
        editor.setFont (juce::Font (23.0f));
        editor.setText ("existing");

        widgets::styleTextEditor (editor, c.kind);

        EXPECT_FALSE (editor.isMultiLine());
        EXPECT_FALSE (editor.getReturnKeyStartsNewLine());
        EXPECT_TRUE (editor.getWantsKeyboardFocus());
        // Borders of 1 and 8 px and a left indent of 8 hold for every kind.
        EXPECT_EQ (editor.getBorder(), juce::BorderSize<int> (1, 8, 1, 8));
        EXPECT_EQ (editor.getLeftIndent(), 8);
        EXPECT_EQ (editor.getTopIndent(), 0);
        EXPECT_EQ (editor.getJustificationType().getFlags(), c.justification.getFlags());
        EXPECT_FLOAT_EQ (editor.getFont().getHeight(), c.fontHeight);

        EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), t.colour (theme::ColourRole::surfaceOverlay));
        EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId), t.colour (theme::ColourRole::textPrimary));
        // The selection highlight is the accent at 35 % alpha, while the caret uses it opaque.
        EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId), t.colour (theme::ColourRole::accentPrimary).withAlpha (0.35f));
        EXPECT_EQ (editor.findColour (juce::TextEditor::highlightedTextColourId), t.colour (theme::ColourRole::textPrimary));
        EXPECT_EQ (editor.findColour (juce::CaretComponent::caretColourId), t.colour (theme::ColourRole::accentPrimary));
        EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId), t.colour (theme::ColourRole::borderSubtle));
        EXPECT_EQ (editor.findColour (juce::TextEditor::focusedOutlineColourId), t.colour (theme::ColourRole::borderFocus));
    }

    // Numeric entry uses the value style's typeface, not only its height.
    juce::TextEditor numeric;
    // Kind 2 is the numeric entry kind.
    widgets::styleTextEditor (numeric, 2);
    EXPECT_EQ (numeric.getFont().getTypefacePtr(), typography::font (typography::TextStyle::value).getTypefacePtr());
}
} // namespace

namespace
{
using wicker::widgets::KeyboardNavigation;

// A window of its own, so that key presses and clicks arrive through its peer as the user's do.
// Nothing here needs the keyboard focus: with none in the window, keys go to the window itself.
struct NavigatedWindow
{
    // Windows side by side: a click reaches the window under it, as on a real screen.
    explicit NavigatedWindow (int x = 0)
    {
        wicker::widget_test::ignoreXErrors();
        root.setBounds (x, 0, 200, 120);
        root.setVisible (true);
        // Putting the component on the desktop gives it the peer that press and click send events
        // through.
        root.addToDesktop (0);
    }

    // Taking the window off the desktop ends its peer with the test.
    ~NavigatedWindow() { root.removeFromDesktop(); }

    void press (juce::KeyPress key) { root.getPeer()->handleKeyPress (key); }

    void click()
    {
        auto& peer = *root.getPeer();
        const juce::Point<float> at (50.0f, 50.0f);
        // A press then a release at the same point makes one click.
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 1000);
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 1000);
    }

    juce::Component root;
    // Declared after root, so root exists when navigation is constructed from it.
    KeyboardNavigation navigation { root };
    // Clicks a second apart, so that none counts as a double click.
    juce::int64 time = juce::Time::currentTimeMillis();
};

TEST (KeyboardNavigation, KeysTurnTheOutlineOnAndClicksTurnItOff)
{
    NavigatedWindow window;
    EXPECT_FALSE (window.navigation.isActive()) << "focus given when a window opens came from no key";

    struct Input
    {
        const char* input;
        std::function<void (NavigatedWindow&)> act;
        bool active;
    };

    // Steps run in order on one window, so each expectation also depends on the state left by the
    // step before; Ctrl+Z and Alt+F after a click leave the outline off.
    const Input steps[] = {
        { "Tab", [] (auto& w) { w.press (juce::KeyPress (juce::KeyPress::tabKey)); }, true },
        { "click", [] (auto& w) { w.click(); }, false },
        { "Shift+Tab", [] (auto& w) { w.press (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)); }, true },
        { "click again", [] (auto& w) { w.click(); }, false },
        { "Ctrl+Z, a shortcut", [] (auto& w) { w.press (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)); }, false },
        { "Alt+F", [] (auto& w) { w.press (juce::KeyPress ('f', juce::ModifierKeys::altModifier, 0)); }, false },
        { "an arrow key", [] (auto& w) { w.press (juce::KeyPress (juce::KeyPress::downKey)); }, true },
    };

    for (const auto& step : steps)
    {
        step.act (window);
        EXPECT_EQ (window.navigation.isActive(), step.active) << step.input;
    }
}

// Each editor keeps its own: the keyboard in one window says nothing about another.
TEST (KeyboardNavigation, EachRootKeepsItsOwnState)
{
    // At x 300 the second 200-wide window does not overlap the first.
    NavigatedWindow first, second (300);
    first.press (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (first.navigation.isActive());
    EXPECT_FALSE (second.navigation.isActive());

    second.press (juce::KeyPress (juce::KeyPress::tabKey));
    // The click on the first window turns off only its own state.
    first.click();
    EXPECT_FALSE (first.navigation.isActive());
    EXPECT_TRUE (second.navigation.isActive());
}

// A widget without a root that tracks the keyboard (a window of its own) outlines whenever it has
// the focus; under one, never while it has not.
TEST (KeyboardNavigation, WithoutARootTheFocusAloneDecides)
{
    juce::Component lone;
    // A component with no window and no focus shows no outline.
    EXPECT_FALSE (wicker::widgets::showsFocusOutline (lone));

    NavigatedWindow window;
    juce::Component child;
    window.root.addAndMakeVisible (child);
    window.press (juce::KeyPress (juce::KeyPress::tabKey));
    // Tab made the root active, but the child does not have the focus.
    EXPECT_FALSE (wicker::widgets::showsFocusOutline (child)) << "active, but the child has no focus";
}
} // namespace

/*
 * Tests PianoKeyboard's geometry, hit testing, note gestures, range and scale limits, and glow
 * animation. A fixture records onNoteOn and onNoteOff as text, so a whole gesture compares in one
 * expectation. Mouse events are built by hand and passed straight to the handlers. The glow timer
 * is advanced by calling timerCallback directly. Paint checks compare snapshot pixels with one
 * another and with the theme's primary accent.
 */
#include "wicker/theme/Theme.h"
#include "wicker/widgets/PianoKeyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using wicker::widgets::PianoKeyboard;

// Builds an event with c as both component and originator, full pressure, one click and the
// current time. The left button is held unless mods says otherwise.
juce::MouseEvent keyboardMouseAt (juce::Component& c, float x, float y,
                          juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Point<float> p (x, y);
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, p, now, 1, false };
}

// Default keyboard (C2 up, 24 keys, 616 x 96) whose callbacks are written down as text.
class PianoKeyboardGesture : public testing::Test
{
protected:
    void SetUp() override
    {
        keys.onNoteOn = [this] (int n, float v) { events.push_back ("on " + juce::String (n) + " " + juce::String (v, 3)); };
        keys.onNoteOff = [this] (int n) { events.push_back ("off " + juce::String (n)); };
    }

    // Hands back the events so far and starts a fresh list, so each check sees only its own
    // gesture.
    std::vector<juce::String> take()
    {
        auto out = std::move (events);
        events.clear();
        return out;
    }

    PianoKeyboard keys;
    std::vector<juce::String> events;
};

TEST_F (PianoKeyboardGesture, DefaultGeometryHasFourteenWhiteKeysOf44Pixels)
{
    EXPECT_EQ (keys.getWidth(), 616);
    EXPECT_EQ (keys.getHeight(), 96);
    EXPECT_EQ (keys.getTitle(), "Piano keyboard");
    EXPECT_EQ (keys.getHelpText(), "Play audition notes.");
    EXPECT_FLOAT_EQ (keys.getKeyWidth(), 44.0f);
    // Keys start at C2, note 36. C3 is the eighth white key, so it starts at 7 x 44 = 308 px.
    EXPECT_EQ (keys.keyArea (48), juce::Rectangle<float> (308.0f, 0.0f, 44.0f, 96.0f)) << "C3 starts the second octave";
    // A black key is 0.58 of a white key wide, centred on its boundary, and 0.62 of the height
    // tall.
    EXPECT_EQ (keys.keyArea (37), juce::Rectangle<float> (44.0f - 0.29f * 44.0f, 0.0f, 0.58f * 44.0f, 0.62f * 96.0f));
}

TEST_F (PianoKeyboardGesture, HitTestPrefersBlackKeysAndKnowsWhereThereAreNone)
{
    struct Case
    {
        float x, y;
        int note;
    };

    // Black keys end at 0.62 x 96 = 59.52 px, so y 70 falls through to the white key below.
    const Case cases[] = {
        { 44.0f, 10.0f, 37 },  // C/D boundary, upper part: C#2
        { 44.0f, 70.0f, 38 },  // below the black key: D2
        { 131.0f, 10.0f, 40 }, // E2
        { 132.0f, 10.0f, 41 }, // E/F boundary: F2, no black key there
        { 615.0f, 95.0f, 59 }, // last key B3
        { 616.0f, 50.0f, -1 },
        { 10.0f, -1.0f, -1 },
        { 10.0f, 96.0f, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (keys.noteAt ({ c.x, c.y }), c.note) << c.x << ", " << c.y;
}

TEST_F (PianoKeyboardGesture, VelocityComesFromTheClickHeight)
{
    struct Case
    {
        int y;
        float velocity;
    };

    // Velocity is (1 - y / 95) x 0.8 + 0.2: the top edge gives 1, the bottom 0.2, and y 38 gives
    // 0.68.
    const Case cases[] = { { 0, 1.0f }, { 95, 0.2f }, { 38, (1.0f - 38.0f / 95.0f) * 0.8f + 0.2f } };

    for (const auto& c : cases)
    {
        keys.mouseDown (keyboardMouseAt (keys, 22.0f, (float) c.y));
        keys.mouseUp (keyboardMouseAt (keys, 22.0f, (float) c.y));
        const std::vector<juce::String> expected { "on 36 " + juce::String (c.velocity, 3), "off 36" };
        EXPECT_EQ (take(), expected) << c.y;
    }
}

TEST_F (PianoKeyboardGesture, DragGlidesFromKeyToKeyWithPairedNotes)
{
    // x 22 is C2 and x 66 is D2. x 110 is E2, past the D#2 black key, which spans about 75 to 101
    // px. Each move to a new key sends the old key's off before the new key's on, with velocity
    // taken from the current height.
    keys.mouseDown (keyboardMouseAt (keys, 22.0f, 95.0f));
    keys.mouseDrag (keyboardMouseAt (keys, 30.0f, 95.0f)); // same key: nothing
    keys.mouseDrag (keyboardMouseAt (keys, 66.0f, 95.0f));
    keys.mouseDrag (keyboardMouseAt (keys, 110.0f, 0.0f));
    EXPECT_TRUE (keys.isNoteActive (40));
    EXPECT_FALSE (keys.isNoteActive (36));
    keys.mouseUp (keyboardMouseAt (keys, 110.0f, 0.0f));

    const std::vector<juce::String> expected { "on 36 0.200", "off 36", "on 38 0.200", "off 38", "on 40 1.000", "off 40" };
    EXPECT_EQ (take(), expected);
    EXPECT_EQ (keys.getPressedNote(), -1);
    EXPECT_FALSE (keys.isNoteActive (40));
}

TEST_F (PianoKeyboardGesture, LeavingReleasesOnlyWithoutAButtonHeld)
{
    keys.mouseDown (keyboardMouseAt (keys, 22.0f, 50.0f));
    keys.mouseExit (keyboardMouseAt (keys, 22.0f, -5.0f, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (keys.getPressedNote(), 36) << "a held button keeps the note through the exit";

    keys.mouseDrag (keyboardMouseAt (keys, 22.0f, -5.0f)); // off the keys: release, press nothing
    keys.mouseUp (keyboardMouseAt (keys, 22.0f, -5.0f));
    const std::vector<juce::String> dragged { "on 36 " + juce::String ((1.0f - 50.0f / 95.0f) * 0.8f + 0.2f, 3), "off 36" };
    EXPECT_EQ (take(), dragged);

    keys.mouseDown (keyboardMouseAt (keys, 66.0f, 95.0f));
    // An exit with no button held releases the note at once.
    keys.mouseExit (keyboardMouseAt (keys, 66.0f, 120.0f, juce::ModifierKeys()));
    const std::vector<juce::String> left { "on 38 0.200", "off 38" };
    EXPECT_EQ (take(), left);
}

TEST_F (PianoKeyboardGesture, AllNotesOffForgetsTheHeldKeySilently)
{
    keys.mouseDown (keyboardMouseAt (keys, 22.0f, 95.0f));
    // Discards the note-on so that only what follows is checked.
    take();
    keys.setNoteHighlighted (40, true);
    keys.allNotesOff();

    EXPECT_FALSE (keys.isNoteActive (36));
    EXPECT_FALSE (keys.isNoteHighlighted (40));
    EXPECT_EQ (keys.getGlow (36), 0.0f);
    EXPECT_FALSE (keys.isGlowTimerRunning());

    // After allNotesOff the release has no note left to turn off, so it sends nothing.
    keys.mouseUp (keyboardMouseAt (keys, 22.0f, 95.0f));
    EXPECT_TRUE (take().empty());
}

TEST_F (PianoKeyboardGesture, RangeAndScaleAreClamped)
{
    struct Case
    {
        int lowest, count, expectedLowest, expectedCount;
    };

    // The range is cut so the top key stays at note 127. Starting at 120 keeps 8 keys, 120 to 127.
    // A start of 200 becomes 127 with one key. Counts below 1 become 1.
    const Case cases[] = { { 120, 24, 120, 8 }, { -5, 0, 0, 1 }, { 200, 5, 127, 1 }, { 48, -3, 48, 1 }, { 24, 61, 24, 61 } };

    for (const auto& c : cases)
    {
        keys.setRange (c.lowest, c.count);
        EXPECT_EQ (keys.getLowestNote(), c.expectedLowest) << c.lowest << " " << c.count;
        EXPECT_EQ (keys.getKeyCount(), c.expectedCount) << c.lowest << " " << c.count;
    }

    // A root of -1 wraps to 11, and the mask is cut to 0xAB5.
    keys.setScale (-1, 0x1AB5);
    EXPECT_EQ (keys.getScaleRoot(), 11);
    EXPECT_EQ (keys.getScaleMask(), 0xAB5);

    keys.setRange (36, 24);
    keys.mouseDown (keyboardMouseAt (keys, 22.0f, 95.0f));
    // Changing the range while a key is held drops the pressed note.
    keys.setRange (48, 24);
    EXPECT_EQ (keys.getPressedNote(), -1);
}

TEST_F (PianoKeyboardGesture, OwnerMarkedNotesLightWithoutCallbacksAndGlowOut)
{
    // Marking a note active sets its glow to 1 and starts the timer, without any callback.
    keys.setNoteActive (60, true);
    EXPECT_TRUE (keys.isNoteActive (60));
    EXPECT_FLOAT_EQ (keys.getGlow (60), 1.0f);
    EXPECT_TRUE (keys.isGlowTimerRunning());
    EXPECT_TRUE (events.empty());

    for (int i = 0; i < 3; ++i)
        keys.timerCallback();

    keys.setNoteActive (60, false);
    EXPECT_NEAR (keys.getGlow (60), 0.64f, 1.0e-5f) << "switching off keeps the rest of the glow";

    for (int i = 0; i < 5; ++i)
        keys.timerCallback();

    EXPECT_GT (keys.getGlow (60), 0.0f);
    EXPECT_TRUE (keys.isGlowTimerRunning());
    // The ninth tick takes the glow to 0, and the timer stops once no key glows.
    keys.timerCallback();
    EXPECT_EQ (keys.getGlow (60), 0.0f) << "gone after nine ticks";
    EXPECT_FALSE (keys.isGlowTimerRunning());

    // Notes outside 0..127 are ignored and start no timer.
    keys.setNoteActive (128, true);
    keys.setNoteActive (-1, true);
    EXPECT_FALSE (keys.isGlowTimerRunning());
}

TEST_F (PianoKeyboardGesture, PaintsLitGlowingAndPlainKeysDifferently)
{
    keys.setRange (48, 24);
    const auto accent = wicker::theme::current().colour (wicker::theme::ColourRole::accentPrimary);

    auto pixel = [this] (int x, int y)
    {
        return keys.createComponentSnapshot (keys.getLocalBounds(), false, 1.0f).getPixelAt (x, y);
    };

    // With the range starting at C3, x 66 is D3, and y 80 lies below the black keys.
    const auto plain = pixel (66, 80); // D3
    keys.setNoteActive (50, true);
    EXPECT_EQ (pixel (66, 80), accent);

    keys.setNoteActive (50, false);
    const auto glowing = pixel (66, 80);
    EXPECT_NE (glowing, plain);
    EXPECT_NE (glowing, accent);

    // Nine ticks let the glow run out, as the glow test shows.
    for (int i = 0; i < 9; ++i)
        keys.timerCallback();

    EXPECT_EQ (pixel (66, 80), plain);

    const auto chromatic = pixel (88, 20); // D#3
    keys.setScale (0, 0xAB5);              // C major: D# is out of the scale and drawn fainter
    EXPECT_NE (pixel (88, 20), chromatic);
    keys.setScale (3, 0xAB5);              // E-flat major: D# is its root
    EXPECT_EQ (pixel (88, 20), chromatic);
}
} // namespace

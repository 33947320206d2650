/*
 * Draws a span of MIDI notes as a piano keyboard and turns mouse presses and glides into note-on
 * and note-off callbacks, with a velocity taken from the click height. Three 128-entry arrays hold
 * per-note state: notes marked active by the owner or by a press, highlighted notes, and a glow
 * level that a 30 Hz timer decays after each note-on. Key geometry is worked out again from the
 * white-key count on every call, so keyArea, noteAt and paint always agree and nothing is cached.
 * Mouse input goes through press and release, which set the local active flag before calling the
 * owner.
 */
#include "wicker/widgets/PianoKeyboard.h"

#include "wicker/theme/Contrast.h"
#include "wicker/theme/Theme.h"
#include "wicker/typography/Typography.h"
#include "wicker/widgets/FocusRing.h"
#include "wicker/widgets/KeyboardNavigation.h"

namespace wicker::widgets
{
namespace
{
constexpr float blackWidthFactor = 0.58f;
constexpr float blackHeightFactor = 0.62f;
constexpr float glowStep = 0.12f; // nine 30 Hz ticks, 0.3 s

// Works for negative input too: -1 % 12 is -1, plus 12 gives 11, so the result is always 0..11.
// inScale depends on this because note - scaleRoot can be negative.
int pitchClass (int note) noexcept
{
    return ((note % 12) + 12) % 12;
}
} // namespace

PianoKeyboard::PianoKeyboard()
{
    // With the default 24 keys from note 36 there are 14 white keys, so each white key is 616 / 14
    // = 44 px wide.
    setSize (616, 96);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Piano keyboard");
    setHelpText ("Play audition notes.");
}

PianoKeyboard::~PianoKeyboard()
{
    // Stopped here so no glow tick can reach a component that is being destroyed.
    stopTimer();
}

bool PianoKeyboard::isBlackKey (int note) noexcept
{
    switch (pitchClass (note))
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

// Notes outside 0..127 report false rather than indexing past the array.
bool PianoKeyboard::isNoteActive (int note) const noexcept
{
    return note >= 0 && note < 128 && active[(size_t) note];
}

bool PianoKeyboard::isNoteHighlighted (int note) const noexcept
{
    return note >= 0 && note < 128 && highlighted[(size_t) note];
}

float PianoKeyboard::getGlow (int note) const noexcept
{
    return note >= 0 && note < 128 ? glow[(size_t) note] : 0.0f;
}

void PianoKeyboard::setRange (int newLowestNote, int newKeyCount)
{
    lowestNote = juce::jlimit (0, 127, newLowestNote);
    // The top note is held at 127 and a count of zero or less becomes 1. For example, lowest 120
    // with a count of 24 gives 8 keys, 120..127.
    keyCount = newKeyCount > 0 ? juce::jmin (128 - lowestNote, newKeyCount) : 1;

    // A held note that is no longer shown is forgotten here without a call to onNoteOff.
    if (pressedNote < lowestNote || pressedNote >= lowestNote + keyCount)
        pressedNote = -1;

    repaint();
}

void PianoKeyboard::setScale (int root, int mask)
{
    scaleRoot = pitchClass (root);
    // Bit i means the pitch class i semitones above the root; only the low 12 bits are kept.
    scaleMask = (std::uint16_t) (mask & 0xFFF);
    repaint();
}

void PianoKeyboard::setNoteActive (int note, bool on)
{
    // Setting the current state again does nothing, so repeated "on" calls do not restart the
    // glow.
    if (note < 0 || note > 127 || active[(size_t) note] == on)
        return;

    active[(size_t) note] = on;

    // The glow starts at full on note-on and decays from that moment, so only a note switched off
    // within the glow's ticks leaves a visible trail.
    if (on)
    {
        glow[(size_t) note] = 1.0f;
        startGlowTimer();
    }

    repaint();
}

void PianoKeyboard::setNoteHighlighted (int note, bool on)
{
    if (note < 0 || note > 127 || highlighted[(size_t) note] == on)
        return;

    highlighted[(size_t) note] = on;
    repaint();
}

void PianoKeyboard::allNotesOff()
{
    active.fill (false);
    highlighted.fill (false);
    glow.fill (0.0f);
    pressedNote = -1;
    // All glow is cleared, so the timer has nothing left to decay.
    stopTimer();
    repaint();
}

void PianoKeyboard::startGlowTimer()
{
    // Keeps one 30 Hz timer running, however many notes start it.
    if (! isTimerRunning())
        startTimerHz (30);
}

int PianoKeyboard::whiteCount() const
{
    int count = 0;

    for (int n = lowestNote; n < lowestNote + keyCount; ++n)
        if (! isBlackKey (n))
            ++count;

    // Never 0, even for a single black key, because getKeyWidth divides by this.
    return juce::jmax (1, count);
}

int PianoKeyboard::whiteIndex (int note) const
{
    int index = 0;

    // Counts white keys below the note, so for a black key the result is the white key to its
    // right, and its x is the boundary between the two neighbours.
    for (int n = lowestNote; n < note; ++n)
        if (! isBlackKey (n))
            ++index;

    return index;
}

float PianoKeyboard::getKeyWidth() const
{
    return (float) getWidth() / (float) whiteCount();
}

juce::Rectangle<float> PianoKeyboard::keyArea (int note) const
{
    const auto kw = getKeyWidth();
    const auto x = (float) whiteIndex (note) * kw;

    // Offset by half of blackWidthFactor (0.29 = 0.58 / 2), so the black key is centred on that
    // white-key boundary. With kw 44 it spans 12.76 px on each side.
    if (isBlackKey (note))
        return { x - 0.29f * kw, 0.0f, blackWidthFactor * kw, blackHeightFactor * (float) getHeight() };

    return { x, 0.0f, kw, (float) getHeight() };
}

int PianoKeyboard::noteAt (juce::Point<float> p) const
{
    const auto last = lowestNote + keyCount;

    // Black keys are tested first because they sit on top of the upper part of the white keys; a
    // point there belongs to the black key.
    for (int n = lowestNote; n < last; ++n)
    {
        if (! isBlackKey (n))
            continue;

        const auto r = keyArea (n);

        if (p.x >= r.getX() && p.x < r.getRight() && p.y >= 0.0f && p.y < r.getBottom())
            return n;
    }

    for (int n = lowestNote; n < last; ++n)
    {
        if (isBlackKey (n))
            continue;

        const auto r = keyArea (n);

        if (p.x >= r.getX() && p.x < r.getRight() && p.y >= 0.0f && p.y < (float) getHeight())
            return n;
    }

    // Points outside every key give -1, which press and release ignore.
    return -1;
}

float PianoKeyboard::velocityForY (int y) const
{
    const auto h = getHeight();

    // Falls back to a fixed 0.8 when the height is 1 px or less, which also avoids dividing by
    // zero below.
    if (! velocityFromHeight || h <= 1)
        return 0.8f;

    // The top row gives 1.0 and the bottom row gives 0.2; at height 96, y 38 gives (1 - 38/95) *
    // 0.8 + 0.2 = 0.68. The 0.12 floor is reached only for y below the component.
    return juce::jlimit (0.12f, 1.0f, (1.0f - (float) y / (float) (h - 1)) * 0.8f + 0.2f);
}

void PianoKeyboard::press (int note, float velocity)
{
    if (note < 0)
        return;

    pressedNote = note;

    // onNoteOn is still sent when the note is already active, but the glow restarts only for a
    // note that was not already lit.
    if (note < 128 && ! active[(size_t) note])
    {
        active[(size_t) note] = true;
        glow[(size_t) note] = 1.0f;
        startGlowTimer();
        repaint();
    }

    if (onNoteOn)
        onNoteOn (note, velocity);
}

void PianoKeyboard::release (int note)
{
    if (note < 0)
        return;

    // The pressed note is cleared only if it is the one being released, so releasing another note
    // leaves the drag state alone.
    if (note == pressedNote)
        pressedNote = -1;

    if (note < 128 && active[(size_t) note])
    {
        active[(size_t) note] = false;
        repaint();
    }

    if (onNoteOff)
        onNoteOff (note);
}

void PianoKeyboard::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    press (noteAt (e.position), velocityForY (e.getPosition().y));
}

void PianoKeyboard::mouseDrag (const juce::MouseEvent& e)
{
    const auto note = noteAt (e.position);

    // Glides only when the pointer crosses onto a different key; moving within one key sends
    // nothing.
    if (note == pressedNote)
        return;

    // Leaving the keys gives -1: the old note is released, press ignores -1, and the next key
    // reached is pressed with a velocity from the new height.
    release (pressedNote);
    press (note, velocityForY (e.getPosition().y));
}

void PianoKeyboard::mouseUp (const juce::MouseEvent&)
{
    release (pressedNote);
}

void PianoKeyboard::mouseMove (const juce::MouseEvent& e)
{
    const auto note = noteAt (e.position);

    if (note != hoveredNote)
    {
        hoveredNote = note;
        repaint();
    }
}

void PianoKeyboard::mouseExit (const juce::MouseEvent& e)
{
    // While a button is down the drag keeps delivering events and handles the release itself, so
    // only a plain exit releases here.
    if (! e.mods.isAnyMouseButtonDown())
        release (pressedNote);

    if (hoveredNote != -1)
    {
        hoveredNote = -1;
        repaint();
    }
}

void PianoKeyboard::resized()
{
    repaint();
}

// Each lit level loses glowStep per tick and is clamped at 0.
void PianoKeyboard::timerCallback()
{
    bool glowing = false;

    for (auto& level : glow)
    {
        if (level > 0.0f)
        {
            level = juce::jmax (0.0f, level - glowStep);
            glowing = glowing || level > 0.0f;
        }
    }

    repaint();

    // The timer stops as soon as no level is above zero; startGlowTimer restarts it on the next
    // note-on.
    if (! glowing)
        stopTimer();
}

bool PianoKeyboard::inScale (int note) const noexcept
{
    // A full mask takes the fast path. Otherwise, with root 2 and note 1, pitchClass(-1) = 11
    // selects bit 11.
    return scaleMask == 0xFFF || (scaleMask & (1 << pitchClass (note - scaleRoot))) != 0;
}

namespace
{
float luminance (juce::Colour c)
{
    return theme::relativeLuminance (c);
}

// The colour itself when it reads at 4.5:1 on the key and on the shade along the key's foot, where
// the label sits, else the colour moved towards black or white until it does.
juce::Colour readableOn (juce::Colour colour, juce::Colour key, juce::Colour shade)
{
    return theme::contrast::withContrast (colour, { key, key.overlaidWith (shade) }, theme::contrast::minimumTextContrast);
}
} // namespace

void PianoKeyboard::paint (juce::Graphics& g)
{
    using theme::ColourRole;
    const auto& t = theme::current();
    const auto accent = t.colour (ColourRole::accentPrimary);
    const auto accentText = t.colour (ColourRole::accentPrimaryText);
    const auto kw = getKeyWidth();
    const auto h = (float) getHeight();
    const auto last = lowestNote + keyCount;

    g.fillAll (t.colour (ColourRole::surfacePanel));

    // Text colours are light in dark themes and dark in light ones, surfaces the other way round:
    // the lighter of the two makes the white keys and the darker the black keys in every theme.
    const auto primary = t.colour (ColourRole::textPrimary);
    const auto panel = t.colour (ColourRole::surfacePanel);
    const auto base = t.colour (ColourRole::surfaceBase);
    const auto lightKey = luminance (primary) >= luminance (panel) ? primary : panel;
    const auto darkKey = luminance (primary) < luminance (base) ? primary : base;
    const auto whiteBase = lightKey.withAlpha (0.92f).overlaidWith (t.colour (ColourRole::surfaceRaised).withAlpha (0.06f));
    const auto blackBase = darkKey.darker (0.6f);
    // Darkens the strip along each white key's foot.
    const auto keyShade = t.colour (ColourRole::surfaceBase).withAlpha (0.22f);
    // The label colour is checked against the white key as it appears over the panel, because
    // whiteBase is partly transparent.
    const auto keyLabel = readableOn (accent, panel.overlaidWith (whiteBase), keyShade);
    const auto litKeyLabel = readableOn (accentText, accent, keyShade.withAlpha (0.12f));

    // White keys are painted first so the black keys drawn in the second loop cover their upper
    // parts.
    for (int n = lowestNote; n < last; ++n)
    {
        if (isBlackKey (n))
            continue;

        const auto lit = active[(size_t) n];
        const auto scaled = inScale (n);
        // Inset by 1 px on each side so neighbouring keys show a gap; the size is clamped at zero
        // for tiny bounds.
        const juce::Rectangle<float> r ((float) whiteIndex (n) * kw + 1.0f, 1.0f,
                                        juce::jmax (kw - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));

        // Keys outside the scale fade to 28% alpha but stay clickable.
        auto colour = scaled ? whiteBase : whiteBase.withAlpha (0.28f);

        if (lit)
            colour = accent;
        else if (n == hoveredNote)
            colour = colour.brighter (0.06f);

        g.setColour (colour);
        g.fillRoundedRectangle (r, 2.0f);

        // The glow overlay is skipped on lit keys, which are already filled with the accent.
        if (glow[(size_t) n] > 0.0f && ! lit)
        {
            g.setColour (accent.withAlpha (glow[(size_t) n] * 0.55f));
            g.fillRoundedRectangle (r, 2.0f);
        }

        g.setColour (lit ? keyShade.withAlpha (0.12f) : keyShade);
        g.fillRect (juce::Rectangle<float> (r.getX(), r.getBottom() - 4.0f, r.getWidth(), 4.0f));

        if (highlighted[(size_t) n] && ! lit)
        {
            g.setColour (accent.withAlpha (0.9f));
            g.drawRoundedRectangle ({ r.getX() + 1.5f, 2.5f, juce::jmax (r.getWidth() - 3.0f, 0.0f),
                                      juce::jmax (r.getHeight() - 3.0f, 0.0f) }, 2.0f, 2.5f);
        }

        g.setColour (t.colour (ColourRole::borderSubtle).withAlpha (0.4f));
        g.drawRoundedRectangle (r, 2.0f, 1.0f);

        // Only C keys get a label; the octave number is n / 12 - 1, so note 60 reads "C4".
        if (pitchClass (n) == 0)
        {
            const auto box = r.toNearestInt();
            const auto hh = box.getHeight();
            // The label band is 32% of the key height, at least 20 px and never taller than the
            // key. At key height 94 that is 30 px, and the text box is 26 px tall starting 67 px
            // down.
            const auto lh = juce::jmin (hh, juce::jmax (20, (int) (0.32f * (float) hh)));
            const auto textColour = lit ? litKeyLabel : (scaled ? keyLabel : keyLabel.withAlpha (0.5f));
            typography::drawText (g, typography::TextStyle::micro, "C" + juce::String (n / 12 - 1),
                                  { box.getX(), 3 + hh - lh, box.getWidth(), juce::jmax (lh - 4, 0) },
                                  textColour, juce::Justification::centred);
        }
    }

    for (int n = lowestNote; n < last; ++n)
    {
        if (! isBlackKey (n))
            continue;

        const auto lit = active[(size_t) n];
        // Same rectangle as keyArea for a black key, inset by 1 px.
        const juce::Rectangle<float> b ((float) whiteIndex (n) * kw - 0.29f * kw + 1.0f, 1.0f,
                                        juce::jmax (blackWidthFactor * kw - 2.0f, 0.0f),
                                        juce::jmax (blackHeightFactor * h - 2.0f, 0.0f));

        auto colour = inScale (n) ? blackBase : blackBase.withAlpha (0.55f);

        if (lit)
            colour = accent;
        else if (n == hoveredNote)
            colour = colour.brighter (0.18f);

        g.setColour (colour);
        g.fillRoundedRectangle (b, 2.0f);

        if (glow[(size_t) n] > 0.0f && ! lit)
        {
            g.setColour (accent.withAlpha (glow[(size_t) n] * 0.6f));
            g.fillRoundedRectangle (b, 2.0f);
        }

        // A thin highlight across the top edge of each black key.
        g.setColour (lit ? accentText.withAlpha (0.25f) : juce::Colours::white.withAlpha ((juce::uint8) 18));
        g.fillRect (juce::Rectangle<float> (b.getX(), 1.0f, b.getWidth(), 2.0f));

        if (highlighted[(size_t) n] && ! lit)
        {
            g.setColour (accent);
            g.drawRoundedRectangle ({ b.getX() + 1.5f, 2.5f, juce::jmax (b.getWidth() - 3.0f, 0.0f),
                                      juce::jmax (b.getHeight() - 3.0f, 0.0f) }, 2.0f, 2.5f);
        }

        g.setColour (lit ? accentText : t.colour (ColourRole::borderSubtle).withAlpha (0.6f));
        g.drawRoundedRectangle (b, 2.0f, 1.0f);
    }

    // The focus ring is painted last so that it sits over every key.
    if (showsFocusOutline (*this))
        paintFocusRing (g, getLocalBounds().toFloat(), 0, 2.0f);
}
} // namespace wicker::widgets

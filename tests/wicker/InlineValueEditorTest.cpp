/*
 * Tests editor::begin, which puts a single-line TextEditor on a host component, styles it from a
 * Config and returns the owning pointer. Return and focus loss call onCommit with the text, and
 * Escape calls onCancel. The fixture owns a 200 by 60 host and records every commit and cancel;
 * config() builds a Config wired to those records. Later tests cover ordering hazards: a key still
 * queued when the editor is destroyed, and a host that destroys the editor inside its own
 * callback. The last test covers parseValueText, its replaceable global parser and
 * defaultValueText.
 */
#include "wicker/theme/Theme.h"
#include "wicker/widgets/InlineValueEditor.h"

#include "KnobTestSupport.h"

#include <gtest/gtest.h>

namespace editor = wicker::widgets::inline_value_editor;
using wicker::theme::ColourRole;
using namespace wicker::test;

namespace
{
// Looks up the role in whichever theme is current, so the expected colours follow the active
// theme.
juce::Colour themeColour (ColourRole role)
{
    return wicker::theme::current().colour (role);
}

struct InlineValueEditor : ::testing::Test
{
    InlineValueEditor() { host.setSize (200, 60); }

    editor::Config config (juce::String text = "0.50")
    {
        editor::Config c;
        c.text = std::move (text);
        // The callbacks capture the fixture; they stay valid because every editor made in a test
        // is destroyed before the fixture is.
        c.onCommit = [this] (const juce::String& t) { commits.add (t); };
        c.onCancel = [this] { ++cancels; };
        return c;
    }

    juce::Component host;
    juce::StringArray commits;
    int cancels = 0;
};
} // namespace

TEST_F (InlineValueEditor, OpensOverTheHostWithTheWholeTextSelected)
{
    auto c = config ("12.5 Hz");
    c.font = juce::Font (17.0f);
    c.justification = juce::Justification::centredLeft;
    c.border = juce::BorderSize<int> (2, 3, 4, 5);
    c.leftIndent = 6;
    c.topIndent = 1;

    auto ed = editor::begin (host, { 10, 20, 80, 22 }, c);

    EXPECT_EQ (ed->getParentComponent(), &host);
    EXPECT_TRUE (ed->isVisible());
    EXPECT_EQ (ed->getBounds(), juce::Rectangle<int> (10, 20, 80, 22));
    EXPECT_FALSE (ed->isMultiLine());
    EXPECT_FALSE (ed->getReturnKeyStartsNewLine());
    EXPECT_EQ (ed->getBorder(), juce::BorderSize<int> (2, 3, 4, 5));
    EXPECT_EQ (ed->getLeftIndent(), 6);
    EXPECT_EQ (ed->getTopIndent(), 1);
    EXPECT_EQ (ed->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_FLOAT_EQ (ed->getFont().getHeight(), 17.0f);
    // Range (0, 7) spans all seven characters of "12.5 Hz", so the first thing typed replaces the
    // whole value.
    EXPECT_EQ (ed->getHighlightedRegion(), juce::Range<int> (0, 7));

    ed->insertTextAtCaret ("42");
    EXPECT_EQ (ed->getText(), "42") << "typing replaces the selection";
}

TEST_F (InlineValueEditor, CaretTakesTheTextColourAndOverridesReplaceTheFieldStyle)
{
    auto plain = editor::begin (host, { 0, 0, 80, 22 }, config());
    // Without overrides, the text, caret and highlighted text all use textPrimary, the highlight
    // is accentPrimary at 35% alpha, and the background is the fill of the controlValue surface.
    EXPECT_EQ (plain->findColour (juce::TextEditor::textColourId), themeColour (ColourRole::textPrimary));
    EXPECT_EQ (plain->findColour (juce::CaretComponent::caretColourId), themeColour (ColourRole::textPrimary));
    EXPECT_EQ (plain->findColour (juce::TextEditor::highlightedTextColourId), themeColour (ColourRole::textPrimary));
    EXPECT_EQ (plain->findColour (juce::TextEditor::highlightColourId), themeColour (ColourRole::accentPrimary).withAlpha (0.35f));
    EXPECT_EQ (plain->findColour (juce::TextEditor::outlineColourId), themeColour (ColourRole::borderSubtle));
    EXPECT_EQ (plain->findColour (juce::TextEditor::focusedOutlineColourId), themeColour (ColourRole::borderFocus));
    EXPECT_EQ (plain->findColour (juce::TextEditor::backgroundColourId),
               themeColour (wicker::theme::current().surface (wicker::theme::SurfaceRole::controlValue).fill));

    auto c = config();
    c.textColour = juce::Colours::red;
    c.highlightColour = juce::Colours::green;
    c.backgroundColour = juce::Colours::blue;
    c.outlineColour = juce::Colours::yellow;
    c.focusedOutlineColour = juce::Colours::pink;
    auto styled = editor::begin (host, { 0, 30, 80, 22 }, c);

    EXPECT_EQ (styled->findColour (juce::TextEditor::textColourId), juce::Colours::red);
    // There is no caret or highlighted-text setting in Config; both follow textColour.
    EXPECT_EQ (styled->findColour (juce::CaretComponent::caretColourId), juce::Colours::red);
    EXPECT_EQ (styled->findColour (juce::TextEditor::highlightedTextColourId), juce::Colours::red);
    EXPECT_EQ (styled->findColour (juce::TextEditor::highlightColourId), juce::Colours::green);
    EXPECT_EQ (styled->findColour (juce::TextEditor::backgroundColourId), juce::Colours::blue);
    EXPECT_EQ (styled->findColour (juce::TextEditor::outlineColourId), juce::Colours::yellow);
    EXPECT_EQ (styled->findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::pink);
}

TEST_F (InlineValueEditor, ReturnAndFocusLossCommitTheTextAndEscapeOnlyCancels)
{
    auto ed = editor::begin (host, { 0, 0, 80, 22 }, config ("1"));
    ed->setText ("2.5", false);

    // Return and focus loss each commit, so the same text arrives twice, while Escape adds only a
    // cancel.
    ed->onReturnKey();
    ed->onFocusLost();
    ed->onEscapeKey();

    EXPECT_EQ (commits, (juce::StringArray { "2.5", "2.5" }));
    EXPECT_EQ (cancels, 1);

    // Without callbacks nothing happens and the editor stays with its host.
    editor::Config silent;
    // A Config with no callbacks leaves all three handlers unset.
    auto quiet = editor::begin (host, { 0, 0, 80, 22 }, silent);
    EXPECT_EQ (quiet->onReturnKey, nullptr);
    EXPECT_EQ (quiet->onFocusLost, nullptr);
    EXPECT_EQ (quiet->onEscapeKey, nullptr);
}

TEST_F (InlineValueEditor, KeysReachTheCallbacksOnceAndNotAfterTheEditorIsGone)
{
    auto ed = editor::begin (host, { 0, 0, 80, 22 }, config ("3"));

    // Keys reach the callbacks only after pumpMessages, so delivery goes through the message loop.
    ed->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_EQ (cancels, 1);
    EXPECT_TRUE (commits.isEmpty()) << "Escape never commits";

    ed->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_EQ (commits, juce::StringArray { "3" });

    // A Return still queued when the host closes the editor is dropped with it.
    ed->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Destroying the editor before the loop runs means the queued Return must never reach
    // onCommit.
    ed.reset();
    pumpMessages();
    EXPECT_EQ (commits, juce::StringArray { "3" });
}

TEST_F (InlineValueEditor, HostMayDestroyTheEditorInsideItsOwnCallbacks)
{
    // The probe lives in the callback's closure; it must survive until the callback has returned.
    struct Probe
    {
        explicit Probe (bool& flag) : destroyed (&flag) {}
        ~Probe() { *destroyed = true; }
        bool* destroyed;
    };

    std::unique_ptr<juce::TextEditor> ed;
    bool probeDestroyed = false;
    bool probeAliveAfterClose = false;
    juce::String textSeen;

    auto c = config ("7");
    // The probe is held in a shared_ptr so that after probe.reset the copy captured in the closure
    // is the only owner left.
    auto probe = std::make_shared<Probe> (probeDestroyed);
    c.onCommit = [&, probe] (const juce::String& text)
    {
        ed.reset();
        // If the closure had been freed with the editor, probeDestroyed would already be true
        // here.
        probeAliveAfterClose = ! probeDestroyed && probe != nullptr;
        textSeen = text;
    };
    probe.reset();

    ed = editor::begin (host, { 0, 0, 80, 22 }, c);
    // Clearing c drops the Config's copy of the closure, leaving only the one held by the editor
    // that the callback destroys.
    c = {};
    ed->setText ("8.5", false);
    ed->onReturnKey();

    EXPECT_EQ (ed, nullptr);
    EXPECT_TRUE (probeAliveAfterClose);
    EXPECT_EQ (textSeen, "8.5");
    EXPECT_TRUE (probeDestroyed) << "the copy is released once the callback returns";

    bool cancelled = false;
    auto cancel = config();
    cancel.onCancel = [&] { ed.reset(); cancelled = true; };
    ed = editor::begin (host, { 0, 0, 80, 22 }, cancel);
    ed->onEscapeKey();
    EXPECT_TRUE (cancelled);
    EXPECT_EQ (ed, nullptr);
    // After Escape and the reset inside onCancel, nothing is left on the host.
    EXPECT_EQ (host.getNumChildComponents(), 0);
}

TEST (TypedValues, ReadAsPlainNumbersUntilTheProductInstallsItsParser)
{
    // Surrounding whitespace is ignored, values out of range are clamped (40 becomes 12), and
    // empty or non-numeric text fails.
    struct Case { const char* text; double minimum, maximum, value; bool ok; };
    const Case cases[] = {
        { "0.25", 0.0, 1.0, 0.25, true },
        { " 3 ", -12.0, 12.0, 3.0, true },
        { "40", -12.0, 12.0, 12.0, true },
        { "-40", -12.0, 12.0, -12.0, true },
        { "abc", 0.0, 1.0, 0.0, false },
        { "", 0.0, 1.0, 0.0, false },
    };

    for (const auto& c : cases)
    {
        const auto parsed = wicker::widgets::parseValueText (c.text, c.minimum, c.maximum);
        EXPECT_EQ (parsed.ok, c.ok) << c.text;

        if (c.ok)
        {
            EXPECT_DOUBLE_EQ (parsed.value, c.value) << c.text;
        }
    }

    // This parser multiplies by 1000 and succeeds only on a trailing k; parseValueText still
    // clamps its result, so "30k" gives 30000 and then 20000.
    wicker::widgets::setValueTextParser ([] (const juce::String& text, double, double)
    {
        return wicker::widgets::TypedValue { text.getDoubleValue() * 1000.0, text.endsWith ("k") };
    });
    EXPECT_DOUBLE_EQ (wicker::widgets::parseValueText ("2k", 0.0, 20000.0).value, 2000.0);
    EXPECT_DOUBLE_EQ (wicker::widgets::parseValueText ("30k", 0.0, 20000.0).value, 20000.0) << "clamped";
    EXPECT_FALSE (wicker::widgets::parseValueText ("2", 0.0, 20000.0).ok);

    // An empty parser restores the plain reading, so "2" succeeds again.
    wicker::widgets::setValueTextParser ({});
    EXPECT_TRUE (wicker::widgets::parseValueText ("2", 0.0, 20000.0).ok);

    // The default text always has two decimal places, including for whole numbers and negatives.
    EXPECT_EQ (wicker::widgets::defaultValueText (0.5), "0.50");
    EXPECT_EQ (wicker::widgets::defaultValueText (-2.25), "-2.25");
    EXPECT_EQ (wicker::widgets::defaultValueText (3.0), "3.00");
}

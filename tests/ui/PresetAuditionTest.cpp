/*
 * Checks the preset audition controller, which applies a candidate preset over the processor's
 * current sound, holds one note, releases it and later gives the earlier sound back. The fixture
 * sets a recognisable user sound that expectUserSound compares against. It drives the controller's
 * clock and timer by hand, so the release and the restore can each be placed between two known
 * times. The tests end an audition in different ways and check that this same sound returns.
 */
#include "support/ProcessorHarness.h"
#include "support/ScratchHome.h"
#include "ui/views/PresetAudition.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using lantern::test::ProcessorHarness;
using lantern::ui::views::PresetPreviewController;
using State = PresetPreviewController::State;

// Renders the given number of 512-sample blocks and returns the largest magnitude met in any of
// them; tests also call it just to let the processor run, ignoring the result.
float peak (ProcessorHarness& host, int blocks)
{
    auto level = 0.0f;

    for (int i = 0; i < blocks; ++i)
        level = std::max (level, host.process (512).getMagnitude (0, 512));

    return level;
}

// A processor holding the user's own sound, an audition controller on a clock the test moves by
// hand, and the growl preset (cutoff 1200 Hz, tagged reese) as the candidate.
class PresetAuditionTest : public testing::Test
{
protected:
    // Each part differs from what the growl preset would leave (cutoff 5000 Hz against 1200), so a
    // restore that missed any one of them would show; four blocks let the processor run with this
    // sound first.
    void SetUp() override
    {
        host.setParameter ("filterCutoff", 5000.0f);
        host.processor.setPresetIdentity ("My Sound", "user:/somewhere/My Sound.xml");
        host.processor.setMacroName (0, "MINE");
        host.processor.presetDirty = true;
        peak (host, 4);

        growl.xml = "formant_growl.xml";
        growl.displayName = "vowel furnace";
        growl.tags = { "reese", "growl" };
        growl.available = true;

        // The controller reads time only through this lambda, so it sees nothing but what runUntil
        // adds to now.
        audition->clock = [this] { return now; };
        audition->onStateChanged = [this] { ++stateCallbacks; };
    }

    float cutoff() { return host.processor.getValueTreeState().getRawParameterValue ("filterCutoff")->load(); }

    void expectUserSound()
    {
        EXPECT_NEAR (cutoff(), 5000.0f, 1.0f);
        EXPECT_EQ (host.processor.getPresetName(), "My Sound");
        EXPECT_EQ (host.processor.getPresetSource(), "user:/somewhere/My Sound.xml");
        EXPECT_EQ (host.processor.getMacroName (0), "MINE");
        EXPECT_TRUE (host.processor.presetDirty.load());
    }

    // Ticks as the 30 Hz timer would, while it runs, up to the given time.
    void runUntil (double ms)
    {
        // Steps by 1000/30 ms without passing ms. From 10000, runUntil (10890) makes 26 ticks and
        // stops near 10866.7; runUntil (10934) reaches 28 ticks, near 10933.3, so a 900 ms
        // deadline falls between the two calls. Time keeps moving while the timer is stopped, but
        // no callback runs.
        while (now + 1000.0 / 30.0 <= ms)
        {
            now += 1000.0 / 30.0;

            if (audition->isTimerRunning())
                audition->timerCallback();
        }
    }

    lantern::test::ScratchHome home;
    ProcessorHarness host;
    lantern::presets::Entry growl;
    std::unique_ptr<PresetPreviewController> audition = std::make_unique<PresetPreviewController> (host.processor);
    double now = 10000.0;
    int stateCallbacks = 0;
};

// The first tag that names a register wins, case ignored: with dark, PLUCKED, bass the pluck gives
// 60 although bass follows, and pad ahead of bass gives 48; no tags give 48.
TEST (PresetAuditionNote, FirstTagNamingARegisterDecides)
{
    struct Case { juce::StringArray tags; int note; };
    const Case cases[] = {
        { { "Sub Bass" }, 36 },
        { { "bell" }, 60 },
        { { "pad", "bass" }, 48 },
        { { "dark", "PLUCKED", "bass" }, 60 },
        { { "wide", "Textured" }, 48 },
        { { "reese" }, 36 },
        { {}, 48 },
        { { "dark", "wide" }, 48 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lantern::ui::views::auditionNoteForTags (c.tags), c.note) << c.tags.joinIntoString (",");
}

// Growl is tagged reese, hence note 36. The release falls between 890 and 934 ms after start and
// the restore between 1690 and 1734 ms; entering playing raises no onStateChanged, only the timed
// return to ready does.
TEST_F (PresetAuditionTest, PlaysTheCandidateThenReleasesAndRestoresOnTime)
{
    audition->setEntry (&growl);
    EXPECT_EQ (audition->getState(), State::ready);

    stateCallbacks = 0;
    audition->toggle();
    EXPECT_EQ (audition->getState(), State::playing);
    EXPECT_TRUE (audition->isTimerRunning());
    EXPECT_EQ (audition->getNote(), 36);
    EXPECT_NEAR (cutoff(), 1200.0f, 1.0f);

    EXPECT_GT (peak (host, 8), 0.01f) << "the audition note must sound";
    EXPECT_TRUE (host.processor.isNoteHeld (36));

    runUntil (10000.0 + 890.0);
    // One block lets the processor act on whatever the tick did before the held note is checked.
    peak (host, 1);
    EXPECT_TRUE (host.processor.isNoteHeld (36)) << "released before 900 ms";

    runUntil (10000.0 + 934.0);
    peak (host, 1);
    EXPECT_FALSE (host.processor.isNoteHeld (36)) << "not released at 900 ms";
    EXPECT_EQ (audition->getState(), State::playing);
    EXPECT_NEAR (cutoff(), 1200.0f, 1.0f);

    runUntil (10000.0 + 1690.0);
    EXPECT_EQ (audition->getState(), State::playing) << "restored before 1700 ms";
    EXPECT_EQ (stateCallbacks, 0);

    runUntil (10000.0 + 1734.0);
    EXPECT_EQ (audition->getState(), State::ready);
    EXPECT_FALSE (audition->isTimerRunning());
    EXPECT_FALSE (audition->hasSnapshot());
    EXPECT_EQ (stateCallbacks, 1);
    expectUserSound();
}

// Every way an audition can end early gives the user's sound back and silences the note.
TEST_F (PresetAuditionTest, EndingEarlyRestoresTheUserSound)
{
    // Same fields as growl but another document, so setEntry sees a different candidate.
    lantern::presets::Entry other = growl;
    other.xml = "init_reese.xml";

    const std::pair<const char*, std::function<void()>> endings[] = {
        { "preview button", [&] { audition->toggle(); } },
        { "another candidate", [&] { audition->setEntry (&other); } },
        { "no candidate", [&] { audition->setEntry (nullptr); } },
        { "destroyed", [&] { audition.reset(); } },
    };

    for (const auto& [name, end] : endings)
    {
        SCOPED_TRACE (name);
        // A new controller per ending, since the destroyed case leaves the pointer null; its clock
        // is set again because only the fixture's first controller got one.
        audition = std::make_unique<PresetPreviewController> (host.processor);
        audition->clock = [this] { return now; };
        audition->setEntry (&growl);
        audition->start();
        peak (host, 4);
        ASSERT_TRUE (host.processor.isNoteHeld (36));
        ASSERT_NEAR (cutoff(), 1200.0f, 1.0f);

        end();
        expectUserSound();
        peak (host, 2);
        EXPECT_FALSE (host.processor.isNoteHeld (36));

        if (audition != nullptr)
        {
            EXPECT_FALSE (audition->isTimerRunning());
            EXPECT_NE (audition->getState(), State::playing);
        }
    }
}

// The copy has equal fields at another address; the controller is expected to treat it as the same
// candidate, going to ready without restoring, and the later toggle must keep the snapshot from
// the first start.
TEST_F (PresetAuditionTest, CandidateSetAgainMidAuditionStillRestoresTheFirstSnapshot)
{
    audition->setEntry (&growl);
    audition->start();
    runUntil (10000.0 + 300.0);

    // A refilter hands the same preset again (a copy, as after a rescan).
    const auto copy = growl;
    audition->setEntry (&copy);
    EXPECT_EQ (audition->getState(), State::ready);
    EXPECT_NEAR (cutoff(), 1200.0f, 1.0f) << "the same candidate must not cut the audition short";

    // Starting again before the pending restore must not take the audition's sound as the user's.
    audition->toggle();
    EXPECT_EQ (audition->getState(), State::playing);
    // The second start is near 10300, so 1734 ms more passes its restore deadline.
    runUntil (10000.0 + 300.0 + 1734.0);
    EXPECT_EQ (audition->getState(), State::ready);
    expectUserSound();
}

// A document that cannot load gives error without touching the processor or starting the timer; an
// unavailable entry, or none, gives none, where toggle does nothing.
TEST_F (PresetAuditionTest, MissingOrUnavailablePresetLeavesTheProcessorAlone)
{
    lantern::presets::Entry ghost = growl;
    ghost.xml = "no_such_preset.xml";
    audition->setEntry (&ghost);
    EXPECT_EQ (audition->getState(), State::ready);

    audition->toggle();
    EXPECT_EQ (audition->getState(), State::error);
    EXPECT_FALSE (audition->hasSnapshot());
    EXPECT_FALSE (audition->isTimerRunning());
    expectUserSound();

    // A second click tries again.
    audition->toggle();
    EXPECT_EQ (audition->getState(), State::error);

    lantern::presets::Entry unavailable = growl;
    unavailable.available = false;
    audition->setEntry (&unavailable);
    EXPECT_EQ (audition->getState(), State::none);
    audition->toggle();
    EXPECT_EQ (audition->getState(), State::none);
    expectUserSound();

    audition->setEntry (nullptr);
    EXPECT_EQ (audition->getState(), State::none);
}
} // namespace

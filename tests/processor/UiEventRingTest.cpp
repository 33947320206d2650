#include "support/ProcessorHarness.h"

using lantern::test::ProcessorHarness;

namespace
{
// Events that change nothing a test looks at, to fill the ring with.
void queueFillers (LanternAudioProcessor& processor, int count)
{
    for (int i = 0; i < count; ++i)
        processor.queueModWheel ((float) (i % 2));
}
} // namespace

// The ring keeps one slot free to tell full from empty: 255 events wait, the 256th is dropped.
TEST (UiEventRing, HoldsTwoHundredFiftyFiveEventsAndDropsTheNext)
{
    struct Case { int fillers; bool noteArrives; };
    for (const auto c : { Case { 254, true }, Case { 255, false } })
    {
        ProcessorHarness host;
        queueFillers (host.processor, c.fillers);
        host.processor.queueNoteOn (60, 0.8f);
        host.process (64);
        EXPECT_EQ (host.processor.isNoteHeld (60), c.noteArrives) << c.fillers;

        // Drained, the ring takes events again.
        host.processor.queueNoteOn (62, 0.8f);
        host.process (64);
        EXPECT_TRUE (host.processor.isNoteHeld (62)) << c.fillers;
    }
}

TEST (UiEventRing, ReleasingHoldSilencesTheHeldNotesEvenWhenTheRingIsFull)
{
    ProcessorHarness host;
    auto& p = host.processor;
    p.setHold (true);
    p.queueNoteOn (60, 0.8f);
    p.queueNoteOff (60);
    host.process (64);
    ASSERT_TRUE (p.isNoteHeld (60)) << "hold keeps the released key";
    ASSERT_EQ (p.getEngine().getCurrentNote(), 60);

    queueFillers (p, 255);
    p.setHold (false);
    host.process (64);

    EXPECT_FALSE (p.holdActive.load());
    EXPECT_FALSE (p.isNoteHeld (60));
    EXPECT_EQ (p.currentNote.load(), -1);
    EXPECT_EQ (p.getEngine().getCurrentNote(), -1);
}

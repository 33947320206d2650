#include "VoiceTestRig.h"

using lantern::test::VoiceRig;

namespace
{
// Samples from the start of the buffer until the left channel stays below -80 dB (the DC blockers
// leave a far smaller residue until the chunk ends).
int soundingLength (const juce::AudioBuffer<float>& out)
{
    for (int i = out.getNumSamples(); --i >= 0;)
        if (std::abs (out.getSample (0, i)) > 1.0e-4f)
            return i + 1;
    return 0;
}
} // namespace

// A release that starts below the sustain level runs at level / release time. Giving the envelope
// its parameters again in the middle of the release would restart it from the sustain level, so
// the release must not depend on how often the voice looks at unchanged parameters.
TEST (EnvelopeRelease, ReleaseFromBelowSustainKeepsItsLength)
{
    struct Case { const char* name; int blockSize; bool legatoNoteInRelease; };
    const Case cases[] = { { "large chunks", 2048, false }, { "small chunks", 64, false }, { "legato note", 64, true } };

    for (const auto& c : cases)
    {
        VoiceRig rig (48000.0, c.blockSize);
        rig.parameters.set ("ampAttack", 1.0f);
        rig.parameters.set ("ampSustain", 1.0f);
        rig.parameters.set ("ampRelease", 0.2f);
        rig.voice.noteOn (57, 1.0f, false);
        rig.render (4800);   // a tenth of the attack
        rig.voice.releaseAll();

        if (c.legatoNoteInRelease)
        {
            rig.render (960);
            rig.voice.noteOn (60, 1.0f, true);
        }

        const auto tail = rig.render (24000);
        const auto expected = 0.2 * 48000.0 - (c.legatoNoteInRelease ? 960 : 0);
        EXPECT_NEAR (soundingLength (tail), expected, 0.01 * 48000.0) << c.name;
    }
}

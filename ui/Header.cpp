/*
 * Lays out and paints the editor's top bar and passes its children's clicks on to the owner's
 * callbacks. The constructor wires each child, attaches the tempo and master readouts to their
 * parameters and starts a listener on the sync and tempo parameters that calls refreshBpm.
 * refreshBpm switches the tempo readout between showing its own parameter and showing a fixed
 * tempo. Every child sits at a fixed x on one 44 px row centred vertically, and paint draws the
 * logo and wordmark to the left of the menu button.
 */
#include "ui/Header.h"

#include "processor/LanternAudioProcessor.h"
#include "ui/IconSet.h"
#include "ui/ValueText.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"

namespace lantern::ui
{
Header::MenuButton::MenuButton()
    : wicker::widgets::IconButton ("menu",
                                   [] (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour)
                                   {
                                       // An 18 px glyph, centred in whatever square the button offers.
                                       const auto inset = juce::jmax (0.0f, (area.getWidth() - 18.0f) * 0.5f);
                                       // In a 44 px square the inset is (44 - 18) / 2 = 13; in a
                                       // square narrower than 18 px it is clamped to 0.
                                       paintIcon (g, IconId::menu, area, colour, inset);
                                   })
{
    setSize (44, 44);
    setTitle ("Workflow & settings");
    setTooltip ("Workflow menu");
}

juce::String Header::formatTempo (double bpm)
{
    // Below 100 one decimal is kept, so 92.46 reads "92.5"; from 100 up the double is converted
    // with no fixed decimal count.
    return bpm < 100.0 ? juce::String (bpm, 1) : juce::String (bpm);
}

juce::String Header::formatMasterGain (double dB)
{
    // The output fader's floor reads as silence rather than a number.
    if (dB <= -59.5)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e dB"));

    // Anything above the floor, such as -59.4, still reads as a number.
    return formatSignedValue (dB, 1, false, false, false) + " dB";
}

Header::Header (LanternAudioProcessor& p)
    : processor (p), state (p.getValueTreeState())
{
    addAndMakeVisible (presetNavigator);
    // Each callback is checked at click time, so the owner may set or replace it after
    // construction, and an unset one makes the click do nothing.
    presetNavigator.onPrevious = [this] { if (onPrevious) onPrevious(); };
    presetNavigator.onNext = [this] { if (onNext) onNext(); };
    presetNavigator.onBrowse = [this] { if (onBrowse) onBrowse(); };

    addAndMakeVisible (compareButton);
    compareButton.setTooltip ("Compare snapshots");
    compareButton.onClick = [this] { if (onCompare) onCompare (compareButton); };

    addAndMakeVisible (soundButton);
    soundButton.setTooltip ("Sound and preset actions");
    soundButton.onClick = [this] { if (onSoundActions) onSoundActions (soundButton); };

    addAndMakeVisible (tempoChip);
    tempoChip.attach (state, "lfoSyncBpm");
    // This formatter stands only while sync is off; refreshBpm swaps it whenever the sync state is
    // read.
    tempoChip.setValueFormatter ([] (double v) { return formatTempo (v); });

    addAndMakeVisible (masterChip);
    masterChip.attach (state, "outputGain");
    masterChip.setTooltip ("Master output");
    masterChip.setValueFormatter ([] (double v) { return formatMasterGain (v); });

    addAndMakeVisible (levelMeter);
    addAndMakeVisible (menuButton);
    menuButton.onClick = [this] { if (onMenu) onMenu(); };

    // The listener fires on a change to either parameter; the direct call after it shows the
    // current state before any change arrives.
    tempoListener = wicker::widgets::AsyncParamListener::forComponent (state, { "lfo1Sync", "lfoSyncBpm" }, *this,
                                                                       [] (Header& h) { h.refreshBpm(); });
    refreshBpm();
}

Header::~Header()
{
    // No tempo refresh may run while the children go.
    tempoListener.reset();
}

void Header::setOutputLevelDb (float dB) { levelMeter.setLevelDb (dB); }
void Header::setPresetPosition (int index, int count) { presetNavigator.setPosition (index, count); }
void Header::setPresetName (const juce::String& name, bool modified)
{
    presetNavigator.setPresetName (name);
    presetNavigator.setModified (modified);
}
void Header::refreshTempo() { refreshBpm(); }

void Header::refreshBpm()
{
    bool synced = false;

    // A missing parameter, or one that is not a choice, leaves synced false, so the chip stays an
    // editable BPM readout; index 0 counts as unsynced.
    if (auto* sync = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter ("lfo1Sync")))
        synced = sync->getIndex() != 0;

    tempoChip.setLabel (synced ? "SYNC" : "BPM");
    tempoChip.setEnabled (! synced);

    if (synced)
    {
        // The fallback shows only when there is neither a raw value nor a host tempo above 0.
        double bpm = 120.0;

        if (const auto* raw = state.getRawParameterValue ("lfoSyncBpm"))
            bpm = raw->load();

        // The processor publishes the host's tempo from its last block; the play head itself is the
        // host's to change or free outside a process call.
        if (const auto hostBpm = processor.hostTempo.load (std::memory_order_relaxed); hostBpm > 0.0)
            bpm = hostBpm;

        // The formatter ignores the chip's own value and always shows the tempo captured here.
        tempoChip.setValueFormatter ([bpm] (double) { return formatTempo (bpm); });
        tempoChip.setTooltip ("Host tempo");
    }
    else
    {
        tempoChip.setValueFormatter ([] (double v) { return formatTempo (v); });
        tempoChip.setTooltip ("Modulation tempo");
    }

    // Repainted so the new formatter's text is drawn even when the parameter value is unchanged.
    tempoChip.repaint();
}

void Header::paint (juce::Graphics& g)
{
    const auto y0 = rowTop();

    {
        // The saved state confines the rounded clip to the logo, so the wordmark below is drawn
        // unclipped.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path tile;
        tile.addRoundedRectangle (juce::Rectangle<float> (0.0f, (float) y0, 44.0f, 44.0f), 12.0f);
        g.reduceClipRegion (tile);
        paintIcon (g, IconId::logo, { 4.0f, (float) y0 + 4.0f, 36.0f, 36.0f }, palette::accentBrand, 0.0f);
    }

    auto wordmark = makeFont (textStyleSpec (TextStyle::sectionTitle), typeface (2));
    wordmark.setExtraKerningFactor (0.025f);
    g.setFont (wordmark);
    g.setColour (palette::accentBrand);
    g.drawText ("LANTERN", juce::Rectangle<int> (52, y0, 100, 44), juce::Justification::centredLeft, true);
}

void Header::resized()
{
    const auto y0 = rowTop();
    // The children run left to right with 12 px gaps, from the menu button at 160 to the meter
    // ending at 1284; the wordmark's 52 to 152 box stays clear of them.
    menuButton.setBounds (160, y0, 44, 44);
    presetNavigator.setBounds (216, y0, 528, 44);
    compareButton.setBounds (756, y0, 96, 44);
    soundButton.setBounds (864, y0, 96, 44);
    tempoChip.setBounds (972, y0, 96, 44);
    masterChip.setBounds (1080, y0, 180, 44);
    levelMeter.setBounds (1268, y0, 16, 44);
}
} // namespace lantern::ui

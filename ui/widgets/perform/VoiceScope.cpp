/*
 * Draws the voice as a waveform trace over a spectrum. Each 30 Hz tick reads the processor's scope
 * buffer. While a note is held and the signal rises above a small threshold, the tick shows the
 * whole buffer live with smoothed auto-gain. Once it has been silent for silentTicksBeforePreview
 * ticks while showing, or after a selector click with no note held, it instead builds two cycles
 * from the oscillator parameters and draws one still cycle aligned to a rising crossing. Every
 * tick also windows the samples, takes a magnitude FFT and smooths it into spectrum. The selector
 * (OSC 1, OSC 2, MIX) affects previews only.
 */
#include "ui/widgets/perform/VoiceScope.h"

#include "dsp/PdOscillator.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/StyledText.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Palette.h"
#include "wicker/theme/Theme.h"

#include <cmath>

namespace lantern::ui::widgets
{
namespace
{
constexpr float selectorWidth = 148.0f;
constexpr float selectorHeight = 44.0f;
// Each of the three selector segments is a third of the 148 px width, about 49.3 px.
constexpr float segmentWidth = selectorWidth / 3.0f;
// A peak at or below this counts as silence when deciding between live and preview.
constexpr float liveThreshold = 0.0001f;
const char* const sourceLabels[] = { "OSC 1", "OSC 2", "MIX" };

// Reads the parameter's atomic raw value, or returns the fallback when the id is not in the state.
float scopeRawValue (juce::AudioProcessorValueTreeState& state, const char* id, float fallback)
{
    if (auto* raw = state.getRawParameterValue (id))
        return raw->load();

    return fallback;
}

int waveIndex (juce::AudioProcessorValueTreeState& state, const char* id)
{
    // Clamped to 0..9 because the index selects both the waveform and its entry in the gain table;
    // returns 0 when the id is missing or is not a choice parameter.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (id)))
        return juce::jlimit (0, 9, choice->getIndex());

    return 0;
}

// The preview treats -60 dB as silence, so a level pulled right down reads as a flat line rather
// than a trace the auto-scaling would blow back up.
float levelGain (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* raw = state.getRawParameterValue (id);

    if (raw == nullptr)
        return 1.0f;

    const auto db = raw->load();
    // Converts dB to linear gain: -6 dB gives 10^(-0.3) ≈ 0.50, and -60 dB or lower gives exactly
    // 0.
    return db > -60.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

} // namespace

VoiceScope::VoiceScope (LanternAudioProcessor& p)
    : processor (p)
{
    // Hann window over the whole buffer (symmetric form, N - 1 in the denominator).
    for (int i = 0; i < bufferSize; ++i)
        window[(size_t) i] = (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (bufferSize - 1))) * 0.5f;

    setOpaque (false);
    setSize (580, 204);
    startTimerHz (30);
}

VoiceScope::~VoiceScope()
{
    stopTimer();
}

juce::Rectangle<float> VoiceScope::innerArea() const
{
    const auto b = getLocalBounds().toFloat();
    // An 8 px inset on every side, clamped so a tiny component gives an empty area rather than a
    // negative one.
    return { b.getX() + 8.0f, b.getY() + 8.0f, juce::jmax (0.0f, b.getWidth() - 16.0f), juce::jmax (0.0f, b.getHeight() - 16.0f) };
}

juce::Rectangle<float> VoiceScope::selectorBounds() const
{
    const auto inner = innerArea();
    // Top-right corner of the inner area, 4 px in from both edges.
    return { inner.getRight() - 4.0f - selectorWidth, inner.getY() + 4.0f, selectorWidth, selectorHeight };
}

juce::Rectangle<float> VoiceScope::liveBadgeBounds() const
{
    const auto selector = selectorBounds();
    // The LIVE badge is 38×44 and sits 8 px left of the selector, at the same top.
    return { selector.getX() - 8.0f - 38.0f, selector.getY(), 38.0f, 44.0f };
}

void VoiceScope::updateShowing()
{
    // Cached so readLiveBuffer can skip building previews while the scope cannot be seen.
    showing = isShowing();
}

void VoiceScope::visibilityChanged()
{
    updateShowing();
}

void VoiceScope::parentHierarchyChanged()
{
    updateShowing();
}

void VoiceScope::mouseDown (const juce::MouseEvent& e)
{
    const auto selector = selectorBounds();
    const auto position = e.position;

    if (! selector.contains (position))
        return;

    // A click 60 px into the selector gives 60 / 49.3 = 1, which is OSC 2; the clamp keeps a click
    // on the right border at 2.
    previewSource = juce::jlimit (0, 2, (int) ((position.x - selector.getX()) / segmentWidth));

    // With a note sounding, the click only records the source; the live trace stays on screen and
    // the next preview uses the new source.
    if (processor.currentNote.load() < 0)
    {
        buildPreview();
        previewMode = true;
    }

    repaint();
}

void VoiceScope::readLiveBuffer()
{
    const auto note = processor.currentNote.load();
    // readScope's count is clamped to the buffer, so n may be smaller than bufferSize.
    const auto n = juce::jlimit (0, bufferSize, processor.readScope (samples.data(), bufferSize));

    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
        peak = juce::jmax (peak, std::abs (samples[(size_t) i]));

    // Live display needs a held note, some samples and an audible peak; the tail past n is zeroed
    // so samples from earlier reads are not drawn.
    if (note >= 0 && n > 0 && peak > liveThreshold)
    {
        silentTicks = 0;
        previewMode = false;

        if (n < bufferSize)
            std::fill (samples.begin() + n, samples.end(), 0.0f);

        return;
    }

    // Once past the threshold, the preview is rebuilt on every silent tick, so parameter edits
    // show within one tick.
    ++silentTicks;

    if (showing && silentTicks >= silentTicksBeforePreview)
    {
        buildPreview();
        previewMode = true;
    }
}

void VoiceScope::buildPreview()
{
    auto& state = processor.getValueTreeState();

    const auto w1 = waveIndex (state, "osc1Wave");
    const auto w2 = waveIndex (state, "osc2Wave");
    const auto d1 = juce::jlimit (0.0f, 1.0f, scopeRawValue (state, "osc1DcwDepth", 0.0f));
    const auto d2 = juce::jlimit (0.0f, 1.0f, scopeRawValue (state, "osc2DcwDepth", 0.0f));
    const auto g1 = levelGain (state, "osc1Level");
    const auto g2 = levelGain (state, "osc2Level");
    const auto offset = scopeRawValue (state, "osc2PhaseOffset", 0.0f) / 360.0f;
    const auto* gains = lantern::dsp::waveformGains();

    auto fraction = [] (float x) { return x - std::floor (x); };

    // Two cycles, so that the trigger can start the drawn cycle anywhere in the first one.
    for (int i = 0; i < bufferSize; ++i)
    {
        // Phase runs from 0 to 2 across the buffer: index bufferSize/2 is phase 1.0, which gives
        // two whole cycles.
        const auto phase = (float) i / (float) (bufferSize / 2);
        const auto a = lantern::dsp::pdWaveform (w1, fraction (phase), d1, 16.0f) * gains[w1] * g1;
        // The offset is in degrees, converted to cycles: 90° shifts oscillator 2 by 0.25.
        const auto b = lantern::dsp::pdWaveform (w2, fraction (phase + offset), d2, 16.0f) * gains[w2] * g2;

        // MIX averages the two oscillators, so two full-level oscillators stay in the same range
        // as one.
        samples[(size_t) i] = previewSource == osc1 ? a : previewSource == osc2 ? b : (a + b) * 0.5f;
    }

    traceOffset = 0;
}

void VoiceScope::timerCallback()
{
    // A page that is hidden or shown tells only itself, not the scope inside it: ask every tick.
    updateShowing();
    readLiveBuffer();

    float peak = 0.0f;

    for (auto s : samples)
        peak = juce::jmax (peak, std::abs (s));

    // Live traces always start at sample 0; only previews search for a trigger.
    traceOffset = 0;

    // Start the still cycle at a rising zero crossing that follows a clear negative swing, so the
    // preview does not jump about between waveforms that begin at different points.
    if (previewMode && peak * 0.3f >= 0.001f)
    {
        bool armed = false;

        // Only the first half is searched, so the bufferSize/2 samples drawn from traceOffset stay
        // inside the buffer. If no crossing is found, the offset stays 0.
        for (int i = 1; i < bufferSize / 2; ++i)
        {
            const auto s = samples[(size_t) i];

            if (! armed)
            {
                armed = s <= -0.3f * peak;
            }
            else if (s >= 0.0f)
            {
                traceOffset = i;
                break;
            }
        }
    }

    if (previewMode)
    {
        // Previews are drawn at their raw scale, with no auto-gain.
        smoothedPeak = peak;
        displayGain = 1.0f;
    }
    else
    {
        // Fast attack, slow release, so a decaying note grows on screen gradually.
        smoothedPeak += (peak - smoothedPeak) * (peak > smoothedPeak ? 0.35f : 0.05f);
        // Aims to scale the smoothed peak to 0.85, within a gain of 1 to 4. A peak of 0.425 gives
        // a gain of 2; a peak of 0.1 would need 8.5 and is capped at 4.
        const auto target = smoothedPeak < 0.001f ? 1.0f : juce::jlimit (1.0f, 4.0f, 0.85f / smoothedPeak);
        // Moves 20% of the way toward the target each tick, so the gain changes glide.
        displayGain += (target - displayGain) * 0.2f;
    }

    // Clearing first leaves any entries past bufferSize at zero before the windowed samples are
    // written.
    std::fill (fftData.begin(), fftData.end(), 0.0f);

    for (int i = 0; i < bufferSize; ++i)
        fftData[(size_t) i] = samples[(size_t) i] * window[(size_t) i];

    fft.performFrequencyOnlyForwardTransform (fftData.data());

    for (size_t k = 0; k < spectrum.size(); ++k)
        spectrum[k] = 0.4f * fftData[k] + 0.6f * spectrum[k];

    repaint();
}

void VoiceScope::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    wicker::theme::paintSurfaceRole (g, bounds, wicker::theme::SurfaceRole::surfaceDisplayWell);

    const auto inner = innerArea();

    if (inner.isEmpty())
        return;

    // Spectrum: log-spaced bins from about 20 to 512 (bin units), 80 dB below full scale.
    const auto count = juce::jmin (96, (int) (inner.getWidth() * 0.25f));

    if (count > 0)
    {
        const auto pitch = inner.getWidth() / (float) count;
        const auto lowLog = std::log10 (20.0f);
        const auto highLog = std::log10 (512.0f);
        g.setColour (previewMode ? palette::textTertiary.withAlpha (0.16f) : palette::accentDisplay.withAlpha (0.24f));

        for (int i = 0; i < count; ++i)
        {
            // Bars step log-linearly from bin 20 toward bin 512; bar 0 lands on bin 20, and the
            // clamp keeps every index within 1..511.
            const auto bin = juce::jlimit (1, 511, (int) std::pow (10.0f, lowLog + (float) i / (float) count * (highLog - lowLog)));
            // The magnitude is divided by bufferSize and floored at 1e-6 to avoid log of zero; the
            // next line maps -80..0 dB onto 0..1 of the height.
            const auto db = 20.0f * std::log10 (juce::jmax (0.000001f, spectrum[(size_t) bin]) / (float) bufferSize);
            const auto level = juce::jlimit (0.0f, 1.0f, (db + 80.0f) / 80.0f);
            const auto height = level * inner.getHeight();
            g.fillRect (inner.getX() + (float) i * pitch, inner.getBottom() - height, pitch * 0.85f, height);
        }
    }

    // Trace: one still cycle in preview, the whole buffer live.
    {
        // A preview shows one cycle (bufferSize/2 samples) starting at traceOffset; live mode
        // shows the whole buffer from 0.
        const auto n = previewMode ? bufferSize / 2 : bufferSize;
        const auto start = previewMode ? traceOffset : 0;
        const auto centre = inner.getCentreY();
        const auto halfBand = 0.45f * inner.getHeight();
        juce::Path trace;

        for (int i = 0; i < n; ++i)
        {
            const auto index = juce::jlimit (0, bufferSize - 1, start + i);
            const auto x = inner.getX() + (float) i / (float) (n - 1) * inner.getWidth();
            // Gain is applied and then clipped to ±1, so the trace never leaves 45% of the height
            // above or below the centre.
            const auto y = centre - halfBand * juce::jlimit (-1.0f, 1.0f, displayGain * samples[(size_t) index]);

            if (i == 0)
                trace.startNewSubPath (x, y);
            else
                trace.lineTo (x, y);
        }

        g.setColour (previewMode ? palette::textSecondary.withAlpha (0.72f) : palette::accentDisplay);
        g.strokePath (trace, juce::PathStrokeType (1.5f));
    }

    const auto selector = selectorBounds();

    if (! previewMode)
    {
        const auto badge = liveBadgeBounds();
        g.setColour (palette::accentLive.withAlpha (0.18f));
        g.fillRoundedRectangle (badge, 2.0f);
        g.setColour (palette::accentLive.withAlpha (0.55f));
        // The half-pixel inset and 1 px smaller size keep the 1 px outline crisp inside the 38×44
        // badge.
        g.drawRoundedRectangle ({ badge.getX() + 0.5f, badge.getY() + 0.5f, 37.0f, 43.0f }, 2.0f, 1.0f);
        drawStyledText (g, TextStyle::label, "LIVE", badge, palette::textPrimary.withAlpha (0.8f), juce::Justification::centred);
    }

    // Live, the selector only picks the next preview's source, so it steps back visually.
    const auto a = previewMode ? 1.0f : 0.45f;
    g.setColour (palette::bgSurface2.withAlpha (a * 0.72f));
    g.fillRoundedRectangle (selector, 3.0f);
    g.setColour (palette::borderHair.withAlpha (a));
    g.drawRoundedRectangle ({ selector.getX() + 0.5f, selector.getY() + 0.5f, 147.0f, 43.0f }, 3.0f, 1.0f);

    const auto segment = [&selector] (int i)
    { return juce::Rectangle<float> (selector.getX() + (float) i * segmentWidth, selector.getY(), segmentWidth, selector.getHeight()); };

    g.setColour (palette::accentSelection.withAlpha (a * 0.24f));
    g.fillRoundedRectangle (segment (previewSource).reduced (1.0f), 2.0f);

    g.setColour (palette::borderHair.withAlpha (a * 0.65f));

    for (int i = 1; i < 3; ++i)
    {
        // Dividers are snapped to whole pixels because segmentWidth is fractional.
        const auto x = (float) juce::roundToInt (selector.getX() + (float) i * segmentWidth);
        g.drawLine (x, selector.getY() + 3.0f, x, selector.getBottom() - 3.0f, 1.0f);
    }

    g.setFont (smallTextFont());

    for (int i = 0; i < 3; ++i)
    {
        g.setColour ((i == previewSource ? palette::textPrimary : palette::textSecondary).withAlpha (a));
        g.drawText (sourceLabels[i], segment (i), juce::Justification::centred, true);
    }
}
} // namespace lantern::ui::widgets

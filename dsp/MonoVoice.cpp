#include "dsp/MonoVoice.h"

#include "dsp/VoiceOutput.h"

#include <algorithm>
#include <cmath>

namespace lantern::dsp
{
using namespace controls;
using namespace params;

namespace
{
constexpr float halfPi = 1.57079632679489661923f;
constexpr float silenceThreshold = 1.0e-5f;

// Smoothstep of the progress 1 - remaining/length, in floating point throughout.
float smoothstepProgress (int remaining, int length) noexcept
{
    const auto w = 1.0f - (float) remaining / (float) length;
    return w * w * (3.0f - 2.0f * w);
}


} // namespace


//==============================================================================
MonoVoice::MonoVoice (VoiceParameterSource* source) : parameterSource (source) {}

int MonoVoice::getLatencySamples() const noexcept
{
    return (int) downsampler.getLatencyInSamples();
}

bool MonoVoice::isSilent() const noexcept
{
    return ! control.isActive() && modFx[0].getTailLevel() <= silenceThreshold && modFx[1].getTailLevel() <= silenceThreshold;
}

//==============================================================================
void MonoVoice::prepare (double newSampleRate, int maxBlockSize)
{
    const auto rate2x = 2.0 * newSampleRate;

    const auto fadeLength2x = std::max (1, (int) std::floor (0.005 * rate2x + 0.5));
    sources.prepare (rate2x, fadeLength2x);

    for (auto& effect : modFx)
        effect.prepare (newSampleRate);
    modFx[0].setLfoPhaseOffset (0.0f);
    modFx[1].setLfoPhaseOffset (halfPi);

    for (auto& eq : postEq)
        eq.prepare (newSampleRate);

    for (auto& blocker : dcBlockers)
        blocker.prepare (newSampleRate, 10.0f);
    monoLowFilter.prepare (newSampleRate, 120.0f);

    chunkLength = std::max (64, maxBlockSize);
    downsampler.prepare (chunkLength);
    vcaGain.assign ((size_t) chunkLength, 0.0f);
    postNoiseLeft.assign ((size_t) chunkLength, 0.0f);
    postNoiseRight.assign ((size_t) chunkLength, 0.0f);
    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != chunkLength)
        workBuffer.setSize (2, chunkLength);

    fadeInLength = std::max (1, (int) std::floor (0.003 * newSampleRate + 0.5));
    fadeInRemaining = 0;

    parameters.bind (parameterSource);
    control.prepare (newSampleRate, parameters, parameterSource, controllerValues());
    core.prepare (rate2x, 2 * chunkLength, fadeLength2x);
}

void MonoVoice::reset() noexcept
{
    sources.reset();
    core.reset();
    for (auto& effect : modFx)
        effect.reset();
    for (auto& eq : postEq)
        eq.reset();
    for (auto& blocker : dcBlockers)
        blocker.reset();
    monoLowFilter.reset();

    control.reset();
    downsampler.reset();

    fadeInRemaining = 0;

    currentNote = -1;

    liveModulation.clear();
}

ControllerValues MonoVoice::controllerValues() const noexcept
{
    return { modWheel.load (std::memory_order_relaxed), aftertouch.load (std::memory_order_relaxed), pitchBendSemitones, bpm, macroValues };
}

//==============================================================================

void MonoVoice::updateDiscreteSettings (bool fresh) noexcept
{
    sources.takeSettings (parameters, fresh);
    core.requestSettings (parameters.readInt (driveMode), parameters.readInt (filterModel), parameters.readInt (drivePosition), fresh);
}

void MonoVoice::handOverDcwEnvelopes() noexcept
{
    const auto changed = control.takeDcwEnvelopeChanges();
    for (size_t pair = 0; pair < 2; ++pair)
        if ((changed >> pair & 1u) != 0)
            sources.setDcwEnvelope ((int) pair, control.dcwEnvelopeParameters ((int) pair));
}

//==============================================================================
void MonoVoice::noteOn (int note, float noteVelocity, bool legato) noexcept
{
    const auto wasIdle = control.noteOn (note, noteVelocity, legato, controllerValues());
    currentNote = note;

    if (! legato)
    {
        const auto phaseModeValue = parameters.readInt (phaseMode);
        if (phaseModeValue == (int) PhaseMode::per || (phaseModeValue == (int) PhaseMode::first && wasIdle))
        {
            sources.restartPhases ((parameters.read (osc2PhaseOffset) + control.osc2PhaseOffsetModulation()) / 360.0f);
            control.restartLfo();
        }
    }

    updateDiscreteSettings (true);
    handOverDcwEnvelopes();

    if (wasIdle)
        fadeInRemaining = fadeInLength;

    if (! legato)
        sources.noteOn();
}

void MonoVoice::releaseAll() noexcept
{
    control.noteOff();
    sources.noteOff();
    currentNote = -1;
}

//==============================================================================
void MonoVoice::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (numSamples <= 0 || chunkLength < 1 || isSilent() || buffer.getNumChannels() < 1 || startSample < 0)
        return;

    numSamples = std::min (numSamples, buffer.getNumSamples() - startSample);

    while (numSamples > 0)
    {
        const auto length = std::min (numSamples, chunkLength);
        renderChunk (buffer, startSample, length);
        startSample += length;
        numSamples -= length;
    }
}

void MonoVoice::recoverFromRunaway (float* upLeft, float* upRight, int numSamples2x) noexcept
{
    // The chunk is lost to silence and every state the loop ran through starts afresh.
    ++runawayCount;
    std::fill_n (upLeft, numSamples2x, 0.0f);
    std::fill_n (upRight, numSamples2x, 0.0f);
    core.clearSignalState();
    sources.clearSignalState();
}

void MonoVoice::applyEffectSettings (const VoiceEffectSettings& settings) noexcept
{
    for (auto& effect : modFx)
    {
        effect.setEnabled (settings.modFxOn);
        effect.setMode (settings.modFxMode);
        effect.setRate (settings.rate);
        effect.setDepth (settings.depth);
        effect.setFeedback (settings.feedback);
        effect.setMix (settings.mix);
    }

    for (auto& eq : postEq)
    {
        eq.setEnabled (settings.eqOn);
        eq.setTilt (settings.tilt);
        eq.setNotchFrequency (settings.notchHz);
        eq.setNotchDepth (settings.notchDepth);
    }
}

void MonoVoice::renderChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (isSilent())
        return;
    const auto sounding = control.isActive();

    prepareChunk();

    workBuffer.clear (0, numSamples);
    juce::dsp::AudioBlock<float> workBlock (workBuffer);
    auto chunkBlock = workBlock.getSubBlock (0, (size_t) numSamples);

    if (sounding)
    {
        renderVoice (chunkBlock, numSamples);
        applyEffectSettings (control.finishChunk());
    }
    else
    {
        std::fill_n (vcaGain.begin(), numSamples, 0.0f);
        std::fill_n (postNoiseLeft.begin(), numSamples, 0.0f);
        std::fill_n (postNoiseRight.begin(), numSamples, 0.0f);
        control.restart();
    }

    renderOutputStage (buffer, startSample, numSamples, sounding);
}

void MonoVoice::prepareChunk() noexcept
{
    updateDiscreteSettings (false);
    control.beginChunk (controllerValues(), currentNote);
    handOverDcwEnvelopes();
}

// Oscillators, sub, noise, drive, filter, feedback and multiband drive at twice the rate, in
// control segments that run on across chunks.
void MonoVoice::renderVoice (juce::dsp::AudioBlock<float>& chunkBlock, int numSamples) noexcept
{
    // The voice writes every sample at twice the rate itself, into the downsampler's buffer.
    auto* upLeft = downsampler.getOversampledChannel (0);
    auto* upRight = downsampler.getOversampledChannel (1);

    for (int k = 0; k < numSamples;)
    {
        if (control.needsSegment())
            beginSegment (numSamples - k);

        const auto count = std::min (controlInterval - segment.position, numSamples - k);
        renderSegment (upLeft, upRight, k, count);
        k += count;
    }
    core.finishChunk();

    const auto ranAway = core.takeRunaway();
    if (ranAway || ! (std::abs (upLeft[2 * numSamples - 1]) + std::abs (upRight[2 * numSamples - 1]) <= VoiceCore::runawayLimit))
        recoverFromRunaway (upLeft, upRight, 2 * numSamples);

    downsampler.process (chunkBlock.getChannelPointer (0), chunkBlock.getChannelPointer (1), numSamples);

    // The editor reads these at its frame rate; once per chunk is plenty.
    control.publish (liveModulation);
}

// The control unit's next segment, and what the audio units take from it beyond its ramps.
void MonoVoice::beginSegment (int samplesLeftInChunk) noexcept
{
    control.beginSegment (samplesLeftInChunk, core.getDriveMode());
    if (! segment.repeatsLast)
        flatControlsApplied = false;
    core.beginSegment (segment);
    for (int update = 0; update < control.multibandUpdates(); ++update)
        core.applyMultiband (control.multibandUpdate (update));
}

void MonoVoice::renderOutputStage (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, bool sounding) noexcept
{
    auto* left = workBuffer.getWritePointer (0);
    auto* right = workBuffer.getWritePointer (1);
    const auto* gain = vcaGain.data();
    const auto* noiseLeft = postNoiseLeft.data();
    const auto* noiseRight = postNoiseRight.data();

    // The VCA, with a woken voice's fade-in.
    const auto vca = [&] (int k) noexcept
    {
        auto v = gain[k];
        if (fadeInRemaining > 0)
        {
            v *= smoothstepProgress (fadeInRemaining, fadeInLength);
            --fadeInRemaining;
        }
        left[k] = (noiseLeft[k] + left[k]) * v;
        right[k] = (noiseRight[k] + right[k]) * v;
    };

    if (sounding)
    {
        // The voice effects over the chunk: their settings hold for it.
        for (int k = 0; k < numSamples; ++k)
            vca (k);
        ModFx::processPair (modFx[0], modFx[1], left, right, numSamples);
        PostEq::processPair (postEq[0], postEq[1], left, right, numSamples);
    }
    else
    {
        // A silent voice's tail: the effects take their settings from the smoothers sample by sample.
        for (int k = 0; k < numSamples; ++k)
        {
            vca (k);
            applyEffectSettings (control.nextTailEffectSettings());
            // As a pair, so that two phasers share one register's lanes.
            ModFx::processPair (modFx[0], modFx[1], left + k, right + k, 1);
            left[k] = postEq[0].process (left[k]);
            right[k] = postEq[1].process (right[k]);
        }
    }

    renderMonoLowAndOutput (buffer, startSample, numSamples);

    control.skipChunkSmoothers (numSamples);
}

// DC blockers, the side signal's low cut, and the sum into the host's buffer.
void MonoVoice::renderMonoLowAndOutput (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    auto& share = control.monoLowShare();
    auto& hz = control.monoLowHz();
    const auto* left = workBuffer.getReadPointer (0);
    const auto* right = workBuffer.getReadPointer (1);
    auto* outLeft = buffer.getWritePointer (0, startSample);
    auto* outRight = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, startSample) : nullptr;
    // Arrived smoothers give their target on every call.
    const auto monoLowMoves = share.isSmoothing() || hz.isSmoothing();
    const auto monoLowShareNow = share.getTargetValue(), monoLowHzNow = hz.getTargetValue();

    if (! monoLowMoves)
    {
        monoLowFilter.setCutoff (monoLowHzNow);
        addSides (dcBlockers, monoLowFilter, monoLowShareNow, left, right, outLeft, outRight, numSamples);
        return;
    }

    // While the low cut's settings move, sample by sample.
    for (int k = 0; k < numSamples; ++k)
    {
        const auto monoLowShare = share.getNextValue();
        monoLowFilter.setCutoff (hz.getNextValue());
        addSides (dcBlockers, monoLowFilter, monoLowShare, left + k, right + k, outLeft + k,
                  outRight != nullptr ? outRight + k : nullptr, 1);
    }
}

//==============================================================================
// A segment (or the part of it this chunk holds) as stages over its samples: the sources at twice
// the rate, their mix, then the recursive core of drive, filter, feedback and multiband drive.
void MonoVoice::renderSegment (float* upLeft, float* upRight, int chunkOffset, int count) noexcept
{
    // Flat settings already handed over need not be handed over again; a drive-position fade hands
    // them to its crossfade pair on every sample.
    const auto applyControls = ! flatControlsApplied || core.isPositionFading();

    sources.render (segment, count, applyControls);
    const auto& signals = sources.signals();
    const auto first = (size_t) segment.position;
    const auto* output = segment.controls[cOutput].data() + first;
    const auto* postNoise = segment.controls[cPostNoise].data() + first;
    const auto* amp = segment.amp.data() + first;
    auto* gain = vcaGain.data() + chunkOffset;
    auto* noiseLeft = postNoiseLeft.data() + chunkOffset;
    auto* noiseRight = postNoiseRight.data() + chunkOffset;
    if (count == controlInterval)
    {
        // A whole segment, the usual case, a register each. The noise is gathered value by value:
        // it was stored that way, and a vector load would wait for the stores to retire.
        const auto noiseOf = [] (const std::array<float, controlInterval>& n) { return Float4 (n[0], n[1], n[2], n[3]); };
        (Float4::load (output) * Float4::load (amp)).store (gain);
        (noiseOf (signals.postNoise[0]) * Float4::load (postNoise)).store (noiseLeft);
        (noiseOf (signals.postNoise[1]) * Float4::load (postNoise)).store (noiseRight);
        static_assert (controlInterval == 4, "one register per control");
    }
    else
    {
        for (size_t n = 0; n < (size_t) count; ++n)
        {
            gain[n] = output[n] * amp[n];
            noiseLeft[n] = signals.postNoise[0][n] * postNoise[n];
            noiseRight[n] = signals.postNoise[1][n] * postNoise[n];
        }
    }
    core.render (segment, signals, upLeft, upRight, chunkOffset, count, applyControls);

    control.moveOn (count);
    flatControlsApplied = segment.flat;
}

} // namespace lantern::dsp

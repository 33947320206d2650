/*
 * Gives the processor four macros, indexed 0 to 3. Each macro's name and destination sit behind
 * macroLock. Its value is kept in an atomic and also published to the host through the
 * "macroNValue" parameter. Its eight targets are read from "macroNTargetKDest" and
 * "macroNTargetKDepth" parameters. Value changes are sent to the host as gestures, and changes are
 * announced through macroBroadcaster.
 */
#include "processor/LanternAudioProcessor.h"

#include "processor/BoundedXml.h"

namespace
{
// Every public method checks this first and answers an out-of-range macro with an empty string,
// zero, false or nothing.
bool isMacro (int macro) noexcept { return macro >= 0 && macro < 4; }

juce::String macroParameterId (int macro, const char* suffix)
{
    // Parameter IDs are one-based: macro 0 with suffix "Value" gives "macro1Value".
    return "macro" + juce::String (macro + 1) + suffix;
}
} // namespace

juce::String LanternAudioProcessor::getMacroName (int macro) const
{
    if (! isMacro (macro))
        return {};

    const juce::ScopedLock lock (macroLock);
    return macros[(size_t) macro].name;
}

juce::String LanternAudioProcessor::getMacroDestination (int macro) const
{
    if (! isMacro (macro))
        return {};

    const juce::ScopedLock lock (macroLock);
    return macros[(size_t) macro].dest;
}

void LanternAudioProcessor::setMacroName (int macro, const juce::String& name)
{
    if (! isMacro (macro))
        return;

    {
        const juce::ScopedLock lock (macroLock);
        // The name is cut to maxNameLength characters, so no name grows a saved state without
        // bound.
        macros[(size_t) macro].name = name.substring (0, lantern::maxNameLength);
    }

    presetDirty.store (true, std::memory_order_relaxed);
    macroBroadcaster.sendChangeMessage();
}

float LanternAudioProcessor::getMacroValue (int macro) const noexcept
{
    return isMacro (macro) ? macroValues[(size_t) macro].load (std::memory_order_relaxed) : 0.0f;
}

void LanternAudioProcessor::setMacroValue (int macro, float value, int mode)
{
    if (! isMacro (macro))
        return;

    // NaN or infinity becomes 0, and anything else is clamped to 0..1: 1.3 becomes 1.0, and -0.2
    // becomes 0.
    const auto v = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
    // The atomic is stored before the parameter lookup, so getMacroValue returns the new value
    // even when no parameter exists.
    macroValues[(size_t) macro].store (v, std::memory_order_relaxed);

    auto* parameter = valueTreeState.getParameter (macroParameterId (macro, "Value"));

    if (parameter == nullptr)
        return;

    // Mode 0 opens a host gesture, mode 2 closes one, and any other mode is a plain move.
    if (mode == 0)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (v);
    }
    else if (mode == 2)
    {
        parameter->setValueNotifyingHost (v);
        parameter->endChangeGesture();
    }
    else
    {
        parameter->setValueNotifyingHost (v);
    }
}

std::array<MacroTargetInfo, 8> LanternAudioProcessor::getMacroTargets (int macro) const
{
    std::array<MacroTargetInfo, 8> targets {};

    if (! isMacro (macro))
        return targets;

    for (int k = 0; k < 8; ++k)
    {
        auto& target = targets[(size_t) k];
        target.targetNumber = k + 1;

        const auto stem = "macro" + juce::String (macro + 1) + "Target" + juce::String (k + 1);

        if (auto* dest = dynamic_cast<juce::AudioParameterChoice*> (valueTreeState.getParameter (stem + "Dest")))
        {
            target.destinationIndex = dest->getIndex();
            // Choice index 0 means no destination. A label is taken only when the index lies
            // inside the choice list.
            target.assigned = target.destinationIndex > 0;

            if (target.destinationIndex > 0 && target.destinationIndex < dest->choices.size())
                target.label = dest->choices[target.destinationIndex];
        }

        if (target.label.isEmpty())
            target.label = "UNASSIGNED";

        if (auto* depth = valueTreeState.getRawParameterValue (stem + "Depth"))
            target.depth = depth->load();
    }

    return targets;
}

bool LanternAudioProcessor::macroHasTargets (int macro) const
{
    if (! isMacro (macro))
        return false;

    for (int k = 1; k <= 8; ++k)
        if (auto* dest = dynamic_cast<juce::AudioParameterChoice*> (
                valueTreeState.getParameter ("macro" + juce::String (macro + 1) + "Target" + juce::String (k) + "Dest")))
            if (dest->getIndex() > 0)
                return true;

    return false;
}

void LanternAudioProcessor::randomiseMacro (int macro, float amount)
{
    if (! isMacro (macro))
        return;

    const auto a = std::isfinite (amount) ? juce::jlimit (0.0f, 1.0f, amount) : 0.0f;
    const auto current = getMacroValue (macro);
    const auto r = juce::Random::getSystemRandom().nextFloat();
    // From near zero the macro only rises: amount 0.5 with r 0.4 gives 0.2. Otherwise it moves by
    // up to plus or minus amount: current 0.5, r 0.25 and amount 0.4 give 0.3.
    const auto next = current <= 0.001f ? r * a
                                        : juce::jlimit (0.0f, 1.0f, current + (2.0f * r - 1.0f) * a);

    // The first call re-sends the current value only to open the gesture. The next two calls set
    // the new value and close it.
    setMacroValue (macro, current, 0);
    setMacroValue (macro, next, 1);
    setMacroValue (macro, next, 2);
    macroBroadcaster.sendChangeMessage();
}

void LanternAudioProcessor::randomiseMacros (float amount)
{
    for (int macro = 0; macro < 4; ++macro)
        randomiseMacro (macro, amount);

    macroBroadcaster.sendChangeMessage();
}

void LanternAudioProcessor::resetMacroValues()
{
    for (int macro = 0; macro < 4; ++macro)
    {
        // This uses the same three-call gesture as randomiseMacro, ending each macro on 0.
        setMacroValue (macro, getMacroValue (macro), 0);
        setMacroValue (macro, 0.0f, 1);
        setMacroValue (macro, 0.0f, 2);
        macroBroadcaster.sendChangeMessage();
    }

    macroBroadcaster.sendChangeMessage();
}

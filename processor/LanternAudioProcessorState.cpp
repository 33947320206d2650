#include "processor/LanternAudioProcessor.h"

#include "compat/JuceCompat.h"
#include "processor/BoundedXml.h"
#include "processor/StateMigration.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace
{
const juce::Identifier macrosTag { "MACROS" }, macroTag { "MACRO" };
const juce::Identifier patternTag { "PATTERN" }, stepTag { "STEP" };
const juce::Identifier midiLearnTag { "MIDILEARN" }, mapTag { "MAP" };
const juce::Identifier uiStateTag { "UISTATE" };
const juce::Identifier paramTag { "PARAM" }, versionProperty { "lanternStateVersion" }, valueProperty { "value" };

constexpr int pageCount = 5;
constexpr const char* initPresetFile = "init_clean.xml";

// The number a document's text names, read exactly: JUCE's own reader in a MinGW build can land an
// ulp away from it, and a state must resave as it was loaded on every platform. What from_chars
// does not take (a leading plus, out of range, no digits) is read by JUCE as before.
double numberOf (const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString().trimStart().toStdString();
        auto number = 0.0;

        if (std::from_chars (text.data(), text.data() + text.size(), number).ec == std::errc())
            return number;
    }

    return (double) value;
}

// Documents are untrusted: numbers are read through a double so that absurd texts neither
// overflow nor turn into NaN-derived integers.
double readNumber (const juce::ValueTree& tree, const juce::Identifier& name, double fallback)
{
    const auto& property = tree.getProperty (name);

    if (property.isVoid())
        return fallback;

    const auto value = numberOf (property);
    return std::isfinite (value) ? value : fallback;
}

int readInt (const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
{
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(),
                               readNumber (tree, name, (double) fallback));
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& name, bool fallback)
{
    const auto& property = tree.getProperty (name);

    if (property.isVoid())
        return fallback;

    if (property.isString() && property.toString().trim().equalsIgnoreCase ("true"))
        return true;

    return readNumber (tree, name, 0.0) != 0.0;
}

void removeChildrenNamed (juce::ValueTree& tree, const juce::Identifier& type)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (type))
            tree.removeChild (i, nullptr);
}

// Counted in bytes, as Lantern's own names are ASCII: a name of as many wider letters would take up
// to four times the room in every save it travels with.
bool isShortName (const juce::Identifier& name)
{
    return name.toString().getNumBytesAsUTF8() <= (size_t) lantern::maxNameLength;
}

// The attributes of from that a later version wrote and this one does not know, copied onto to,
// at most limit of them. Names cannot be cut without changing what they mean: an attribute with a
// longer name than any Lantern writes stays behind. The parser keeps every copy of a repeated
// attribute and reads see the first, so only the first travels. An attribute this version writes
// itself (one to already holds, or one of known) never travels: the writer's own value stands.
// Returns how many travelled.
int copyForeignAttributes (const juce::ValueTree& from, juce::ValueTree& to, int limit,
                           std::initializer_list<const char*> known = {})
{
    int copied = 0;

    for (int i = 0; i < from.getNumProperties() && copied < limit; ++i)
    {
        const auto name = from.getPropertyName (i);

        if (! isShortName (name) || to.hasProperty (name)
            || std::any_of (known.begin(), known.end(), [&] (const char* k) { return name.toString() == k; }))
            continue;

        to.setProperty (name, from.getProperty (name).toString().substring (0, lantern::maxNameLength), nullptr);
        ++copied;
    }

    return copied;
}

// The same onto an element this version knows, each attribute counted against budget, what is left
// of maxForeignEntryAttributes: a later version that adds a few attributes to every entry leaves the
// bound of foreign elements whole for what it adds after the entries.
void copyForeignAttributesWithin (int& budget, const juce::ValueTree& from, juce::ValueTree& to,
                                  std::initializer_list<const char*> known = {})
{
    budget -= copyForeignAttributes (from, to, std::min (budget, lantern::maxForeignAttributes), known);
}

// What a later version wrote and this one does not know, copied within the bounds of
// maxForeignElements and maxForeignAttributes; budget counts the elements still allowed. An
// element with a longer name than any Lantern writes stays behind, as such attributes do.
juce::ValueTree copyForeign (const juce::ValueTree& element, int& budget)
{
    --budget;
    juce::ValueTree copy (element.getType());
    copyForeignAttributes (element, copy, lantern::maxForeignAttributes);

    for (const auto& child : element)
    {
        if (budget <= 0)
            break;

        if (isShortName (child.getType()))
            copy.appendChild (copyForeign (child, budget), nullptr);
    }

    return copy;
}

// What a document holds besides its parameters: each element once, with these attributes. Numbers
// and flags are kept as the readers take them, texts no longer than the editor can use.
enum class Kind { number, flag, name, source };

struct Attribute
{
    const char* name;
    Kind kind;
};

struct ElementSchema
{
    juce::Identifier type;
    std::vector<Attribute> attributes;
    juce::Identifier childType;
    std::vector<Attribute> childAttributes;
};

const std::vector<ElementSchema> elementSchemas {
    { macrosTag, {}, macroTag, { { "index", Kind::number }, { "name", Kind::name }, { "dest", Kind::name }, { "depth", Kind::number } } },
    { patternTag, { { "stepCount", Kind::number } }, stepTag,
      { { "index", Kind::number }, { "note", Kind::number }, { "tie", Kind::flag }, { "accent", Kind::flag }, { "vel", Kind::number } } },
    { midiLearnTag, {}, mapTag, { { "cc", Kind::number }, { "param", Kind::name } } },
    { uiStateTag,
      { { "presetName", Kind::name }, { "presetSource", Kind::source }, { "presetDirty", Kind::flag },
        { "activeView", Kind::number }, { "canvasDisclosure", Kind::number } },
      {}, {} },
};

void copyAttributes (const juce::ValueTree& from, juce::ValueTree& to, const std::vector<Attribute>& attributes)
{
    for (const auto& attribute : attributes)
    {
        const auto& property = from.getProperty (attribute.name);

        if (property.isVoid())
            continue;

        switch (attribute.kind)
        {
            case Kind::number:
                // An unreadable number reads as absent.
                if (const auto value = readNumber (from, attribute.name, std::numeric_limits<double>::quiet_NaN()); std::isfinite (value))
                    to.setProperty (attribute.name, value, nullptr);
                break;

            case Kind::flag:   to.setProperty (attribute.name, readBool (from, attribute.name, false), nullptr); break;
            case Kind::name:   to.setProperty (attribute.name, property.toString().substring (0, lantern::maxNameLength), nullptr); break;
            case Kind::source: to.setProperty (attribute.name, property.toString().substring (0, lantern::maxSourceLength), nullptr); break;
        }
    }
}

juce::ValueTree copyDefined (const juce::ValueTree& element, const ElementSchema& schema)
{
    juce::ValueTree copy (schema.type);
    copyAttributes (element, copy, schema.attributes);

    for (const auto& child : element)
    {
        if (! child.hasType (schema.childType))
            continue;

        juce::ValueTree childCopy (schema.childType);
        copyAttributes (child, childCopy, schema.childAttributes);
        copy.appendChild (childCopy, nullptr);
    }

    return copy;
}

// A parameter's entry or an element of elementSchemas: what this version reads from a document.
bool isDefinedElement (const juce::AudioProcessorValueTreeState& state, const juce::ValueTree& child)
{
    if (child.hasType (paramTag))
        return state.getParameter (child["id"].toString()) != nullptr;

    return std::any_of (elementSchemas.begin(), elementSchemas.end(), [&] (const auto& s) { return child.hasType (s.type); });
}

// A parameter's value as a number: inside its range and on its steps, the default when missing or
// not finite. A legal value keeps the number as written, so that a state resaves unchanged.
double legalValue (const juce::RangedAudioParameter& parameter, const juce::var& text)
{
    const auto& range = parameter.getNormalisableRange();
    const auto written = text.isVoid() ? std::numeric_limits<double>::quiet_NaN() : numberOf (text);

    // The default on its step: the range alone lands a choice's default index a little below it,
    // a value the adapter then rounds differently depending on the value it held before.
    if (! std::isfinite ((float) written))
        return parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getDefaultValue()));

    const auto value = (float) written;
    const auto legal = range.snapToLegalValue (juce::jlimit (range.start, range.end, value));
    return compat::approximatelyEqual (legal, value) ? written : (double) legal;
}

// Puts every parameter on the value the tree brings before the tree adapter sees the tree. The
// adapter moves a value through the normalised range from the one held before, which on a skewed
// range lands a few ulps off depending on that one, and writes the result back into the tree: the
// same program played and saved differently after different ones. Here the parameter's own value
// is what the loaded value normalises to, the raw value (the sound and the next save) is the loaded
// value itself, and the adapter, finding the two equal, leaves the tree alone. The host hears of
// every normalised value that moved, a switch it left between legal values (0.1 reads "off") too.
void settleParameter (juce::RangedAudioParameter& parameter, std::atomic<float>& raw, float plain)
{
    const auto& range = parameter.getNormalisableRange();
    const auto normalised = parameter.convertTo0to1 (plain);
    auto* number = dynamic_cast<juce::AudioParameterFloat*> (&parameter);
    const auto before = parameter.getValue();
    const auto isSettled = number != nullptr ? number->get() == number->convertFrom0to1 (normalised)
                                             : before == normalised;

    if (! isSettled)
    {
        parameter.setValue (normalised);

        if (parameter.getValue() != before)
            parameter.sendValueChangedMessageToListeners (normalised);
    }

    const auto isLegal = range.snapToLegalValue (juce::jlimit (range.start, range.end, plain)) == plain;
    raw.store (isLegal ? plain : parameter.convertFrom0to1 (normalised));
}

// A value within a float's rounding of a step or an end, which the sanitiser lets stand, is written
// back as the value that plays: the adapter would write over it only when it had a change of its own
// to flush, so that the next save depended on what the instance held before.
void settleParametersOn (juce::AudioProcessorValueTreeState& state, juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (! child.hasType (paramTag))
            continue;

        const auto id = child["id"].toString();
        auto* parameter = state.getParameter (id);
        auto* raw = state.getRawParameterValue (id);

        if (parameter == nullptr || raw == nullptr)
            continue;

        const auto plain = (float) child.getProperty (valueProperty, parameter->convertFrom0to1 (parameter->getDefaultValue()));
        settleParameter (*parameter, *raw, plain);

        if (const auto playing = raw->load(); playing != plain)
            child.setProperty (valueProperty, playing, nullptr);
    }
}

// The XML text inside a chunk from copyXmlToBinary: a magic number, the text's length in bytes
// (without the terminating zero that follows the text), then the text. A chunk shorter than its
// own stated length lost its end on the way and is refused.
std::optional<juce::String> stateChunkText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return std::nullopt;

    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length == 0 || length > (juce::uint32) (sizeInBytes - 8) || length > lantern::maxStateTextBytes)
        return std::nullopt;

    return juce::String::fromUTF8 (static_cast<const char*> (data) + 8, (int) length);
}
} // namespace

//==============================================================================
void LanternAudioProcessor::writeMacros (juce::ValueTree& tree) const
{
    removeChildrenNamed (tree, macrosTag);
    juce::ValueTree element (macrosTag);

    const juce::ScopedLock lock (macroLock);

    for (int i = 0; i < (int) macros.size(); ++i)
    {
        juce::ValueTree macro (macroTag);
        macro.setProperty ("index", i, nullptr);
        macro.setProperty ("name", macros[(size_t) i].name, nullptr);
        macro.setProperty ("dest", macros[(size_t) i].dest, nullptr);
        macro.setProperty ("depth", macros[(size_t) i].depth, nullptr);
        element.appendChild (macro, nullptr);
    }

    tree.appendChild (element, nullptr);
}

void LanternAudioProcessor::writePattern (juce::ValueTree& tree) const
{
    removeChildrenNamed (tree, patternTag);
    juce::ValueTree element (patternTag);
    element.setProperty ("stepCount", sequencer.getStepCount(), nullptr);

    for (int i = 0; i < PhraseSequencer::maxSteps; ++i)
    {
        const auto step = sequencer.getStep (i);

        if (step.note < 0)
            continue;

        juce::ValueTree child (stepTag);
        child.setProperty ("index", i, nullptr);
        child.setProperty ("note", (int) step.note, nullptr);
        child.setProperty ("tie", step.isTied(), nullptr);
        child.setProperty ("accent", step.isAccented(), nullptr);
        child.setProperty ("vel", step.velocity, nullptr);
        element.appendChild (child, nullptr);
    }

    tree.appendChild (element, nullptr);
}

void LanternAudioProcessor::readMacros (const juce::ValueTree& tree)
{
    auto loaded = makeDefaultMacros();
    const auto defaults = makeDefaultMacros();

    for (const auto& macro : tree.getChildWithName (macrosTag))
    {
        if (! macro.hasType (macroTag))
            continue;

        const auto index = readInt (macro, "index", -1);

        if (index < 0 || index >= (int) loaded.size())
            continue;

        const auto& fallback = defaults[(size_t) index];
        auto& info = loaded[(size_t) index];
        info.name = macro.hasProperty ("name") ? macro["name"].toString() : fallback.name;
        info.dest = macro.hasProperty ("dest") ? macro["dest"].toString() : fallback.dest;
        info.depth = (float) juce::jlimit (-1.0, 1.0, readNumber (macro, "depth", fallback.depth));
    }

    const juce::ScopedLock lock (macroLock);
    macros = loaded;
}

void LanternAudioProcessor::readPattern (const juce::ValueTree& tree)
{
    sequencer.clearSteps();
    sequencer.setStepCount (16);

    const auto pattern = tree.getChildWithName (patternTag);

    if (! pattern.isValid())
        return;

    sequencer.setStepCount (readInt (pattern, "stepCount", 16));

    for (const auto& step : pattern)
    {
        if (! step.hasType (stepTag))
            continue;

        const auto index = readInt (step, "index", -1);
        const auto note = readInt (step, "note", -1);

        if (index < 0 || index >= PhraseSequencer::maxSteps || note < 0)
            continue;

        const auto flags = (readBool (step, "accent", false) ? PatternStep::accentFlag : 0)
                         | (readBool (step, "tie", false) ? PatternStep::tieFlag : 0);
        const auto velocity = (float) juce::jlimit (0.0, 1.0, readNumber (step, "vel", PatternStep::defaultVelocity));
        sequencer.setStep (index, { note, flags, velocity });
    }
}

//==============================================================================
void LanternAudioProcessor::sanitiseState (juce::ValueTree& tree) const
{
    migrateState (tree);

    // The tree is rebuilt from what the state defines and from a bounded copy of what it does not,
    // so that whatever the loader applies the saver writes back. Unknown entries and elements follow
    // every parameter's entry, as the saver writes them.
    juce::ValueTree clean (valueTreeState.state.getType());
    clean.setProperty (versionProperty, readNumber (tree, versionProperty, 0.0), nullptr);
    std::vector<juce::ValueTree> foreign, defined;
    std::set<juce::String> seen;
    auto foreignBudget = lantern::maxForeignElements;
    auto entryAttributeBudget = lantern::maxForeignEntryAttributes;

    // A user preset's name belongs to its file, which the editor names as it writes it; a host's
    // state would only keep the name of whichever preset was loaded last.
    copyForeignAttributesWithin (entryAttributeBudget, tree, clean, { "displayName" });

    for (const auto& child : tree)
    {
        const auto isEntry = child.hasType (paramTag) && child.hasProperty ("id");
        const auto schema = std::find_if (elementSchemas.begin(), elementSchemas.end(),
                                          [&] (const auto& s) { return child.hasType (s.type); });

        if (isEntry)
        {
            const auto id = child["id"].toString().substring (0, lantern::maxNameLength);

            // Readers of a document (migration, the browser) see the first entry of an ID.
            if (! seen.insert (id).second)
                continue;

            if (auto* parameter = valueTreeState.getParameter (id))
            {
                juce::ValueTree entry (paramTag);
                entry.setProperty ("id", id, nullptr);
                entry.setProperty ("value", legalValue (*parameter, child["value"]), nullptr);
                copyForeignAttributesWithin (entryAttributeBudget, child, entry);
                clean.appendChild (entry, nullptr);
                continue;
            }
        }
        else if (schema != elementSchemas.end())
        {
            if (std::none_of (defined.begin(), defined.end(), [&] (const auto& d) { return d.hasType (schema->type); }))
                defined.push_back (copyDefined (child, *schema));

            continue;
        }

        if (foreignBudget > 0 && isShortName (child.getType()))
            foreign.push_back (copyForeign (child, foreignBudget));
    }

    // Missing parameters take their defaults, written out so that the tree holds every value the
    // instance plays.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || seen.count (ranged->getParameterID()) > 0)
            continue;

        juce::ValueTree entry (paramTag);
        entry.setProperty ("id", ranged->getParameterID(), nullptr);
        entry.setProperty ("value", legalValue (*ranged, {}), nullptr);
        clean.appendChild (entry, nullptr);
    }

    for (auto& element : foreign)
        clean.appendChild (element, nullptr);

    for (auto& element : defined)
        clean.appendChild (element, nullptr);

    tree = clean;
}

void LanternAudioProcessor::replaceParameterState (juce::ValueTree tree)
{
    // A value a learned controller sent before the load must not be published over the loaded one
    // by the next timer tick: what the load brings stands until a controller moves after it. The
    // audio thread wrote it to the raw value only; settling the parameters on the loaded tree puts
    // the parameter, which the host reads, on the loaded value too.
    for (int i = 0; learnPending != nullptr && i < learnableCount; ++i)
        learnPending[(size_t) i].store (false, std::memory_order_release);

    stateLoadGuard = true;
    putParameterState (tree);
    stateLoadGuard = false;

    // The tree adapter cleared the history under its own lock as it took the tree, and its timer
    // writes undoable values on the message thread under that lock: clearing again from a host's
    // thread would race that timer and corrupt the history. On the message thread this drops what
    // listeners recorded while the load settled.
    if (juce::MessageManager::existsAndIsCurrentThread())
        undoManager.clearUndoHistory();
}

void LanternAudioProcessor::putParameterState (juce::ValueTree tree)
{
    const juce::ScopedLock lock (parameterTreeLock);

    // The tree adapter binds a parameter to the last child of the tree carrying its ID, whatever its
    // element: what this version does not know waits beside the tree for the next save.
    foreignElements = juce::ValueTree (tree.getType());

    for (int i = 0; i < tree.getNumChildren();)
    {
        auto child = tree.getChild (i);

        if (isDefinedElement (valueTreeState, child))
        {
            ++i;
            continue;
        }

        tree.removeChild (i, nullptr);
        foreignElements.appendChild (child, nullptr);
    }

    replacingThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
    settleParametersOn (valueTreeState, tree);
    valueTreeState.replaceState (tree);
    rememberPresetValues();
    replacingThread.store ({}, std::memory_order_relaxed);
}

// A value put back into the tree (an undo, a redo, a recalled snapshot) is settled the same way,
// ahead of the adapter: left to it, the value came back an ulp away from the stored one and the
// adapter wrote that into the tree as a new undoable step, which dropped the redo. Only a tree that
// leads is settled: the adapter's own flush writes a value it read a moment ago, and a host may
// have set a newer one on its own thread since, which must not be put back.
void LanternAudioProcessor::TreeSettler::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property != valueProperty || ! tree.hasType (paramTag) || tree.getParent() != processor.valueTreeState.state)
        return;

    if (! processor.undoManager.isPerformingUndoRedo() && ! processor.isReplacingState())
        return;

    const auto id = tree["id"].toString();
    auto* parameter = processor.valueTreeState.getParameter (id);
    auto* raw = processor.valueTreeState.getRawParameterValue (id);

    if (parameter == nullptr || raw == nullptr)
        return;

    const auto plain = (float) tree[valueProperty];

    if (raw->load() != plain)
        settleParameter (*parameter, *raw, plain);
}

void LanternAudioProcessor::recallParameterState (const juce::ValueTree& tree)
{
    // Not replaceState: that swaps the tree outside the history and clears it. Writing the values
    // into the live tree through the undo manager records each move as the tree's own flush does,
    // and the tree's listener passes each one on to its parameter.
    const juce::ScopedLock lock (parameterTreeLock);

    // The tree hears of parameter changes only when it is flushed (a copy runs the flush): a change
    // it has not heard of yet would make a stored value look unchanged, and the recall skip it.
    valueTreeState.copyState();

    replacingThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
    auto live = valueTreeState.state;

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto stored = tree.getChild (i);
        const auto id = stored.getProperty ("id");

        if (id.isVoid() || ! stored.hasProperty ("value"))
            continue;

        // Snapshots come from this tree, so the same index nearly always holds the same parameter.
        auto target = live.getChild (i);

        if (target.getProperty ("id") != id)
            target = live.getChildWithProperty ("id", id);

        if (target.isValid())
            target.setProperty ("value", stored.getProperty ("value"), &undoManager);
    }

    replacingThread.store ({}, std::memory_order_relaxed);
}

juce::ValueTree LanternAudioProcessor::copyDocument()
{
    auto copy = [this]
    {
        const juce::ScopedLock lock (parameterTreeLock);
        auto tree = valueTreeState.copyState();

        for (const auto& element : foreignElements)
            tree.appendChild (element.createCopy(), nullptr);

        return tree;
    }();

    // Each writer appends its element anew: after what travels, where sanitiseState puts them.
    writeMacros (copy);
    writePattern (copy);
    stampStateVersion (copy);
    return copy;
}

void LanternAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto copy = copyDocument();

    removeChildrenNamed (copy, midiLearnTag);
    juce::ValueTree learn (midiLearnTag);

    for (int cc = 0; cc < (int) midiLearnMap.size(); ++cc)
    {
        const auto index = midiLearnMap[(size_t) cc].load (std::memory_order_relaxed);

        if (index < 0 || index >= (int) learnableParameters.size() || learnableParameters[(size_t) index] == nullptr)
            continue;

        juce::ValueTree map (mapTag);
        map.setProperty ("cc", cc, nullptr);
        map.setProperty ("param", learnableParameters[(size_t) index]->getParameterID(), nullptr);
        learn.appendChild (map, nullptr);
    }

    if (learn.getNumChildren() > 0)
        copy.appendChild (learn, nullptr);

    removeChildrenNamed (copy, uiStateTag);
    juce::ValueTree ui (uiStateTag);

    {
        const juce::ScopedLock lock (presetLock);

        if (presetName.isNotEmpty())
            ui.setProperty ("presetName", presetName, nullptr);

        if (presetSource.isNotEmpty())
            ui.setProperty ("presetSource", presetSource, nullptr);
    }

    ui.setProperty ("presetDirty", presetDirty.load (std::memory_order_relaxed), nullptr);
    ui.setProperty ("activeView", activeView.load (std::memory_order_relaxed), nullptr);
    ui.setProperty ("canvasDisclosure", canvasDisclosure.load (std::memory_order_relaxed), nullptr);
    copy.appendChild (ui, nullptr);

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destination);
}

void LanternAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    loadStateChunk (data, sizeInBytes);
}

bool LanternAudioProcessor::loadStateChunk (const void* data, int sizeInBytes)
{
    const auto text = stateChunkText (data, sizeInBytes);

    if (! text.has_value())
        return false;

    // Text nested deeper or holding more than Lantern's documents do is refused (see isBoundedXml).
    const auto xml = lantern::parseBoundedXml (*text);

    if (xml == nullptr)
        return false;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return false;

    sanitiseState (tree);
    replaceParameterState (tree);

    const auto live = valueTreeState.state;

    for (auto& entry : midiLearnMap)
        entry.store (-1, std::memory_order_relaxed);

    for (const auto& map : live.getChildWithName (midiLearnTag))
    {
        if (! map.hasType (mapTag))
            continue;

        const auto cc = readInt (map, "cc", -1);
        const auto index = findLearnableParameter (map["param"].toString());

        if (cc >= 0 && cc < (int) midiLearnMap.size() && index >= 0)
            midiLearnMap[(size_t) cc].store (index, std::memory_order_relaxed);
    }

    const auto ui = live.getChildWithName (uiStateTag);

    {
        const juce::ScopedLock lock (presetLock);
        presetName = ui["presetName"].toString();
        presetSource = ui["presetSource"].toString();
    }

    // The host's program follows the state: a state made from a factory program reads back as
    // that program, so that a host restoring a state also restores the program it shows.
    if (const auto program = findProgramForSource (ui["presetSource"].toString()); program >= 0)
        currentProgramIndex.store (program, std::memory_order_relaxed);

    presetDirty.store (readBool (ui, "presetDirty", false), std::memory_order_relaxed);
    // The editor indexes its pages with this: only a real page may come from a document.
    activeView.store (juce::jlimit (0, pageCount - 1, readInt (ui, "activeView", 0)), std::memory_order_relaxed);
    canvasDisclosure.store (readInt (ui, "canvasDisclosure", 0), std::memory_order_relaxed);

    readMacros (live);

    for (size_t i = 0; i < macroValues.size(); ++i)
    {
        auto value = 0.0f;

        if (macroValueParameters[i] != nullptr)
            value = macroValueParameters[i]->getValue();
        else if (macroValueRaw[i] != nullptr)
            value = macroValueRaw[i]->load();

        value = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
        macroValues[i].store (value, std::memory_order_relaxed);
        macroChanged[i].store (value > 0.0f);
    }

    macroBroadcaster.sendChangeMessage();
    readPattern (live);
    patternBroadcaster.sendChangeMessage();
    resetRequested.store (true);
    return true;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> LanternAudioProcessor::buildPresetState()
{
    auto copy = copyDocument();

    // A host state loaded earlier leaves its bindings and identity in the live tree; they belong
    // to the session, never to the sound.
    removeChildrenNamed (copy, midiLearnTag);
    removeChildrenNamed (copy, uiStateTag);

    return copy.createXml();
}

void LanternAudioProcessor::applyPresetState (const juce::XmlElement& document)
{
    auto tree = juce::ValueTree::fromXml (document);

    if (! tree.isValid())
        return;

    sanitiseState (tree);
    removeChildrenNamed (tree, midiLearnTag);
    removeChildrenNamed (tree, uiStateTag);

    // Presets always start with every macro at 0. The tree must say so too: the parameters are
    // zeroed below without notifying the tree adapter, so a macro value left in the document
    // would reappear in the next saved state while the sound uses 0.
    for (int n = 1; n <= 4; ++n)
    {
        auto entry = tree.getChildWithProperty ("id", "macro" + juce::String (n) + "Value");

        if (entry.isValid())
            entry.setProperty ("value", 0.0f, nullptr);
    }

    replaceParameterState (tree);
    presetDirty.store (false, std::memory_order_relaxed);

    const auto live = valueTreeState.state;
    readMacros (live);

    for (size_t i = 0; i < macroValues.size(); ++i)
    {
        macroValues[i].store (0.0f, std::memory_order_relaxed);

        if (macroValueParameters[i] != nullptr)
            macroValueParameters[i]->setValue (0.0f);

        if (macroValueRaw[i] != nullptr)
            macroValueRaw[i]->store (0.0f);

        macroChanged[i].store (false);
    }

    macroBroadcaster.sendChangeMessage();
    readPattern (live);
    patternBroadcaster.sendChangeMessage();
}

//==============================================================================
juce::String LanternAudioProcessor::getPresetName() const
{
    const juce::ScopedLock lock (presetLock);
    return presetName;
}

juce::String LanternAudioProcessor::getPresetSource() const
{
    const juce::ScopedLock lock (presetLock);
    return presetSource;
}

void LanternAudioProcessor::setPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (presetLock);
    presetName = name.substring (0, lantern::maxNameLength);
}

void LanternAudioProcessor::setPresetIdentity (const juce::String& name, const juce::String& source)
{
    {
        const juce::ScopedLock lock (presetLock);
        presetName = name.substring (0, lantern::maxNameLength);
        presetSource = source.substring (0, lantern::maxSourceLength);
    }

    // What plays now is the preset from here on: a host setting it back is no edit of it.
    rememberPresetValues();
    presetDirty.store (false, std::memory_order_relaxed);
}

void LanternAudioProcessor::loadInitPreset()
{
    const auto document = lantern::presets::loadEmbeddedPreset (initPresetFile);

    if (document == nullptr)
        return;

    applyPresetState (*document);

    const lantern::presets::Catalogue catalogue;
    const auto* entry = catalogue.findByXml (initPresetFile);

    {
        const juce::ScopedLock lock (presetLock);
        presetName = entry != nullptr ? entry->displayName : juce::String ("init clean");
        presetSource = juce::String ("factory:") + initPresetFile;
    }

    presetDirty.store (false, std::memory_order_relaxed);
}

//==============================================================================
std::vector<lantern::presets::Entry> LanternAudioProcessor::buildFactoryPresetList() const
{
    const lantern::presets::Catalogue catalogue;
    std::vector<lantern::presets::Entry> list;

    for (const auto* entry : catalogue.allEntries())
        if (entry->available)
            list.push_back (*entry);

    return list;
}

int LanternAudioProcessor::findProgramForSource (const juce::String& source) const
{
    const auto list = buildFactoryPresetList();

    for (size_t i = 0; i < list.size(); ++i)
        if (source == "factory:" + list[i].xml)
            return (int) i;

    return -1;
}

int LanternAudioProcessor::getNumPrograms()
{
    return std::max ((int) buildFactoryPresetList().size(), 1);
}

int LanternAudioProcessor::getCurrentProgram()
{
    const auto index = currentProgramIndex.load (std::memory_order_relaxed);
    return index < 0 ? 0 : std::min (index, getNumPrograms() - 1);
}

const juce::String LanternAudioProcessor::getProgramName (int index)
{
    const auto list = buildFactoryPresetList();

    if (list.empty())
        return "Init";

    if (index < 0 || index >= (int) list.size())
        return {};

    return list[(size_t) index].displayName;
}

void LanternAudioProcessor::setCurrentProgram (int index)
{
    // Applied on the calling thread, whichever it is: hosts choose programs from their own threads,
    // often holding a lock that their callbacks take too, so nothing here may wait for another thread.
    const auto list = buildFactoryPresetList();

    if (list.empty())
    {
        currentProgramIndex.store (0, std::memory_order_relaxed);
        return;
    }

    const auto k = juce::jlimit (0, (int) list.size() - 1, index);
    const auto& entry = list[(size_t) k];
    const auto document = lantern::presets::loadEmbeddedPreset (entry.xml);

    if (document == nullptr)
        return;

    applyPresetState (*document);
    setPresetIdentity (entry.displayName, "factory:" + entry.xml);
    currentProgramIndex.store (k, std::memory_order_relaxed);

    // Hosts re-read every value on a program change (VST3 restarts with values changed, CLAP
    // rescans them); each wrapper tells its host when that host can take it. The index is stored
    // first: a wrapper that answers by setting its program parameter must find this program
    // current, or it would select it again.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

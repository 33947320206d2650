#include "MutatedStates.h"
#include "StateTestSupport.h"

#include "processor/BoundedXml.h"
#include "processor/StateChunkLoader.h"
#include "support/RefusedNames.h"
#include "support/ScopedLocale.h"

#include <functional>

using namespace lantern::test;

namespace
{
// What an instance plays and shows after a load: every parameter's value, the macros, the
// pattern and the identity.
struct Snapshot
{
    explicit Snapshot (LanternAudioProcessor& p)
    {
        for (auto* parameter : p.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            values.set (id, plainValue (p, id));
        }

        for (int m = 0; m < 4; ++m)
            texts.add (p.getMacroName (m) + "|" + p.getMacroDestination (m));

        texts.add (juce::String (p.getStepCount()));

        for (int i = 0; i < 128; ++i)
            texts.add (juce::String (p.getStepNote (i)) + "/" + juce::String (p.getStepFlags (i)));

        texts.add (p.getPresetName());
        texts.add (p.getPresetSource());
    }

    juce::NamedValueSet values;
    juce::StringArray texts;
};

void expectSame (const Snapshot& expected, const Snapshot& actual, const juce::String& what)
{
    for (const auto& [id, value] : expected.values)
        EXPECT_FLOAT_EQ ((float) actual.values[id], (float) value) << what << ": " << id.toString();

    EXPECT_EQ (actual.texts, expected.texts) << what;
}

// A state of a played-with instance: parameters off their defaults, a named macro, a pattern, a
// binding and an identity.
juce::MemoryBlock sourceState()
{
    ProcessorHarness host;
    auto& p = host.processor;
    host.setParameter ("filterCutoff", 640.0f);
    host.setParameter ("drive", 9.0f);
    host.setParameter ("osc1Semitone", -5.0f);
    host.setParameter ("delayMix", 0.4f);
    p.setMacroName (1, "SNARL");
    p.setStepCount (12);
    p.setStep (3, 55, true, false, 0.6f);
    p.armMidiLearn ("drive");
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 30), 0);
    host.process (64, midi);
    p.publishLearnedValues();
    p.setPresetIdentity ("source", "user:/tmp/source.xml");
    return saveState (p);
}

void addAttributes (juce::XmlElement& element, std::initializer_list<std::pair<const char*, juce::String>> attributes)
{
    for (const auto& [name, value] : attributes)
        element.setAttribute (name, value);
}
} // namespace

TEST (StateRoundTrip, WhatALoadAppliesTheNextSaveWritesBack)
{
    const auto source = sourceState();
    const auto document = mutated::documentOf (source);
    ASSERT_NE (document, nullptr);

    struct Case { const char* what; std::unique_ptr<juce::XmlElement> state; };
    std::vector<Case> cases;

    // Parameter entries under the names of the other elements, and under a name of their own.
    for (const auto* name : { "PATTERN", "MACROS", "MACRO", "STEP", "MIDILEARN", "MAP", "UISTATE", "PARAMETER" })
        cases.push_back ({ name, mutated::withElementsRenamed (*document, "PARAM", name) });

    cases.push_back ({ "root renamed", mutated::withElementsRenamed (*document, "PARAMS", "SOMETHING") });

    // The elements the saver rewrites whole, carrying a parameter's ID and value.
    {
        auto state = std::make_unique<juce::XmlElement> (*document);
        addAttributes (*state->getChildByName ("PATTERN"), { { "id", "drive" }, { "value", "20" } });
        addAttributes (*state->getChildByName ("MACROS"), { { "id", "filterCutoff" }, { "value", "3000" } });
        addAttributes (*state->getChildByName ("UISTATE"), { { "id", "delayMix" }, { "value", "0.9" } });
        cases.push_back ({ "IDs on other elements", std::move (state) });
    }

    // Every entry twice, the second with another value, and an entry inside the pattern.
    {
        auto state = std::make_unique<juce::XmlElement> (*document);
        juce::Array<juce::XmlElement*> originals;
        for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
            originals.add (param);
        for (auto* param : originals)
        {
            auto* copy = state->createNewChildElement ("PARAM");
            copy->setAttribute ("id", param->getStringAttribute ("id"));
            copy->setAttribute ("value", param->getDoubleAttribute ("value") + 1.0);
        }
        auto* nested = state->getChildByName ("PATTERN")->createNewChildElement ("PARAM");
        addAttributes (*nested, { { "id", "osc1Semitone" }, { "value", "12" } });
        cases.push_back ({ "repeated and nested entries", std::move (state) });
    }

    for (const auto& c : cases)
    {
        ProcessorHarness first;
        const auto chunk = mutated::chunkOf (*c.state);
        ASSERT_TRUE (first.processor.loadStateChunk (chunk.getData(), (int) chunk.getSize())) << c.what;
        const Snapshot applied (first.processor);
        const auto saved = saveState (first.processor);

        ProcessorHarness reopened;
        ASSERT_TRUE (reopened.processor.loadStateChunk (saved.getData(), (int) saved.getSize())) << c.what;
        expectSame (applied, Snapshot (reopened.processor), c.what);
        EXPECT_EQ (saveState (reopened.processor), saved) << c.what;
    }
}

TEST (StateRoundTrip, OversizedTextsAreCutAlsoInWhatTheStateDoesNotDefine)
{
    // Far longer than any text kept, and each of these characters costs an entity when saved.
    constexpr int hugeLength = 50000;
    const auto huge = mutated::nonAsciiText (hugeLength);

    // The texts go in as UTF-8, as another program writes them: JUCE's writer would escape every
    // character, and a state of megabytes of entities is refused for the time it takes to parse.
    const juce::String placeholder ("@HUGE@");
    auto state = mutated::documentOf (sourceState());
    ASSERT_NE (state, nullptr);
    state->setAttribute ("comment", placeholder);
    state->getChildByName ("UISTATE")->setAttribute ("presetName", placeholder);
    state->getChildByName ("UISTATE")->setAttribute ("presetSource", "user:" + placeholder);
    state->getChildByName ("UISTATE")->setAttribute ("notes", placeholder);
    auto* macro = state->getChildByName ("MACROS")->getChildElement (2);
    macro->setAttribute ("name", placeholder);
    macro->setAttribute ("dest", placeholder);
    state->getChildByName ("PATTERN")->getChildElement (0)->setAttribute ("vel", "0.25" + placeholder);
    addAttributes (*state->createNewChildElement ("NOTES"), { { "text", placeholder } });
    addAttributes (*state->createNewChildElement ("PARAM"), { { "id", "futureParameter" }, { "value", placeholder } });
    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "delayMix")
            param->setAttribute ("value", "0.5" + placeholder);

    const auto chunk = mutated::chunkOf (state->toString().replace (placeholder, huge));
    ASSERT_GT (chunk.getSize(), (size_t) 10 * hugeLength);

    ProcessorHarness refusing;
    const auto escaped = mutated::chunkOf (*mutated::documentOf (chunk));
    EXPECT_FALSE (refusing.processor.loadStateChunk (escaped.getData(), (int) escaped.getSize()));

    ProcessorHarness host;
    auto& p = host.processor;
    ASSERT_TRUE (p.loadStateChunk (chunk.getData(), (int) chunk.getSize()));

    EXPECT_EQ (p.getPresetName(), huge.substring (0, lantern::maxNameLength));
    EXPECT_EQ (p.getPresetSource(), ("user:" + huge).substring (0, lantern::maxSourceLength));
    EXPECT_EQ (p.getMacroName (2), huge.substring (0, lantern::maxNameLength));
    EXPECT_FLOAT_EQ (plainValue (p, "delayMix"), 0.5f);
    EXPECT_FLOAT_EQ (p.getStepVelocity (3), 0.25f);

    // The save holds the cut texts, what the state does not define cut alike, and nothing of what
    // the saver rewrites itself: a few kilobytes of entities, which the loader's own bound on
    // parsing work lets through.
    const auto saved = saveState (p);
    EXPECT_LT (saved.getSize(), sourceState().getSize() + 64 * 1024);
    EXPECT_TRUE (lantern::isBoundedXml (mutated::textOf (saved)));

    const auto xml = mutated::documentOf (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 2) << xml->getAttributeName (2);
    EXPECT_EQ (xml->getStringAttribute ("comment"), huge.substring (0, lantern::maxNameLength));
    ASSERT_NE (xml->getChildByName ("NOTES"), nullptr);
    EXPECT_EQ (xml->getChildByName ("NOTES")->getStringAttribute ("text"), huge.substring (0, lantern::maxNameLength));
    ASSERT_NE (paramElement (*xml, "futureParameter"), nullptr);
    EXPECT_EQ (paramElement (*xml, "futureParameter")->getStringAttribute ("value"), huge.substring (0, lantern::maxNameLength));
    EXPECT_FALSE (xml->getChildByName ("UISTATE")->hasAttribute ("notes"));
    EXPECT_EQ (paramElement (*xml, "delayMix")->getDoubleAttribute ("value"), 0.5);

    ProcessorHarness reopened;
    ASSERT_TRUE (reopened.processor.loadStateChunk (saved.getData(), (int) saved.getSize()));
    expectSame (Snapshot (p), Snapshot (reopened.processor), "reopened");
    EXPECT_EQ (saveState (reopened.processor), saved);
}

// A later version that adds a few attributes to every entry keeps them all, and the elements it
// adds after the entries travel too.
TEST (StateRoundTrip, WhatALaterVersionAddsTravelsUnchangedThroughALoadAndASave)
{
    const auto source = sourceState();
    auto state = mutated::documentOf (source);
    ASSERT_NE (state, nullptr);
    state->setAttribute ("lanternStateVersion", 3);
    state->setAttribute ("futureTheme", "dusk");
    int index = 0;
    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        addAttributes (*param, { { "curve", "exp" }, { "lock", "1" }, { "group", juce::String (index++ % 7) }, { "hint", "wide" } });
    auto* future = state->createNewChildElement ("PARAM");
    addAttributes (*future, { { "id", "futureParameter" }, { "value", "0.75" }, { "curve", "exp" } });
    auto* shapes = state->createNewChildElement ("LFOSHAPES");
    addAttributes (*shapes, { { "count", "2" } });
    addAttributes (*shapes->createNewChildElement ("POINT"), { { "x", "0" }, { "y", "1" } });
    addAttributes (*shapes->createNewChildElement ("POINT"), { { "x", "0.5" }, { "y", juce::String::fromUTF8 ("-0.25 \xc3\xa9") } });

    const auto expectCarried = [&] (juce::XmlElement& saved, const char* what)
    {
        EXPECT_EQ (saved.getStringAttribute ("futureTheme"), "dusk") << what;
        for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        {
            const auto* carried = paramElement (saved, param->getStringAttribute ("id"));
            ASSERT_NE (carried, nullptr) << what << ": " << param->toString();
            EXPECT_TRUE (carried->isEquivalentTo (param, false)) << what << ": " << carried->toString();
        }
        ASSERT_NE (saved.getChildByName ("LFOSHAPES"), nullptr) << what;
        EXPECT_EQ (saved.getChildByName ("LFOSHAPES")->toString(), shapes->toString()) << what;
    };

    ProcessorHarness host;
    auto& p = host.processor;
    const auto chunk = mutated::chunkOf (*state);
    ASSERT_TRUE (p.loadStateChunk (chunk.getData(), (int) chunk.getSize()));

    // Without effect: the instance plays what the state without them gives.
    ProcessorHarness plain;
    ASSERT_TRUE (plain.processor.loadStateChunk (source.getData(), (int) source.getSize()));
    expectSame (Snapshot (plain.processor), Snapshot (p), "carried");

    const auto saved = saveState (p);
    expectCarried (*mutated::documentOf (saved), "saved");

    ProcessorHarness reopened;
    ASSERT_TRUE (reopened.processor.loadStateChunk (saved.getData(), (int) saved.getSize()));
    EXPECT_EQ (saveState (reopened.processor), saved);

    // A preset document carries them the same way.
    ProcessorHarness presets;
    presets.processor.applyPresetState (*state);
    expectCarried (*presets.processor.buildPresetState(), "preset");
}

// The tree adapter binds a parameter to any child of the tree that carries its ID: an unknown
// element after the entries must neither play nor receive the parameter's value.
TEST (StateRoundTrip, UnknownElementsCarryingAParametersIdNeverBindIt)
{
    auto state = mutated::documentOf (sourceState());
    ASSERT_NE (state, nullptr);
    paramElement (*state, "drive")->setAttribute ("value", "2.0");
    addAttributes (*state->createNewChildElement ("Future"), { { "id", "drive" }, { "value", "7.5" } });
    const auto future = std::make_unique<juce::XmlElement> (*state->getChildByName ("Future"));

    struct Case
    {
        const char* what;
        std::function<void (LanternAudioProcessor&)> load;
        std::function<std::unique_ptr<juce::XmlElement> (LanternAudioProcessor&)> save;
    };
    const Case cases[] = {
        { "state",
          [&] (LanternAudioProcessor& p) { const auto chunk = mutated::chunkOf (*state); p.loadStateChunk (chunk.getData(), (int) chunk.getSize()); },
          [] (LanternAudioProcessor& p) { return stateXml (p); } },
        { "preset",
          [&] (LanternAudioProcessor& p) { p.applyPresetState (*state); },
          [] (LanternAudioProcessor& p) { return p.buildPresetState(); } },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness host;
        auto& p = host.processor;
        c.load (p);
        const auto* drive = p.getValueTreeState().getParameter ("drive");
        EXPECT_FLOAT_EQ (plainValue (p, "drive"), 2.0f) << c.what;
        EXPECT_FLOAT_EQ (drive->convertFrom0to1 (drive->getValue()), 2.0f) << c.what;

        host.setParameter ("drive", 4.0f);
        const auto saved = c.save (p);
        ASSERT_NE (saved, nullptr) << c.what;
        EXPECT_EQ (paramElement (*saved, "drive")->getDoubleAttribute ("value"), 4.0) << c.what;
        ASSERT_NE (saved->getChildByName ("Future"), nullptr) << c.what;
        EXPECT_TRUE (saved->getChildByName ("Future")->isEquivalentTo (future.get(), false)) << c.what;
    }
}

// A later version, or another program, naming what it adds in a language of its own: the host's
// locale decides nothing, the state loads and what it adds travels in every host.
TEST (StateRoundTrip, NamesBeyondAsciiLoadAndTravelAlikeInEveryLocale)
{
    const auto source = sourceState();
    auto state = mutated::documentOf (source);
    ASSERT_NE (state, nullptr);
    state->setAttribute (juce::String::fromUTF8 ("thème"), "dusk");
    addAttributes (*paramElement (*state, "drive"), { { "kurve", "exp" } });
    paramElement (*state, "drive")->setAttribute (juce::String::fromUTF8 ("größe"), "2");
    auto* future = state->createNewChildElement (juce::String::fromUTF8 ("Zukünftig"));
    future->setAttribute (juce::String::fromUTF8 ("wért"), "1");
    future->createNewChildElement (juce::String::fromUTF8 ("点"))->setAttribute ("x", "0.5");
    const auto chunk = mutated::chunkOf (*state);

    ProcessorHarness plain;
    ASSERT_TRUE (plain.processor.loadStateChunk (source.getData(), (int) source.getSize()));

    std::vector<juce::MemoryBlock> saves;

    for (const auto* locale : hostLocales())
    {
        const ScopedLocale scoped (locale);
        ASSERT_TRUE (scoped.wasApplied()) << locale;

        ProcessorHarness host;
        ASSERT_TRUE (host.processor.loadStateChunk (chunk.getData(), (int) chunk.getSize())) << locale;
        expectSame (Snapshot (plain.processor), Snapshot (host.processor), locale);
        saves.push_back (saveState (host.processor));

        // Read as the plug-in reads it: JUCE's own reader asks the locale about these names.
        const auto saved = lantern::parseBoundedXml (mutated::textOf (saves.back()));
        ASSERT_NE (saved, nullptr) << locale;
        EXPECT_EQ (saved->getStringAttribute (juce::String::fromUTF8 ("thème")), "dusk") << locale;
        EXPECT_TRUE (paramElement (*saved, "drive")->isEquivalentTo (paramElement (*state, "drive"), false)) << locale;
        const auto* carried = saved->getChildByName (juce::String::fromUTF8 ("Zukünftig"));
        ASSERT_NE (carried, nullptr) << locale;
        EXPECT_TRUE (carried->isEquivalentTo (future, false)) << locale;

        ProcessorHarness reopened;
        ASSERT_TRUE (reopened.processor.loadStateChunk (saves.back().getData(), (int) saves.back().getSize())) << locale;
        EXPECT_EQ (saveState (reopened.processor), saves.back()) << locale;
    }

    for (const auto& save : saves)
        EXPECT_EQ (save, saves.front());
}

// A name XML refuses, some of which JUCE's parser took: what it names is left out, with all it
// holds, and the rest loads and travels as the state without it does, in every locale. Leaving out
// the root would leave no state, so a root with such a name is refused whole and changes nothing.
TEST (StateRoundTrip, ANameXmlRefusesLeavesOutOnlyWhatItNames)
{
    const auto source = mutated::textOf (sourceState()).toStdString();
    const auto chunkOf = [] (const std::string& text) { return mutated::chunkOf (juce::String::fromUTF8 (text.c_str())); };

    for (const auto* locale : hostLocales())
    {
        const ScopedLocale scoped (locale);
        ASSERT_TRUE (scoped.wasApplied()) << locale;

        for (const auto& place : refused_names::places)
        {
            ProcessorHarness plain;
            const auto without = chunkOf (refused_names::withoutName (source, place));
            ASSERT_TRUE (plain.processor.loadStateChunk (without.getData(), (int) without.getSize())) << place.what;
            const Snapshot expected (plain.processor);
            const auto expectedSave = saveState (plain.processor);

            for (const auto& name : refused_names::names)
            {
                const auto what = juce::String (locale) + ", " + place.what + ": " + juce::String::fromUTF8 (name.c_str());
                const auto chunk = chunkOf (refused_names::withName (source, place, name));
                ProcessorHarness host;
                ASSERT_TRUE (host.processor.loadStateChunk (chunk.getData(), (int) chunk.getSize())) << what;
                expectSame (expected, Snapshot (host.processor), what);
                EXPECT_EQ (saveState (host.processor), expectedSave) << what;
            }
        }

        for (const auto& name : refused_names::names)
        {
            const auto what = juce::String (locale) + ", the root: " + juce::String::fromUTF8 (name.c_str());
            ProcessorHarness host;
            const auto before = saveState (host.processor);
            const auto chunk = chunkOf (refused_names::withRootNamed (source, name));
            EXPECT_FALSE (host.processor.loadStateChunk (chunk.getData(), (int) chunk.getSize())) << what;
            EXPECT_EQ (saveState (host.processor), before) << what;
        }
    }
}

// What this version writes itself is always its own live value, whatever the document held: the
// version it stamps, a parameter's current value, and no earlier preset's name on the root.
TEST (StateRoundTrip, AttributesThisVersionWritesAreAlwaysItsOwn)
{
    auto state = mutated::documentOf (sourceState());
    ASSERT_NE (state, nullptr);
    state->setAttribute ("lanternStateVersion", 3);
    state->setAttribute ("displayName", "an earlier preset");
    state->setAttribute ("futureTheme", "dusk");
    addAttributes (*paramElement (*state, "drive"), { { "curve", "exp" } });

    ProcessorHarness host;
    auto& p = host.processor;
    const auto chunk = mutated::chunkOf (*state);
    ASSERT_TRUE (p.loadStateChunk (chunk.getData(), (int) chunk.getSize()));
    host.setParameter ("drive", 3.0f);

    struct Case { const char* what; std::unique_ptr<juce::XmlElement> document; };
    Case cases[] = { { "state", stateXml (p) }, { "preset", p.buildPresetState() } };

    for (const auto& c : cases)
    {
        ASSERT_NE (c.document, nullptr) << c.what;
        EXPECT_EQ (c.document->getNumAttributes(), 2) << c.what;
        EXPECT_EQ (c.document->getIntAttribute ("lanternStateVersion"), 2) << c.what;
        EXPECT_EQ (c.document->getStringAttribute ("futureTheme"), "dusk") << c.what;
        const auto* drive = paramElement (*c.document, "drive");
        ASSERT_NE (drive, nullptr) << c.what;
        EXPECT_EQ (drive->getNumAttributes(), 3) << c.what;
        EXPECT_EQ (drive->getDoubleAttribute ("value"), 3.0) << c.what;
        EXPECT_EQ (drive->getStringAttribute ("curve"), "exp") << c.what;
    }
}

TEST (StateRoundTrip, WhatTravelsIsBoundedSoThatTheLargestSaveReopens)
{
    // Every text the plug-in keeps at its bound and beyond ASCII, and more unknown elements and
    // attributes than travel, with values longer than any name.
    constexpr int futureElements = 300, futurePoints = 10, futureAttributes = 18;
    const auto name = mutated::nonAsciiText (lantern::maxNameLength);
    const auto value = mutated::nonAsciiText (2 * lantern::maxNameLength);
    const auto longName = "a" + juce::String::repeatedString ("b", lantern::maxNameLength);

    auto state = mutated::documentOf (sourceState());
    ASSERT_NE (state, nullptr);
    state->getChildByName ("UISTATE")->setAttribute ("presetName", name);
    state->getChildByName ("UISTATE")->setAttribute ("presetSource", mutated::nonAsciiText (lantern::maxSourceLength));
    for (auto* macro : state->getChildByName ("MACROS")->getChildIterator())
        addAttributes (*macro, { { "name", name }, { "dest", name } });

    for (int i = 0; i < futureElements; ++i)
    {
        auto* element = state->createNewChildElement ("FUTURE");
        element->setAttribute (longName, value);
        for (int a = 0; a < futureAttributes; ++a)
            element->setAttribute ("attribute" + juce::String (a), value);
        for (int k = 0; i == 0 && k < futurePoints; ++k)
            element->createNewChildElement ("POINT")->setAttribute ("x", k);
    }

    const auto chunk = mutated::chunkOf (*state);
    ProcessorHarness host;
    ASSERT_TRUE (host.processor.loadStateChunk (chunk.getData(), (int) chunk.getSize()));
    const auto saved = saveState (host.processor);
    EXPECT_TRUE (lantern::isBoundedXml (mutated::textOf (saved)));

    // The first elements in document order, the first attributes of each, every value cut.
    const auto xml = mutated::documentOf (saved);
    ASSERT_NE (xml, nullptr);
    int carried = 0;
    for (auto* element : xml->getChildWithTagNameIterator ("FUTURE"))
    {
        ++carried;
        ASSERT_EQ (element->getNumAttributes(), lantern::maxForeignAttributes);
        EXPECT_FALSE (element->hasAttribute (longName));
        for (int a = 0; a < lantern::maxForeignAttributes; ++a)
            EXPECT_EQ (element->getStringAttribute ("attribute" + juce::String (a)), value.substring (0, lantern::maxNameLength));
        carried += element->getNumChildElements();
    }
    EXPECT_EQ (carried, lantern::maxForeignElements);
    EXPECT_EQ (xml->getChildByName ("FUTURE")->getNumChildElements(), futurePoints);

    ProcessorHarness reopened;
    ASSERT_TRUE (reopened.processor.loadStateChunk (saved.getData(), (int) saved.getSize()));
    EXPECT_EQ (saveState (reopened.processor), saved);
}

// Unknown attributes on the root and on known entries have a bound of their own: a document that
// brings more of them than travel, and as many unknown elements after the entries as travel, keeps
// the first attributes in document order and every one of the elements, and the save reopens.
TEST (StateRoundTrip, UnknownAttributesOnKnownElementsHaveABoundOfTheirOwn)
{
    // Names and values as long as travel, the values of the character that costs the most once
    // saved as an entity (ten bytes), one more attribute on the root than an element carries, and
    // on the entries more in all than their bound: both bounds reached at once.
    constexpr int rootAttributes = lantern::maxForeignAttributes + 1, entryAttributes = 6;
    const auto value = juce::String::repeatedString (juce::String::charToString (0x10fffd), lantern::maxNameLength + 8);
    const auto longName = "a" + juce::String::repeatedString ("b", lantern::maxNameLength);
    const auto futureName = [] (int a)
    {
        return juce::String::repeatedString ("f", lantern::maxNameLength - 2) + juce::String (a).paddedLeft ('0', 2);
    };
    const auto addFuture = [&] (juce::XmlElement& element, int count)
    {
        for (int a = 0; a < count; ++a)
            element.setAttribute (futureName (a), value);
    };

    auto state = mutated::documentOf (sourceState());
    ASSERT_NE (state, nullptr);
    addFuture (*state, rootAttributes);
    state->setAttribute (longName, value);
    juce::StringArray entries;
    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
    {
        addFuture (*param, entryAttributes);
        entries.add (param->getStringAttribute ("id"));
    }
    ASSERT_GT (lantern::maxForeignAttributes + entries.size() * entryAttributes, lantern::maxForeignEntryAttributes);
    for (int i = 0; i < lantern::maxForeignElements; ++i)
        addFuture (*state->createNewChildElement ("FUTURE"), lantern::maxForeignAttributes);

    const auto chunk = mutated::chunkOf (*state);
    ProcessorHarness host;
    ASSERT_TRUE (host.processor.loadStateChunk (chunk.getData(), (int) chunk.getSize()));
    const auto saved = saveState (host.processor);
    EXPECT_LT (saved.getSize(), (size_t) lantern::maxStateTextBytes / 2);
    ASSERT_TRUE (lantern::isBoundedXml (mutated::textOf (saved)));

    // In document order: the root, then the entries as far as their bound reaches, each with its
    // first attributes, cut, and never the one with the long name. The unknown elements after
    // them travel whole.
    const auto xml = mutated::documentOf (saved);
    ASSERT_NE (xml, nullptr);
    const auto expectCarried = [&] (const juce::XmlElement& element, int known, int carried, const juce::String& what)
    {
        ASSERT_EQ (element.getNumAttributes(), known + carried) << what;
        EXPECT_FALSE (element.hasAttribute (longName)) << what;
        for (int a = 0; a < carried; ++a)
            EXPECT_EQ (element.getStringAttribute (futureName (a)), value.substring (0, lantern::maxNameLength)) << what;
    };
    expectCarried (*xml, 1, lantern::maxForeignAttributes, "root");
    auto left = lantern::maxForeignEntryAttributes - lantern::maxForeignAttributes;
    for (const auto& id : entries)
    {
        const auto* entry = paramElement (*xml, id);
        ASSERT_NE (entry, nullptr) << id;
        const auto carried = juce::jmin (left, entryAttributes);
        expectCarried (*entry, 2, carried, id);
        left -= carried;
    }
    EXPECT_EQ (left, 0);
    int elements = 0;
    for (auto* element : xml->getChildWithTagNameIterator ("FUTURE"))
        expectCarried (*element, 0, lantern::maxForeignAttributes, "FUTURE " + juce::String (elements++));
    EXPECT_EQ (elements, lantern::maxForeignElements);

    ProcessorHarness reopened;
    ASSERT_TRUE (reopened.processor.loadStateChunk (saved.getData(), (int) saved.getSize()));
    EXPECT_EQ (saveState (reopened.processor), saved);
}

// A name longer than any Lantern writes stays behind, measured in bytes: on the root, on a known
// entry and as an element's own. Letters outside the basic plane take four bytes each.
TEST (StateRoundTrip, UnknownNamesAreBoundedInBytes)
{
    const auto wide = [] (int letters) { return juce::String::repeatedString (juce::String::charToString (0x20000), letters); };
    const juce::Identifier fits (wide (lantern::maxNameLength / 4)), over (wide (lantern::maxNameLength / 4 + 1));

    ProcessorHarness host;
    juce::ValueTree tree ("PARAMS"), entry ("PARAM");
    entry.setProperty ("id", "drive", nullptr);
    entry.setProperty ("value", 3.0, nullptr);
    tree.appendChild (entry, nullptr);
    for (auto* element : { &tree, &entry })
    {
        element->setProperty (fits, "kept", nullptr);
        element->setProperty (over, "dropped", nullptr);
    }
    tree.appendChild (juce::ValueTree (fits), nullptr);
    tree.appendChild (juce::ValueTree (over), nullptr);

    host.processor.sanitiseState (tree);

    const auto drive = tree.getChildWithProperty ("id", "drive");
    for (const auto& [what, element] : { std::pair { "root", tree }, std::pair { "entry", drive } })
    {
        EXPECT_EQ (element[fits].toString(), "kept") << what;
        EXPECT_FALSE (element.hasProperty (over)) << what;
    }
    EXPECT_TRUE (tree.getChildWithName (fits).isValid());
    EXPECT_FALSE (tree.getChildWithName (over).isValid());
}

TEST (StateRoundTrip, NamesSetFromOutsideAreCutToo)
{
    ProcessorHarness host;
    auto& p = host.processor;
    const auto huge = mutated::nonAsciiText (100000);

    p.setPresetIdentity (huge, "user:" + huge);
    EXPECT_EQ (p.getPresetName().length(), lantern::maxNameLength);
    EXPECT_EQ (p.getPresetSource().length(), lantern::maxSourceLength);
    p.setPresetName (huge);
    EXPECT_EQ (p.getPresetName().length(), lantern::maxNameLength);
    p.setMacroName (0, huge);
    EXPECT_EQ (p.getMacroName (0).length(), lantern::maxNameLength);

    const auto saved = saveState (p);
    EXPECT_TRUE (lantern::isBoundedXml (mutated::textOf (saved)));
    ProcessorHarness reopened;
    ASSERT_TRUE (reopened.processor.loadStateChunk (saved.getData(), (int) saved.getSize()));
    EXPECT_EQ (reopened.processor.getMacroName (0), p.getMacroName (0));
    EXPECT_EQ (reopened.processor.getPresetSource(), p.getPresetSource());
}

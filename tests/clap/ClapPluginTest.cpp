/*
 * Exercises the built CLAP plug-in through a test host the way a real host would. It covers the
 * module's exports and descriptor, instance creation with the host's timer and descriptor
 * callbacks, and the parameter list with its text conversions. It also renders on a thread of its
 * own while heap allocations are counted, saves and loads state through short, failing and
 * malformed streams, and checks latency, tail and editor embedding in an X11 window. The helpers
 * in the anonymous namespaces wrap extension calls and report failures with EXPECT while still
 * returning a value, so one bad parameter does not stop the loop over the rest. Each test makes
 * its own PluginInstance; only the module is shared.
 */
#include "AllocationCounter.h"
#include "ClapModule.h"
#include "ClapTestHost.h"
#include "X11ParentWindow.h"

#include "tests/support/RefusedNames.h"
#include "tests/support/ScopedLocale.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <set>
#include <thread>

using namespace lantern::clap_test;

namespace
{
// Keeps the raw info beside a stepped test, since several tests branch on that flag.
struct ParamInfo
{
    clap_param_info_t info;
    bool stepped() const { return (info.flags & CLAP_PARAM_IS_STEPPED) != 0; }
};

// Collects every parameter's info in index order. A failed get_info is reported with its index,
// and the zeroed info still goes in, so the list keeps one entry per index the plug-in counts.
std::vector<ParamInfo> parameterInfos (const PluginInstance& instance)
{
    std::vector<ParamInfo> infos;
    const auto count = instance.params->count (instance.plugin);

    for (std::uint32_t i = 0; i < count; ++i)
    {
        ParamInfo p {};
        EXPECT_TRUE (instance.params->get_info (instance.plugin, i, &p.info)) << i;
        infos.push_back (p);
    }

    return infos;
}

double valueOf (const PluginInstance& instance, clap_id id)
{
    // Starts as NaN, so a failed read fails every range and equality check that follows instead of
    // passing as 0.
    double value = std::nan ("");
    EXPECT_TRUE (instance.params->get_value (instance.plugin, id, &value)) << id;
    return value;
}

std::string textOf (const PluginInstance& instance, clap_id id, double value)
{
    // A zeroed 256-byte buffer: a refused call returns an empty string, which the text tests
    // reject.
    char text[256] = {};
    EXPECT_TRUE (instance.params->value_to_text (instance.plugin, id, value, text, sizeof (text))) << id;
    return text;
}

// A value away from the default, on the parameter's grid when it is stepped.
double distinctValue (const clap_param_info_t& info, double fraction)
{
    // For a stepped range of 0 to 10 at fraction 0.35 this gives 3.5, which rounds to 4. Fractions
    // 0 and 1 give the ends exactly.
    auto value = info.min_value + (info.max_value - info.min_value) * fraction;

    if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0)
        value = std::round (value);

    return value;
}

// Writes through a stream that takes at most `chunk` bytes per call (0: everything).
std::vector<char> saveState (const PluginInstance& instance, std::size_t chunk = 0)
{
    // With chunk 0 each write takes all it is given. Otherwise it takes at most chunk bytes and
    // returns that count, so the plug-in must write the rest again. A 12-byte write with chunk 5
    // takes 5.
    struct Sink
    {
        std::vector<char> bytes;
        std::size_t chunk;
    } sink { {}, chunk };

    clap_ostream_t stream {};
    stream.ctx = &sink;
    stream.write = [] (const clap_ostream_t* s, const void* buffer, std::uint64_t size) -> std::int64_t
    {
        auto& target = *static_cast<Sink*> (s->ctx);
        const auto n = target.chunk == 0 ? size : std::min<std::uint64_t> (size, target.chunk);
        target.bytes.insert (target.bytes.end(), static_cast<const char*> (buffer), static_cast<const char*> (buffer) + n);
        return (std::int64_t) n;
    };

    EXPECT_TRUE (instance.state->save (instance.plugin, &stream));
    return sink.bytes;
}

// Reads from `bytes` at most `chunk` bytes per call; after `failAfter` bytes every read fails.
bool loadState (const PluginInstance& instance, const std::vector<char>& bytes, std::size_t chunk,
                std::size_t failAfter = SIZE_MAX)
{
    // Holds the caller's vector by reference; the vector outlives the load call, which returns
    // before this function does.
    struct Source
    {
        const std::vector<char>& bytes;
        std::size_t chunk, failAfter, position = 0;
    } source { bytes, chunk, failAfter };

    clap_istream_t stream {};
    stream.ctx = &source;
    stream.read = [] (const clap_istream_t* s, void* buffer, std::uint64_t size) -> std::int64_t
    {
        auto& from = *static_cast<Source*> (s->ctx);

        // Once failAfter bytes have been read, every further read returns -1, which a CLAP stream
        // uses to report an error.
        if (from.position >= from.failAfter)
            return -1;

        // The smallest of the request, the chunk and what remains. For example, 100 bytes at
        // position 98 with chunk 64 give 2, and at the end 0, the end of the stream.
        const auto n = std::min<std::uint64_t> ({ size, (std::uint64_t) from.chunk, (std::uint64_t) (from.bytes.size() - from.position) });

        // An empty vector's data() may be null, and memcpy from null is undefined even for 0 bytes.
        if (n > 0)
            std::memcpy (buffer, from.bytes.data() + from.position, n);
        from.position += n;
        return (std::int64_t) n;
    };

    return instance.state->load (instance.plugin, &stream);
}

// The parameter IDs the state chunk names (binary XML: a small header, then the XML text).
std::set<std::string> parameterIdsInState (const std::vector<char>& state)
{
    // The header bytes go into the text too. The pattern only matches PARAM elements, and the set
    // drops an id named twice.
    const std::string text (state.begin(), state.end());
    // Capture 1 is the value of an id attribute anywhere in the start tag; \b keeps an attribute
    // such as paramid from matching.
    const std::regex pattern (R"(<PARAM\s[^>]*\bid="([^"]+)\")");
    std::set<std::string> ids;

    for (auto it = std::sregex_iterator (text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        ids.insert ((*it)[1].str());

    return ids;
}

// A state chunk as the plug-in lays it out (magic number, text length, text, zero) around any text.
std::vector<char> chunkOf (const std::string& text)
{
    // The four leading bytes copy the plug-in's own, followed by the text length as four
    // little-endian bytes. A 300-byte text gives 0x2C, 0x01, 0, 0.
    std::vector<char> chunk { 0x56, 0x43, 0x32, 0x21 };
    for (int shift = 0; shift < 32; shift += 8)
        chunk.push_back ((char) ((text.size() >> shift) & 0xff));
    chunk.insert (chunk.end(), text.begin(), text.end());
    // The terminating zero follows the text and is not counted in the length.
    chunk.push_back (0);
    return chunk;
}

// The text inside a chunk the plug-in wrote.
std::string chunkText (const std::vector<char>& chunk)
{
    std::uint32_t length = 0;
    // Reads the little-endian length from bytes 4 to 7 and returns that many bytes from offset 8,
    // leaving out the trailing zero. at() throws on a chunk shorter than 8 bytes.
    for (int i = 0; i < 4; ++i)
        length |= (std::uint32_t) (unsigned char) chunk.at ((std::size_t) (4 + i)) << (8 * i);
    return { chunk.begin() + 8, chunk.begin() + 8 + (std::ptrdiff_t) length };
}

void setParameterThroughFlush (const PluginInstance& instance, clap_id id, double value)
{
    EventList events;
    // One value event at time 0, delivered through flush, as a host does when the plug-in is not
    // processing.
    events.paramValue (0, id, value);
    OutputEvents out;
    instance.params->flush (instance.plugin, events.input(), out.output());
    EXPECT_TRUE (out.events.empty()) << "host changes must not be echoed back";
}
} // namespace

//==============================================================================
TEST (ClapModule, ExportsOnlyTheEntryWithOneDescribedPlugin)
{
    const auto& module = ClapModule::get();
    ASSERT_NE (module.factory, nullptr) << module.error;

    EXPECT_EQ (module.entry->clap_version.major, 1u);
    EXPECT_EQ (module.entry->clap_version.minor, 2u);
    EXPECT_EQ (module.entry->clap_version.revision, 7u);
    // An unknown factory id must give null.
    EXPECT_EQ (module.entry->get_factory ("clap.no-such-factory"), nullptr);

    // The shared code's symbols stay inside the module.
    EXPECT_EQ (dlsym (module.handle, "createPluginFilter"), nullptr);
    EXPECT_EQ (dlsym (module.handle, "_ZN4juce14MessageManager11getInstanceEv"), nullptr);

    ASSERT_EQ (module.factory->get_plugin_count (module.factory), 1u);
    // Index 1 is past the only plug-in and must give null.
    EXPECT_EQ (module.factory->get_plugin_descriptor (module.factory, 1), nullptr);

    const auto* d = module.factory->get_plugin_descriptor (module.factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->clap_version.major, 1u);
    EXPECT_EQ (d->clap_version.minor, 2u);
    EXPECT_EQ (d->clap_version.revision, 7u);
    EXPECT_STREQ (d->id, "com.sorrelharbor.lantern");
    EXPECT_STREQ (d->name, "Lantern");
    EXPECT_STREQ (d->description, "Lantern");
    EXPECT_STREQ (d->vendor, "Sorrel Harbor");
    EXPECT_STREQ (d->version, "0.6.0");
    ASSERT_NE (d->url, nullptr);
    ASSERT_NE (d->manual_url, nullptr);
    ASSERT_NE (d->support_url, nullptr);

    std::vector<std::string> features;
    // The features array ends with a null entry; a null array gives an empty list.
    for (auto* const* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);

    EXPECT_EQ (features, (std::vector<std::string> { "instrument", "synthesizer", "bass", "phase distortion" }));

    TestHost host;
    // Only the plug-in's own id creates an instance.
    EXPECT_EQ (module.factory->create_plugin (module.factory, host.get(), "com.example.other"), nullptr);

    auto draftHost = *host.get();
    // A host reporting a version below 1.0 fails CLAP's compatibility rule, so no instance may be
    // made for it.
    draftHost.clap_version = { 0, 19, 0 };
    EXPECT_EQ (module.factory->create_plugin (module.factory, &draftHost, "com.sorrelharbor.lantern"), nullptr);
}

TEST (ClapInstance, DrivesJuceThroughTheHostsTimerAndDescriptors)
{
    auto instance = std::make_unique<PluginInstance>();
    ASSERT_NE (instance->params, nullptr);

    auto& host = *instance->host;
    EXPECT_FALSE (host.timers.empty()) << "no timer registered";
    EXPECT_FALSE (host.fds.empty()) << "JUCE's message queue descriptor not registered";
    EXPECT_EQ (host.threadViolations.load(), 0);

    host.pump (instance->plugin, std::chrono::milliseconds (50));

    // The plug-in is destroyed by hand while its host lives on, so the host's lists can be checked
    // afterwards. Nulling the pointer keeps ~PluginInstance from destroying it again.
    instance->plugin->destroy (instance->plugin);
    instance->plugin = nullptr;
    EXPECT_TRUE (host.timers.empty()) << "timer left registered after destroy";
    EXPECT_TRUE (host.fds.empty()) << "descriptors left registered after destroy";
}

TEST (ClapInstance, HandsJucesDescriptorsToTheNextHostWhenTheServingInstanceGoes)
{
    auto first = std::make_unique<PluginInstance>();
    PluginInstance second;
    ASSERT_NE (first->params, nullptr);
    ASSERT_NE (second.params, nullptr);

    EXPECT_FALSE (first->host->fds.empty());
    // Only one host at a time watches JUCE's descriptors; the second instance gets its own timers
    // but no descriptors.
    EXPECT_TRUE (second.host->fds.empty()) << "one descriptor watched by two hosts runs its callback twice";
    EXPECT_FALSE (second.host->timers.empty());

    // Copied before the reset, since the first host goes away with its instance.
    const auto watched = first->host->fds;
    first.reset();

    // Destroying the serving instance hands the very same descriptors to the remaining host, which
    // must then pump them without a thread violation.
    EXPECT_EQ (second.host->fds, watched);
    second.host->pump (second.plugin, std::chrono::milliseconds (30));
    EXPECT_EQ (second.host->threadViolations.load(), 0);
}

TEST (ClapInstance, OffersOneStereoOutputAndOneNoteInput)
{
    PluginInstance instance;
    ASSERT_NE (instance.audioPorts, nullptr);
    ASSERT_NE (instance.notePorts, nullptr);

    // count's second argument picks inputs: there are none for audio and one for notes.
    EXPECT_EQ (instance.audioPorts->count (instance.plugin, true), 0u);
    ASSERT_EQ (instance.audioPorts->count (instance.plugin, false), 1u);

    clap_audio_port_info_t audio {};
    ASSERT_TRUE (instance.audioPorts->get (instance.plugin, 0, false, &audio));
    EXPECT_EQ (audio.channel_count, 2u);
    EXPECT_NE (audio.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
    EXPECT_STREQ (audio.port_type, CLAP_PORT_STEREO);
    // No input port exists to share a buffer with, so there is no in-place pair.
    EXPECT_EQ (audio.in_place_pair, CLAP_INVALID_ID);
    EXPECT_FALSE (instance.audioPorts->get (instance.plugin, 1, false, &audio));

    EXPECT_EQ (instance.notePorts->count (instance.plugin, false), 0u);
    ASSERT_EQ (instance.notePorts->count (instance.plugin, true), 1u);

    clap_note_port_info_t notes {};
    ASSERT_TRUE (instance.notePorts->get (instance.plugin, 0, true, &notes));
    EXPECT_EQ (notes.supported_dialects, (std::uint32_t) (CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ (notes.preferred_dialect, (std::uint32_t) CLAP_NOTE_DIALECT_CLAP);
}

//==============================================================================
TEST (ClapParams, IdsAreUniqueAndEqualToJuceVst3Ids)
{
    PluginInstance instance;
    ASSERT_NE (instance.params, nullptr);

    // Every parameter of Lantern's layout, and nothing the wrapper adds (no bypass, no program).
    const auto infos = parameterInfos (instance);
    // 361 is the size of the processor's layout; a bypass or program parameter added by the
    // wrapper would raise it.
    EXPECT_EQ (infos.size(), 361u);
    std::set<clap_id> clapIds;

    for (const auto& p : infos)
    {
        EXPECT_TRUE (clapIds.insert (p.info.id).second) << "duplicate id " << p.info.id;
        // Ids stay below 2^31, like the VST3 ids they must equal.
        EXPECT_EQ (p.info.id & 0x80000000u, 0u);
        EXPECT_GT (std::strlen (p.info.name), 0u);
        EXPECT_LE (p.info.min_value, p.info.default_value) << p.info.name;
        EXPECT_LE (p.info.default_value, p.info.max_value) << p.info.name;
        EXPECT_NE (p.info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << p.info.name;

        const auto value = valueOf (instance, p.info.id);
        EXPECT_GE (value, p.info.min_value) << p.info.name;
        EXPECT_LE (value, p.info.max_value) << p.info.name;

        // A stepped parameter must read back a whole number even at its default.
        if (p.stepped())
            EXPECT_EQ (value, std::round (value)) << p.info.name;
    }

    // The index one past the last must be refused. The info pointer is null, so a plug-in that
    // wrote before checking the index would crash here.
    EXPECT_FALSE (instance.params->get_info (instance.plugin, (std::uint32_t) infos.size(), nullptr));

    // Every parameter the state names must be reachable under the id its VST3 twin has.
    std::set<clap_id> vst3Ids;
    for (const auto& id : parameterIdsInState (saveState (instance)))
        vst3Ids.insert (vst3ParameterId (id));

    // Equal sets: every CLAP id is the VST3 id of some parameter the state names, and every such
    // id is a CLAP id.
    EXPECT_EQ (clapIds, vst3Ids);

    // The formula itself, on IDs of known hash (String::hashCode of JUCE 7.0.5).
    EXPECT_EQ (vst3ParameterId ("a"), 97u);
    // 97 * 31 + 98 = 3105: each character adds its code to 31 times the hash so far.
    EXPECT_EQ (vst3ParameterId ("ab"), 97u * 31u + 98u);
    EXPECT_EQ (vst3ParameterId ("macro1Value"), 1447799436u);   // sign bit cleared
    EXPECT_EQ (vst3ParameterId ("osc1Wave"), 2044354347u);

    double unused = 0;
    // 0xffffffff is CLAP_INVALID_ID and names no parameter.
    EXPECT_FALSE (instance.params->get_value (instance.plugin, 0xffffffffu, &unused));
}

TEST (ClapParams, WholeNumberParametersAreSteppedAndReadBackWhole)
{
    PluginInstance instance;
    ASSERT_NE (instance.params, nullptr);
    const auto infos = parameterInfos (instance);

    // The ones a host most often sends fractions to, by their host names.
    std::set<std::string> mustBeStepped { "osc 1 semitone", "osc 2 semitone", "osc 1 fine", "osc 2 fine",
                                          "sub semitone", "sub fine", "arp octaves", "pattern root" };
    // Each name found stepped is erased here; any names left at the end are reported as failures.
    for (const auto& p : infos)
    {
        if (! p.stepped())
            continue;

        mustBeStepped.erase (p.info.name);
        SCOPED_TRACE (p.info.name);
        EXPECT_EQ (p.info.min_value, std::round (p.info.min_value));
        EXPECT_EQ (p.info.max_value, std::round (p.info.max_value));
        EXPECT_EQ (p.info.default_value, std::round (p.info.default_value));

        // A host sending a fraction anyway reads back the whole number the plug-in uses, and the
        // same text for both.
        const auto sent = std::min (p.info.min_value + 2.28, p.info.max_value);
        setParameterThroughFlush (instance, p.info.id, sent);
        const auto read = valueOf (instance, p.info.id);
        EXPECT_EQ (read, std::round (read));
        EXPECT_LE (std::abs (read - sent), 0.5);
        // The text for the fraction and for the whole number must agree, so a host shows the value
        // the plug-in uses.
        EXPECT_EQ (textOf (instance, p.info.id, read), textOf (instance, p.info.id, sent));
        EXPECT_EQ (valueOf (instance, p.info.id), read) << "reads back the same each time";
    }

    for (const auto& name : mustBeStepped)
        ADD_FAILURE() << name << " is not stepped";
}

TEST (ClapParams, TextRoundTripsThroughTheParametersOwnFunctions)
{
    PluginInstance instance;
    ASSERT_NE (instance.params, nullptr);

    for (const auto& p : parameterInfos (instance))
    {
        // Both ends and one point inside the range, snapped to the grid for stepped parameters.
        for (const auto fraction : { 0.0, 0.3, 1.0 })
        {
            const auto value = distinctValue (p.info, fraction);
            const auto text = textOf (instance, p.info.id, value);
            ASSERT_FALSE (text.empty()) << p.info.name;

            double parsed = std::nan ("");
            ASSERT_TRUE (instance.params->text_to_value (instance.plugin, p.info.id, text.c_str(), &parsed))
                << p.info.name << " '" << text << "'";
            // Compared as text, not as values: formatting may round, but the text must survive a
            // parse and a reformat unchanged.
            EXPECT_EQ (textOf (instance, p.info.id, parsed), text) << p.info.name;
        }

        double parsed = 0;
        // Empty and null text must both be refused for every parameter.
        EXPECT_FALSE (instance.params->text_to_value (instance.plugin, p.info.id, "", &parsed)) << p.info.name;
        EXPECT_FALSE (instance.params->text_to_value (instance.plugin, p.info.id, nullptr, &parsed)) << p.info.name;
    }

    // An unknown id is refused in both directions.
    char text[8];
    double parsed = 0;
    EXPECT_FALSE (instance.params->value_to_text (instance.plugin, 0xffffffffu, 0.0, text, sizeof (text)));
    EXPECT_FALSE (instance.params->text_to_value (instance.plugin, 0xffffffffu, "1", &parsed));
}

// A host offers what its user typed; text that names no value must be refused, not read as the
// parameter's first or lowest value.
TEST (ClapParams, TextIsALabelOrANumberInRangeOrItIsRefused)
{
    PluginInstance instance;
    ASSERT_NE (instance.params, nullptr);
    const auto infos = parameterInfos (instance);

    struct Case
    {
        const char* name;
        const char* text;
        bool accepted;
        double value;
    };

    // Each case names a parameter by its host name, the text typed and, when accepted, the value
    // expected. For sub octave, -1 and +2 give 1.0 and 4.0, their positions in the choice list. So
    // a label is matched before the text is read as an index, which for -1 would be refused.
    const Case cases[] = {
        // choices: a label in any case, or an index in the list
        { "osc 1 wave", "not a number at all", false, 0.0 },
        { "osc 1 wave", " SAW ", true, 0.0 },
        { "osc 1 wave", "3", true, 3.0 },
        { "osc 1 wave", "99", false, 0.0 },
        { "osc 1 wave", "-1", false, 0.0 },
        { "osc 1 wave", "3 apples", false, 0.0 },
        { "sub octave", "-1", true, 1.0 },
        { "sub octave", "+2", true, 4.0 },
        // switches
        { "osc 1 sync", "ON", true, 1.0 },
        { "osc 1 sync", "off", true, 0.0 },
        { "osc 1 sync", "1", true, 1.0 },
        { "osc 1 sync", "true", true, 1.0 },
        { "osc 1 sync", "yes", false, 0.0 },
        { "osc 1 sync", "2", false, 0.0 },
        // floats, with the units their texts write
        { "cutoff", "2.5 kHz", true, 2500.0 },
        { "cutoff", "440", true, 440.0 },
        { "cutoff", "not a number at all", false, 0.0 },
        { "cutoff", "30 kHz", false, 0.0 },
        { "cutoff", "5 Hz", false, 0.0 },
        { "cutoff", "-", false, 0.0 },
        { "delay time", "250 ms", true, 250.0 },
        { "delay time", "2000 ms", false, 0.0 },
        { "osc 1 pw", "50%", true, 0.5 },
        { "osc 1 pw", "99%", false, 0.0 },
        // whole-number floats
        { "osc 1 semitone", "-24", true, -24.0 },
        { "osc 1 semitone", "7", true, 7.0 },
        { "osc 1 semitone", "25", false, 0.0 },
        { "osc 1 semitone", "up", false, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + " '" + c.text + "'");
        const auto found = std::find_if (infos.begin(), infos.end(), [&] (const ParamInfo& p) { return std::strcmp (p.info.name, c.name) == 0; });
        ASSERT_NE (found, infos.end());

        // Pre-filled with a value no case expects; it is only compared when the text was accepted.
        double parsed = -12345.0;
        EXPECT_EQ (instance.params->text_to_value (instance.plugin, found->info.id, c.text, &parsed), c.accepted);

        // The tolerance scales with the range: 1e-4 of a 0 to 1 range is 0.0001.
        if (c.accepted)
            EXPECT_NEAR (parsed, c.value, 1e-4 * (found->info.max_value - found->info.min_value));
    }
}

TEST (ClapParams, FlushWhileInactiveSetsValuesWithoutEchoingThem)
{
    PluginInstance instance;
    ASSERT_NE (instance.params, nullptr);

    // The ends of a range are exact on every parameter's grid, snapped or not.
    for (const auto& p : parameterInfos (instance))
    {
        // The tolerance is a millionth of the range, so a parameter spanning 0 to 20000 may be off
        // by 0.02.
        const auto range = p.info.max_value - p.info.min_value;

        for (const auto target : { p.info.max_value, p.info.min_value })
        {
            setParameterThroughFlush (instance, p.info.id, target);
            EXPECT_NEAR (valueOf (instance, p.info.id), target, 1e-6 * range) << p.info.name;
        }

        // Out-of-range and non-finite values clamp or are ignored, never leave the range.
        setParameterThroughFlush (instance, p.info.id, p.info.max_value + 1000.0);
        EXPECT_NEAR (valueOf (instance, p.info.id), p.info.max_value, 1e-6 * range) << p.info.name;
        // The NaN follows the maximum, so ignoring it must leave the maximum in place.
        setParameterThroughFlush (instance, p.info.id, std::nan (""));
        EXPECT_NEAR (valueOf (instance, p.info.id), p.info.max_value, 1e-6 * range) << p.info.name;
        setParameterThroughFlush (instance, p.info.id, p.info.min_value - 1000.0);
        EXPECT_NEAR (valueOf (instance, p.info.id), p.info.min_value, 1e-6 * range) << p.info.name;
    }

    // Setting values through flush must not make the plug-in ask the host for another flush.
    EXPECT_EQ (instance.host->flushRequests.load(), 0);
}

//==============================================================================
namespace
{
// Both channels of every rendered frame, plus the allocation and error counts summed over all
// blocks.
struct Render
{
    std::vector<float> left, right;
    std::size_t allocations = 0;
    int errors = 0;
};

// Renders `totalFrames` in blocks of `blockSize` on a thread of its own, as a host's audio
// thread would, with a note held for the first half and a few MIDI-dialect messages.
Render renderNote (PluginInstance& instance, std::uint32_t blockSize, std::uint32_t totalFrames)
{
    Render render;

    std::thread audio ([&]
    {
        // Tells the test host which thread is the audio thread before processing starts there.
        instance.host->setAudioThread (std::this_thread::get_id());
        instance.plugin->start_processing (instance.plugin);

        // Buffers of blockSize frames; a shorter last block fills only the first frames, and only
        // those are appended.
        std::vector<float> left (blockSize), right (blockSize);
        float* channels[] = { left.data(), right.data() };
        clap_audio_buffer_t output {};
        output.data32 = channels;
        output.channel_count = 2;

        EventList events;
        OutputEvents out;
        events.noteOn (0, 0, 0.0);   // reserves the event storage before the counted blocks
        events.noteOff (0, 0);
        events.midi (0, 0, 0, 0);
        events.midi (0, 0, 0, 0);
        events.clear();
        // Room for every frame, so appending blocks does not reallocate.
        render.left.reserve (totalFrames);
        render.right.reserve (totalFrames);

        clap_event_transport_t transport {};
        // Header fields: the event's size, time 0, the core event space, the transport type and no
        // flags.
        transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
        transport.tempo = 128.0;

        // Half way is frame 12000 of 24000; the pitch bend and mod wheel go at a quarter, frame
        // 6000.
        const auto releaseAt = totalFrames / 2;
        std::uint32_t done = 0;

        // The last block is shortened to what is left: 24000 frames in blocks of 17 end on a block
        // of 13.
        for (int block = 0; done < totalFrames; ++block)
        {
            const auto frames = std::min (blockSize, totalFrames - done);
            events.clear();

            if (block == 0)
                events.noteOn (0, 45, 0.9);

            // True only for the block holding frame 6000, and the event's time is its offset
            // inside that block. With blocks of 17, that block starts at frame 5984 and the offset
            // is 16.
            if (done <= releaseAt / 2 && releaseAt / 2 < done + frames)
            {
                events.midi (releaseAt / 2 - done, 0xe0, 0x00, 0x50);   // pitch bend up
                events.midi (releaseAt / 2 - done, 0xb0, 1, 100);       // mod wheel
            }

            if (done <= releaseAt && releaseAt < done + frames)
                events.noteOff (releaseAt - done, 45);

            clap_process_t process {};
            process.steady_time = done;
            process.frames_count = frames;
            process.transport = &transport;
            process.audio_outputs = &output;
            process.audio_outputs_count = 1;
            process.in_events = events.input();
            process.out_events = out.output();

            clap_process_status status = CLAP_PROCESS_ERROR;

            {
                // Every block counts, the first included: a host's audio thread is never the
                // place for a first-time allocation.
                const AllocationCounter counter;
                // The counter lives only around the process call, so the buffer appends and event
                // setup are not counted.
                status = instance.plugin->process (instance.plugin, &process);
                render.allocations += counter.allocations();
            }

            if (status == CLAP_PROCESS_ERROR)
                ++render.errors;

            render.left.insert (render.left.end(), left.begin(), left.begin() + frames);
            render.right.insert (render.right.end(), right.begin(), right.begin() + frames);
            // Advances the song position by the block's length in beats at 128 per minute and 48
            // kHz, in CLAP's fixed-point beat units. A 512-frame block adds 512 / 48000 * 128 /
            // 60, about 0.0228 beats.
            transport.song_pos_beats += (clap_beattime) (frames / 48000.0 * 128.0 / 60.0 * (double) CLAP_BEATTIME_FACTOR);
            done += frames;
        }

        instance.plugin->stop_processing (instance.plugin);
    });

    // Joined before returning, so render is complete and the captured locals are no longer
    // touched.
    audio.join();
    return render;
}

double rms (const std::vector<float>& samples, std::size_t begin, std::size_t end)
{
    double sum = 0.0;
    for (auto i = begin; i < end; ++i)
        sum += (double) samples[i] * samples[i];
    // An empty range gives 0 rather than dividing by zero.
    return end > begin ? std::sqrt (sum / (double) (end - begin)) : 0.0;
}
} // namespace

TEST (ClapProcess, RendersANoteOnTheAudioThreadAtEveryBlockSize)
{
    constexpr std::uint32_t totalFrames = 24000;
    std::vector<double> levels;

    // One frame per block, an odd size, a typical size, and the full activated maximum.
    for (const auto blockSize : { 1u, 17u, 64u, 512u })
    {
        SCOPED_TRACE (blockSize);
        PluginInstance instance;
        ASSERT_TRUE (instance.activate (48000.0, 512));

        if (blockSize == 1)
        {
            // The counter must see allocations made inside the module, or a count of 0 means
            // nothing. Saving a state allocates there; the stream here discards without allocating.
            clap_ostream_t discard {};
            discard.write = [] (const clap_ostream_t*, const void*, std::uint64_t size) { return (std::int64_t) size; };
            const AllocationCounter counter;
            ASSERT_TRUE (instance.state->save (instance.plugin, &discard));
            ASSERT_GT (counter.allocations(), 0u) << "allocations inside the plug-in are not counted";
        }

        const auto render = renderNote (instance, blockSize, totalFrames);
        EXPECT_EQ (render.errors, 0);
        EXPECT_EQ (render.allocations, 0u) << "process allocated";
        EXPECT_EQ (instance.host->threadViolations.load(), 0);

        ASSERT_EQ (render.left.size(), totalFrames);
        const auto finite = [] (float x) { return std::isfinite (x); };
        EXPECT_TRUE (std::all_of (render.left.begin(), render.left.end(), finite));
        EXPECT_TRUE (std::all_of (render.right.begin(), render.right.end(), finite));

        // Measured over the first half, while the note is held.
        levels.push_back (rms (render.left, 0, totalFrames / 2));
    }

    // The init sound must be heard at every block size, at a comparable level: a block size that
    // loses notes or drops samples shows up as silence or as a level far from the others.
    const auto loudest = *std::max_element (levels.begin(), levels.end());
    EXPECT_GT (loudest, 1.0e-3) << "the note is not audible";

    // Each level must exceed half the loudest: with a loudest of 0.2, anything at or below 0.1
    // fails.
    for (const auto level : levels)
        EXPECT_GT (level, loudest * 0.5) << "levels at block sizes 1, 17, 64, 512: " << levels[0] << ", "
                                         << levels[1] << ", " << levels[2] << ", " << levels[3];
}

TEST (ClapProcess, RefusesToProcessOutsideItsActivation)
{
    PluginInstance instance;
    // Fixed 64-frame buffers, long enough for every case's block.
    float left[64] = {}, right[64] = {};
    float* channels[] = { left, right };
    clap_audio_buffer_t output {};
    output.data32 = channels;
    output.channel_count = 2;
    EventList events;
    OutputEvents out;

    struct Case
    {
        const char* what;
        bool activate;
        std::uint32_t maxFrames, frames;
        clap_process_status expected;
    };

    // One instance serves every case, and each case deactivates it at the end of its turn. So the
    // first case starts from an instance never activated, and later cases start inactive.
    const Case cases[] = {
        { "not activated", false, 0, 64, CLAP_PROCESS_ERROR },
        { "block longer than the activated maximum", true, 32, 64, CLAP_PROCESS_ERROR },
        { "block within the maximum", true, 64, 64, CLAP_PROCESS_CONTINUE },
        { "empty block", true, 64, 0, CLAP_PROCESS_CONTINUE },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.activate)
            ASSERT_TRUE (instance.activate (48000.0, c.maxFrames));

        clap_process_t process {};
        process.frames_count = c.frames;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = events.input();
        process.out_events = out.output();
        EXPECT_EQ (instance.plugin->process (instance.plugin, &process), c.expected);

        instance.deactivate();
    }

    // A zero sample rate or a zero maximum block is refused at activation.
    EXPECT_FALSE (instance.plugin->activate (instance.plugin, 0.0, 1, 512));
    EXPECT_FALSE (instance.plugin->activate (instance.plugin, 48000.0, 1, 0));
}

TEST (ClapProcess, ParameterEventsInsideABlockReachTheProcessor)
{
    PluginInstance instance;
    ASSERT_NE (instance.params, nullptr);
    const auto infos = parameterInfos (instance);

    if (infos.empty())
        GTEST_SKIP() << "the processor has no parameters yet";

    ASSERT_TRUE (instance.activate (48000.0, 256));

    std::vector<float> left (256), right (256);
    float* channels[] = { left.data(), right.data() };
    clap_audio_buffer_t output {};
    output.data32 = channels;
    output.channel_count = 2;

    EventList events;
    std::vector<double> targets;

    // Whichever end of its range a parameter is not at; the ends are exact on every grid.
    for (std::size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i].info;
        targets.push_back (valueOf (instance, info.id) == info.max_value ? info.min_value : info.max_value);
        // Event times are spread over the block by index. With 361 parameters, parameter 100 goes
        // at frame 25600 / 361, which truncates to 70, and the last goes at 255.
        events.paramValue ((std::uint32_t) (i * 256 / infos.size()), info.id, targets.back());
    }

    OutputEvents out;
    clap_process_t process {};
    process.frames_count = 256;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = events.input();
    process.out_events = out.output();

    instance.plugin->start_processing (instance.plugin);
    EXPECT_EQ (instance.plugin->process (instance.plugin, &process), CLAP_PROCESS_CONTINUE);
    instance.plugin->stop_processing (instance.plugin);

    // Read after stop_processing, so every event in the block has been applied.
    for (std::size_t i = 0; i < infos.size(); ++i)
        EXPECT_NEAR (valueOf (instance, infos[i].info.id), targets[i],
                     1e-6 * (infos[i].info.max_value - infos[i].info.min_value)) << infos[i].info.name;

    EXPECT_TRUE (out.events.empty()) << "host automation was echoed back as plug-in changes";
}

//==============================================================================
TEST (ClapState, SavedStateLoadsIntoASecondInstanceThroughShortReadsAndWrites)
{
    PluginInstance source;
    ASSERT_NE (source.state, nullptr);
    const auto infos = parameterInfos (source);

    // Every parameter is moved to 35 % of its range, so a load that ignores any one of them shows
    // up.
    for (const auto& p : infos)
        setParameterThroughFlush (source, p.info.id, distinctValue (p.info, 0.35));

    const auto state = saveState (source);
    ASSERT_FALSE (state.empty());
    EXPECT_EQ (saveState (source, 5), state) << "a stream taking 5 bytes per write must get the same bytes";

    // One read of 1 MiB takes the whole state at once; chunks of 3 and 1 force many short reads.
    for (const std::size_t chunk : { (std::size_t) 1 << 20, (std::size_t) 3, (std::size_t) 1 })
    {
        SCOPED_TRACE (chunk);
        PluginInstance target;
        ASSERT_TRUE (loadState (target, state, chunk));
        // Called directly, as a host calls it on its main thread; only after it is the rescan
        // count checked.
        target.plugin->on_main_thread (target.plugin);
        EXPECT_GE (target.host->valueRescans, 1) << "the host was not told to read the loaded values";

        for (const auto& p : infos)
            EXPECT_EQ (valueOf (target, p.info.id), valueOf (source, p.info.id)) << p.info.name;

        // Saving the loaded state must give back the same bytes.
        EXPECT_EQ (saveState (target), state);
    }
}

TEST (ClapState, RefusesEmptyFailingAndUnreadableStreamsWithoutChangingAnything)
{
    PluginInstance source;
    ASSERT_NE (source.state, nullptr);

    for (const auto& p : parameterInfos (source))
        setParameterThroughFlush (source, p.info.id, distinctValue (p.info, 0.8));

    // A state with every parameter at 80 % of its range; the cut and flipped cases are made from
    // it.
    const auto otherState = saveState (source);

    struct Case
    {
        const char* what;
        std::vector<char> bytes;
        std::size_t failAfter;
    };

    // cutTo keeps the first bytes; flipped toggles bit 0x20 of one byte.
    auto cutTo = [&otherState] (std::size_t length) { return std::vector<char> (otherState.begin(), otherState.begin() + (std::ptrdiff_t) length); };
    auto flipped = [&otherState] (std::size_t byte) { auto copy = otherState; copy[byte] ^= 0x20; return copy; };

    std::vector<char> noise (3000);
    // A fixed seed and a linear congruential step keep the noise identical on every run; each byte
    // is the top 8 bits of the step's result.
    std::uint32_t seed = 2026;
    for (auto& byte : noise)
        byte = (char) ((seed = seed * 1664525u + 1013904223u) >> 24);

    std::string deep;
    // 50 000 PARAM elements, each opening inside the last and none closed, wrapped in an otherwise
    // well-formed chunk.
    for (int i = 0; i < 50000; ++i)
        deep += "<PARAM>";
    const auto nested = chunkOf ("<PARAMS>" + deep + "</PARAMS>");

    // The 40 bytes of the cut after the opening tag are the 8-byte header and the first 32 bytes
    // of text.
    const Case cases[] = {
        { "empty stream", {}, SIZE_MAX },
        { "stream failing at once", otherState, 0 },
        { "stream failing half way", otherState, otherState.size() / 2 },
        { "random bytes", noise, SIZE_MAX },
        { "cut inside the header", cutTo (6), SIZE_MAX },
        { "cut after the opening tag", cutTo (40), SIZE_MAX },
        { "cut half way", cutTo (otherState.size() / 2), SIZE_MAX },
        { "cut inside the closing tag", cutTo (otherState.size() - 4), SIZE_MAX },
        { "magic number flipped", flipped (0), SIZE_MAX },
        { "nested 50 000 deep", nested, SIZE_MAX },
    };

    PluginInstance target;
    // The target's default state; after each refused case a new save must match it byte for byte,
    // showing nothing changed.
    const auto before = saveState (target);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Reads of 64 bytes, with failAfter making the stream fail part way in the failing cases.
        EXPECT_FALSE (loadState (target, c.bytes, 64, c.failAfter));
        EXPECT_EQ (saveState (target), before);
    }

    // Whatever it refused, it still takes every state it wrote itself, its own default included.
    EXPECT_TRUE (loadState (target, otherState, 64));
    EXPECT_EQ (saveState (target), otherState);
    EXPECT_TRUE (loadState (target, before, 64));
    EXPECT_EQ (saveState (target), before);
}

// A name XML refuses costs only what it names, in every locale: the state loads as it would
// without it. A root with such a name leaves no state and is refused.
TEST (ClapState, ANameXmlRefusesLeavesOutOnlyWhatItNames)
{
    namespace refused = lantern::test::refused_names;

    PluginInstance source;
    ASSERT_NE (source.state, nullptr);

    for (const auto& p : parameterInfos (source))
        setParameterThroughFlush (source, p.info.id, distinctValue (p.info, 0.35));

    // The text without its header, so names can be put in or left out and the result rewrapped
    // with chunkOf.
    const auto text = chunkText (saveState (source));
    PluginInstance plain, target;

    for (const auto* locale : lantern::test::hostLocales())
    {
        const lantern::test::ScopedLocale scoped (locale);
        ASSERT_TRUE (scoped.wasApplied()) << locale;

        for (const auto& place : refused::places)
        {
            // The same text with the refused name left out; what plain saves after loading it is
            // what target must save with the name in.
            ASSERT_TRUE (loadState (plain, chunkOf (refused::withoutName (text, place)), 64)) << place.what;
            const auto expected = saveState (plain);

            for (const auto& name : refused::names)
            {
                SCOPED_TRACE (std::string (locale) + ", " + place.what + ": " + name);
                ASSERT_TRUE (loadState (target, chunkOf (refused::withName (text, place, name)), 64));
                // EXPECT_TRUE on == reports a mismatch without printing both whole states.
                EXPECT_TRUE (saveState (target) == expected);
            }
        }

        for (const auto& name : refused::names)
        {
            SCOPED_TRACE (std::string (locale) + ", the root: " + name);
            // A refused root must leave the target as it was before the attempt.
            const auto before = saveState (target);
            EXPECT_FALSE (loadState (target, chunkOf (refused::withRootNamed (text, name)), 64));
            EXPECT_TRUE (saveState (target) == before);
        }
    }
}

//==============================================================================
TEST (ClapInstance, ReportsLatencyAndAnEightSecondTail)
{
    struct Case
    {
        double sampleRate;
        std::uint32_t tail;
    };

    // Eight seconds at each rate, for example 44100 * 8 = 352800 samples.
    for (const auto& c : { Case { 44100.0, 352800 }, Case { 48000.0, 384000 }, Case { 96000.0, 768000 } })
    {
        SCOPED_TRACE (c.sampleRate);
        PluginInstance instance;
        ASSERT_NE (instance.latency, nullptr);
        ASSERT_NE (instance.tail, nullptr);
        ASSERT_TRUE (instance.activate (c.sampleRate, 512));

        EXPECT_EQ (instance.tail->get (instance.plugin), c.tail);

        // The 2x oversampler's latency is a few samples; anything near a block means a wrong unit.
        const auto latency = instance.latency->get (instance.plugin);
        EXPECT_LT (latency, 64u);
        // The host is told of a latency change once when the latency is not zero, and not at all
        // when it is zero.
        EXPECT_EQ (instance.host->latencyChanges, latency != 0 ? 1 : 0);
    }
}

//==============================================================================
TEST (ClapGui, EmbedsTheEditorInAnX11ParentWindow)
{
    // A parent of 1400 by 1000; with no X display it does not open and the test is skipped.
    const X11ParentWindow parent (1400, 1000);

    if (! parent.isOpen())
        GTEST_SKIP() << "no X display";

    {
        PluginInstance instance;
        ASSERT_NE (instance.gui, nullptr);
        const auto* plugin = instance.plugin;
        const auto& gui = *instance.gui;

        EXPECT_TRUE (gui.is_api_supported (plugin, CLAP_WINDOW_API_X11, false));
        // Only embedded X11 is supported: floating windows and other window APIs are refused.
        EXPECT_FALSE (gui.is_api_supported (plugin, CLAP_WINDOW_API_X11, true));
        EXPECT_FALSE (gui.is_api_supported (plugin, CLAP_WINDOW_API_WIN32, false));
        EXPECT_FALSE (gui.create (plugin, CLAP_WINDOW_API_WAYLAND, false));

        ASSERT_TRUE (gui.create (plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_FALSE (gui.create (plugin, CLAP_WINDOW_API_X11, false)) << "a second editor for one instance";
        // Scale 1 is accepted and 0 is refused, and the editor cannot be resized.
        EXPECT_TRUE (gui.set_scale (plugin, 1.0));
        EXPECT_FALSE (gui.set_scale (plugin, 0.0));
        EXPECT_FALSE (gui.can_resize (plugin));

        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui.get_size (plugin, &width, &height));
        EXPECT_GT (width, 0u);
        EXPECT_GT (height, 0u);

        // A proposal 100 wider and half as tall is adjusted back to the editor's own size, and
        // setting any other size is refused.
        std::uint32_t proposedWidth = width + 100, proposedHeight = height / 2;
        EXPECT_TRUE (gui.adjust_size (plugin, &proposedWidth, &proposedHeight));
        EXPECT_EQ (proposedWidth, width);
        EXPECT_EQ (proposedHeight, height);
        EXPECT_FALSE (gui.set_size (plugin, width + 100, height));

        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent.id();
        ASSERT_TRUE (gui.set_parent (plugin, &window));
        EXPECT_TRUE (gui.show (plugin));
        // Pumped for 300 ms before the editor's window is counted among the parent's children.
        instance.host->pump (plugin, std::chrono::milliseconds (300));
        EXPECT_EQ (parent.childCount(), 1u) << "the editor's window is not a child of the host's";

        EXPECT_TRUE (gui.hide (plugin));
        instance.host->pump (plugin, std::chrono::milliseconds (50));
        gui.destroy (plugin);
        // After destroy the parent must have no child left and get_size must fail, since no editor
        // exists.
        instance.host->pump (plugin, std::chrono::milliseconds (100));
        EXPECT_EQ (parent.childCount(), 0u) << "the editor's window outlived destroy";
        EXPECT_FALSE (gui.get_size (plugin, &width, &height));
        EXPECT_EQ (instance.host->threadViolations.load(), 0);

        // A second editor after the first is gone, left for the instance's destroy to close.
        ASSERT_TRUE (gui.create (plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE (gui.set_parent (plugin, &window));
        instance.host->pump (plugin, std::chrono::milliseconds (100));
    }

    EXPECT_EQ (parent.childCount(), 0u);
}

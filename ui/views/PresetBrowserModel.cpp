/*
 * Holds the data behind the preset browser: the factory catalogue plus a scanned folder of user
 * presets, the category rail built over both, and the filtered result list with its selected
 * candidate. Every change to the search, chip, category or favourites runs through applyFilter,
 * which picks the scope, tests each entry and then calls updateCandidate. The views learn of
 * changes through the on... callbacks. Details shown for a preset are read from its document on
 * demand and cached by entry address. Results, candidate and cache all point into the entry
 * vectors, so they are cleared whenever a rescan replaces the user entries.
 */
#include "ui/views/PresetBrowserModel.h"

#include "processor/BoundedXml.h"
#include "processor/LanternAudioProcessor.h"
#include "ui/FileLimits.h"
#include "ui/UserPresetFiles.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

namespace lantern::ui::views
{
namespace
{
// Ids of the three fixed rail entries; entriesInScope, refresh and toggleFavourite compare against
// them to pick the scope.
const juce::String allId { "__all__" }, favouritesId { "__favourites__" }, userId { "__user__" };
// Prefixes of the processor's preset source, which currentPresetKey strips to get an entry key.
const juce::String factoryPrefix { "factory:" }, userPrefix { "user:" };

// Upper-case labels of modulation sources 0..16, in lantern::dsp::ModSource order.
constexpr std::array<const char*, 17> sourceUpperLabels {
    "OFF", "VEL", "KEY", "MWHL", "AT", "LFO1", "DCW1 ENV", "DCW2 ENV", "FILTER ENV", "AMP ENV",
    "NOTE RND", "SMOOTH RND", "BEAT", "M1", "M2", "M3", "M4"
};

// readRoutes stops after this many routes, whatever the later slots still hold.
constexpr int maxRoutes = 5;

// A favourite is a settings value under this key: a factory key k is stored as fav_k, and user
// presets use their full path.
juce::String favouriteKey (const juce::String& presetKey)
{
    return "fav_" + presetKey;
}

// Text is truncated, never rejected; the default length is the name limit.
juce::String cut (const juce::String& text, int length = lantern::maxNameLength)
{
    return text.substring (0, length);
}

void addUserTag (juce::StringArray& tags, const juce::String& tag)
{
    // Once the list holds maxPresetTags tags, further ones are dropped silently.
    if (tags.size() < maxPresetTags)
        tags.add (cut (tag.trim()));
}

// The comma- or semicolon-separated pieces, empty ones included, read only as far as the tags kept.
void appendSplitTags (juce::StringArray& tags, const juce::String& text)
{
    if (text.isEmpty())
        return;

    // Example: "bass, dark;;pad" adds "bass", "dark", "" and "pad", each trimmed; the loop ends at
    // the end of the text or when the tag limit is reached.
    for (auto p = text.getCharPointer(); tags.size() < maxPresetTags;)
    {
        const auto start = p;

        while (! p.isEmpty() && *p != ',' && *p != ';')
            ++p;

        addUserTag (tags, juce::String (start, p));

        if (p.isEmpty())
            break;

        // Steps over the separator, so a trailing separator yields one final empty piece.
        ++p;
    }
}

// Gives the text of the first child with that name, trimmed and cut, or empty when there is no
// such child.
juce::String childText (const juce::XmlElement& root, const char* name, int length = lantern::maxNameLength)
{
    if (const auto* child = root.getChildByName (name))
        return cut (child->getAllSubText().trim(), length);

    return {};
}

// "filterCutoff" reads FILTER CUTOFF: a space before every inner capital, then upper case.
juce::String spacedUpper (const juce::String& id)
{
    juce::String result;
    auto first = true;

    for (auto p = id.getCharPointer(); ! p.isEmpty(); first = false)
    {
        const auto c = p.getAndAdvance();

        // The first character never gets a space before it, so a leading capital gives no leading
        // blank.
        if (! first && c >= 'A' && c <= 'Z')
            result << ' ';

        result << juce::String::charToString (c);
    }

    return result.toUpperCase();
}

// Rounds to the nearest integer after clamping to plus or minus one million: 2.6 gives 3, 1e9
// gives 1000000, and NaN or infinity gives 0.
int nearestIndex (float value)
{
    // Documents are untrusted: a huge or non-finite number must not overflow the conversion.
    return std::isfinite (value) ? (int) std::lround (juce::jlimit (-1.0e6f, 1.0e6f, value)) : 0;
}

void readFlow (const juce::XmlElement& document, PresetDetail& detail)
{
    // A level counts as present above -80. The fallbacks make OSC 1 present and the other sources
    // absent when their PARAM is missing.
    const auto level = [&] (const char* id, float fallback) { return readParamValue (document, id, fallback) > -80.0f; };
    const auto on = [&] (const char* id, float fallback) { return readParamValue (document, id, fallback) > 0.5f; };

    if (level ("osc1Level", 0.0f))   detail.flow.push_back ("OSC 1");
    if (level ("osc2Level", -90.0f)) detail.flow.push_back ("OSC 2");
    if (level ("subLevel", -90.0f))  detail.flow.push_back ("SUB");
    if (level ("noiseLevel", -90.0f)) detail.flow.push_back ("NOISE");

    // FILTER shows when the filter is enabled, which is the default, or when the cutoff sits below
    // 18000 even with the filter disabled.
    if (on ("filterEnabled", 1.0f) || readParamValue (document, "filterCutoff", 20000.0f) < 18000.0f)
        detail.flow.push_back ("FILTER");

    if (readParamValue (document, "drive", 0.0f) > 0.05f || on ("mbdEnable", 0.0f))
        detail.flow.push_back ("DRIVE");

    // One FX chip stands for any number of enabled effects.
    for (const auto* id : { "delayEnable", "reverbEnable", "crushEnable", "modFxEnable", "postEqEnable" })
    {
        if (on (id, 0.0f))
        {
            detail.flow.push_back ("FX");
            break;
        }
    }
}

void readRoutes (const juce::XmlElement& document, PresetDetail& detail)
{
    // Eight slots of eight targets are walked in order, so the first five live routes in that
    // order are the ones kept.
    for (int slot = 1; slot <= 8; ++slot)
    {
        const auto stem = "mod" + juce::String (slot);
        const auto source = nearestIndex (readParamValue (document, stem + "Source", 0.0f));

        // Index 0 is OFF in sourceUpperLabels; it and any negative value skip the whole slot.
        if (source <= 0)
            continue;

        for (int target = 1; target <= 8; ++target)
        {
            const auto targetStem = stem + "Target" + juce::String (target);
            const auto destination = nearestIndex (readParamValue (document, targetStem + "Dest", 0.0f));
            const auto depth = readParamValue (document, targetStem + "Depth", 0.0f);

            // The negated test also drops a NaN depth, since every comparison with NaN is false.
            if (destination <= 0 || ! (std::abs (depth) >= 0.001f))
                continue;

            PresetDetail::Route route;
            // Indices past the label tables still show, as SRC n or DEST n.
            route.source = source < (int) sourceUpperLabels.size() ? juce::String (sourceUpperLabels[(size_t) source])
                                                                   : "SRC " + juce::String (source);
            route.destination = destination < (int) destinationShortLabels.size()
                                  ? juce::String (destinationShortLabels[(size_t) destination])
                                  : "DEST " + juce::String (destination);
            route.depth = depth;
            detail.routes.push_back (route);

            if ((int) detail.routes.size() >= maxRoutes)
                return;
        }
    }
}

void readMacros (const juce::XmlElement& document, PresetDetail& detail)
{
    const auto* macros = document.getChildByName ("MACROS");

    if (macros == nullptr)
        return;

    int count = 0;

    for (const auto* macro : macros->getChildWithTagNameIterator ("MACRO"))
    {
        // A MACRO without an index takes its position among the MACRO children, so the third one
        // gives 2. Indices outside 0..3 are skipped.
        const auto n = macro->getIntAttribute ("index", count++);

        if (n < 0 || n > 3)
            continue;

        auto& summary = detail.macros[(size_t) n];
        // When two MACROs share an index, the later one overwrites the earlier, and an unnamed
        // later one keeps the earlier one's name.
        const auto fallbackName = summary.name.isNotEmpty() ? summary.name : "MACRO " + juce::String (n + 1);
        summary.name = cut (macro->getStringAttribute ("name", fallbackName)).toUpperCase();

        const auto dest = cut (macro->getStringAttribute ("dest").trim());
        summary.destination = dest.isEmpty() ? juce::String ("UNASSIGNED") : spacedUpper (dest);

        const auto depth = (float) macro->getDoubleAttribute ("depth", 0.0);
        const auto value = (float) macro->getDoubleAttribute ("value", 0.0);
        summary.depth = std::isfinite (depth) ? depth : 0.0f;
        // Non-finite numbers become 0, and the value is held to 0..1 for display.
        summary.value = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
        // Assignment follows the destination text only: an empty dest attribute gives UNASSIGNED.
        summary.assigned = summary.destination != "UNASSIGNED";
    }
}

void readMetadata (const juce::XmlElement& root, PresetDetail& detail)
{
    // Author and pack prefer the root attribute and fall back to a child element of the same name.
    detail.author = root.hasAttribute ("author") ? cut (root.getStringAttribute ("author")) : childText (root, "author");

    // The modified attribute is used when present, else the created attribute. Only if that is
    // empty are the modified child and then the created child read.
    detail.date = cut (root.hasAttribute ("modified") ? root.getStringAttribute ("modified") : root.getStringAttribute ("created"));

    if (detail.date.isEmpty())
        detail.date = childText (root, "modified");

    if (detail.date.isEmpty())
        detail.date = childText (root, "created");

    detail.pack = root.hasAttribute ("pack") ? cut (root.getStringAttribute ("pack")) : childText (root, "pack");
}

// Builds one lower-case haystack per entry for the search: names, description, the key itself,
// signature, try-this actions, tags, flow chips and route labels, so a query can match any of
// them.
juce::String searchTextOf (const lantern::presets::Entry& entry, const PresetDetail& detail)
{
    juce::String text;
    text << entry.displayName << ' ' << entry.description << ' ' << entry.xml;

    for (const auto& [label, value] : entry.signature)
        text << ' ' << label << ' ' << value;

    for (const auto& action : entry.tryThis)
        text << ' ' << action;

    for (const auto& tag : detail.tags)
        text << ' ' << tag;

    for (const auto& chip : detail.flow)
        text << ' ' << chip;

    for (const auto& route : detail.routes)
        text << ' ' << route.source << ' ' << route.destination;

    return text.toLowerCase();
}
} // namespace

//==============================================================================
const std::array<const char*, 59> destinationShortLabels {
    "OFF", "CUTOFF", "DRIVE", "AMP", "OSC1 DCW", "OSC2 DCW", "SUB LEVEL", "PITCH", "OSC1 LEVEL", "OSC2 LEVEL",
    "OSC2 DETUNE", "OSC2 HZ", "OSC2 PHASE", "SUB DCW", "RESONANCE", "FILTER ENV", "DRIFT", "LFO1 RATE",
    "LFO1 DEPTH", "OUTPUT", "NOISE LEVEL", "OSC1 PW", "OSC2 PW", "PD MORPH", "REESE BEAT", "REESE SPREAD",
    "PHASE MIX", "PHASE NOTCH", "FEEDBACK", "MBD LOW", "MBD MID", "MBD HIGH", "MODFX RATE", "MODFX DEPTH",
    "EQ NOTCH", "OSC1 ATK", "OSC1 DEC", "OSC1 SUS", "OSC1 REL", "OSC2 ATK", "OSC2 DEC", "OSC2 SUS", "OSC2 REL",
    "AMP ATK", "AMP DEC", "AMP SUS", "AMP REL", "FILTER ATK", "FILTER DEC", "FILTER SUS", "FILTER REL",
    "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4", "OSC1 SEMI", "OSC1 FINE", "OSC2 SEMI", "OSC2 FINE"
};

// Tags are stored trimmed and upper-case; empty and repeated tags are dropped, so "pad" and " PAD
// " give one PAD.
void PresetDetail::addTag (juce::String tag)
{
    tag = tag.trim().toUpperCase();

    if (tag.isNotEmpty() && std::find (tags.begin(), tags.end(), tag) == tags.end())
        tags.push_back (tag);
}

std::unique_ptr<juce::XmlElement> loadPresetDocument (const juce::String& key)
{
    // A key that is the absolute path of an existing file is read as a user preset. Any other key,
    // including a path whose file is gone, is looked up as an embedded preset.
    if (juce::File::isAbsolutePath (key))
    {
        const juce::File file (key);

        if (file.existsAsFile())
            return parseUserPresetFile (file);
    }

    return lantern::presets::loadEmbeddedPreset (key);
}

lantern::presets::Entry readUserPresetEntry (const juce::File& file)
{
    // The entry is filled in before parsing, so a file that fails to parse still lists under its
    // file name, with available telling whether it exists.
    lantern::presets::Entry entry;
    entry.xml = file.getFullPathName();
    entry.displayName = file.getFileNameWithoutExtension();
    entry.available = file.existsAsFile();

    const auto root = parseUserPresetFile (file);

    if (root == nullptr)
        return entry;

    entry.displayName = userPresetDisplayName (*root, file);
    entry.description = childText (*root, "description", maxDescriptionLength);
    // Tags come from a tags attribute and then from a tags child, all under one shared limit.
    appendSplitTags (entry.tags, root->getStringAttribute ("tags"));

    if (const auto* tags = root->getChildByName ("tags"))
    {
        // A tags child with no tag elements is split like the attribute; otherwise each tag
        // element gives its name attribute or its text.
        if (tags->getChildByName ("tag") == nullptr)
        {
            appendSplitTags (entry.tags, tags->getAllSubText());
        }
        else
        {
            for (const auto* tag : tags->getChildWithTagNameIterator ("tag"))
            {
                if (entry.tags.size() >= maxPresetTags)
                    break;

                addUserTag (entry.tags, tag->hasAttribute ("name") ? tag->getStringAttribute ("name") : tag->getAllSubText());
            }
        }
    }

    // The preview source is cut to the source length limit.
    if (const auto* preview = root->getChildByName ("preview"))
        entry.preview = cut (preview->getStringAttribute ("src"), lantern::maxSourceLength);

    return entry;
}

std::vector<lantern::presets::Entry> scanUserPresets (const juce::File& folder)
{
    std::vector<lantern::presets::Entry> entries;

    if (! folder.isDirectory())
        return entries;

    // Only direct children ending in .xml are read; subfolders are not searched.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
    {
        // Pipes and devices are listed as files too; reading one could block the editor for good.
        if (! isRegularFile (file))
            continue;

        // Files above maxPresetFileBytes are logged and left out of the list entirely.
        if (file.getSize() > maxPresetFileBytes)
        {
            juce::Logger::writeToLog ("user preset skipped, larger than " + juce::String (maxPresetFileBytes)
                                      + " bytes: " + file.getFullPathName());
            continue;
        }

        entries.push_back (readUserPresetEntry (file));
    }

    // Natural, case-insensitive order, so Pad 2 sorts before Pad 10.
    std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b)
    {
        return a.displayName.compareNatural (b.displayName, false) < 0;
    });

    return entries;
}

float readParamValue (const juce::XmlElement& document, const juce::String& id, float fallback)
{
    // The first PARAM with a matching id wins; a missing id or a missing value attribute gives the
    // fallback.
    for (const auto* child : document.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return (float) child->getDoubleAttribute ("value", fallback);

    return fallback;
}

PresetDetail buildPresetDetail (const lantern::presets::Entry* entry)
{
    PresetDetail detail;

    // A null entry gives an empty detail.
    if (entry == nullptr)
        return detail;

    // The entry's own tags go in first, so they still show when the document fails to load and
    // UNAVAILABLE is added.
    for (const auto& tag : entry->tags)
        detail.addTag (tag);

    const auto document = loadPresetDocument (entry->xml);

    if (document == nullptr)
    {
        detail.addTag ("UNAVAILABLE");
        return detail;
    }

    readMetadata (*document, detail);
    readFlow (*document, detail);
    readRoutes (*document, detail);
    readMacros (*document, detail);
    return detail;
}

bool isFavourite (const juce::PropertiesFile* settings, const lantern::presets::Entry& entry)
{
    // A stored "1" reads as true; with no settings file, nothing is a favourite.
    return settings != nullptr && settings->getBoolValue (favouriteKey (entry.xml), false);
}

//==============================================================================
PresetBrowserModel::PresetBrowserModel (LanternAudioProcessor& p, const lantern::presets::Catalogue& c,
                                        juce::PropertiesFile* settingsFile)
    : processor (p), catalogue (c), settings (settingsFile)
{
    // Order matters: the categories count the user entries, and applyFilter needs the categories
    // to pick its scope.
    scanUserPresets();
    rebuildCategories();
    applyFilter();
}

void PresetBrowserModel::setSearchText (const juce::String& text)
{
    searchText = text;
    // Typing clears any tag filter set by filterByChip.
    chipFilter = {};
    applyFilter();
}

void PresetBrowserModel::selectCategory (int index)
{
    selectedCategory = index;
    applyFilter();
}

void PresetBrowserModel::selectResult (int index)
{
    selectedResult = index;
    updateCandidate();
}

void PresetBrowserModel::toggleFavourite()
{
    if (candidate == nullptr)
        return;

    // Flips whatever the settings hold. Without a settings file the star still flips for the
    // candidate, but it is not stored.
    const auto favourite = ! isFavourite (settings, *candidate);

    if (settings != nullptr)
    {
        settings->setValue (favouriteKey (candidate->xml), favourite ? "1" : "0");
        settings->saveIfNeeded();
    }

    // The model's flag follows the flip, so the detail panel's star changes at once.
    candidateFavourite = favourite;

    if (onCandidateChanged)
        onCandidateChanged();

    // Recounting changes the FAVOURITES total. The list is refiltered only when it shows
    // favourites, so an unstarred entry drops out there; elsewhere the views merely repaint.
    rebuildCategories();

    if (juce::isPositiveAndBelow (selectedCategory, (int) categories.size()) && categories[(size_t) selectedCategory].id == favouritesId)
        applyFilter();
    else if (onResultsChanged)
        onResultsChanged();
}

void PresetBrowserModel::filterByChip (const juce::String& chip)
{
    // The chip matches tags whole and ignoring case, while the search text, set to the same word,
    // also narrows the list by substring.
    chipFilter = chip.trim().toUpperCase();
    searchText = chip.toLowerCase();

    // setSearchText would clear the chip just set, so the new text is only reported for the field
    // to show.
    if (onSearchTextReplaced)
        onSearchTextReplaced (searchText);

    applyFilter();
}

void PresetBrowserModel::loadResult (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) results.size()))
        return;

    const auto* entry = results[(size_t) index];

    // Unavailable entries and the preset already loaded do nothing.
    if (! entry->available || entry->xml == currentPresetKey())
        return;

    // The audition is stopped before the load, because a restore arriving afterwards would put the
    // user's earlier sound back over it.
    if (onStopAudition)
        onStopAudition();

    const auto document = loadPresetDocument (entry->xml);

    if (document == nullptr)
        return;

    // The callbacks below may refresh the browser, which replaces the entries: copy the key first.
    const auto key = entry->xml;
    processor.applyPresetState (*document);
    // Marks the loaded preset as current in the list before the views redraw.
    listCurrentKey = key;

    if (onResultsChanged)
        onResultsChanged();

    if (onPresetLoaded)
        onPresetLoaded (key);

    if (onClose)
        onClose();
}

void PresetBrowserModel::loadSelected()
{
    // With no results, selectedResult is -1 and nothing loads.
    if (selectedResult >= 0)
        loadResult (selectedResult);
}

void PresetBrowserModel::refresh()
{
    // The category is remembered by id and found again after the rebuild; if it has vanished, the
    // index clamped by rebuildCategories stays.
    const auto remembered = juce::isPositiveAndBelow (selectedCategory, (int) categories.size())
                              ? categories[(size_t) selectedCategory].id
                              : allId;
    scanUserPresets();
    rebuildCategories();

    for (size_t i = 0; i < categories.size(); ++i)
    {
        if (categories[i].id == remembered)
        {
            selectedCategory = (int) i;
            break;
        }
    }

    applyFilter();
}

bool PresetBrowserModel::isFavouriteKey (const juce::String& key) const
{
    return settings != nullptr && settings->getBoolValue (favouriteKey (key), false);
}

//==============================================================================
void PresetBrowserModel::scanUserPresets()
{
    // Reading the bytes costs a fraction of parsing them: the browser opens at once over a folder
    // nobody touched, and still sees a file rewritten within the same second.
    std::vector<UserFileState> state;
    // Each file is recorded as its path, its size and a hash of its bytes. If the sorted list
    // equals the last one, the old entries, details and results are kept.
    const auto folder = userPresetFolder();

    if (folder.isDirectory())
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.xml"))
        {
            UserFileState fileState { file.getFullPathName(), file.getSize(), 0 };
            juce::MemoryBlock bytes;

            // The scan never reads pipes, devices or oversized files; neither does this.
            if (isRegularFile (file) && fileState.size <= maxPresetFileBytes && file.loadFileAsData (bytes))
                fileState.hash = std::hash<std::string_view> {} (std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize()));

            state.push_back (std::move (fileState));
        }
    }

    // Sorted by path, so the comparison does not depend on the order in which the folder lists its
    // files.
    std::sort (state.begin(), state.end(), [] (const auto& a, const auto& b) { return a.path < b.path; });

    if (state == userFolderState)
        return;

    userFolderState = std::move (state);

    // Results and the candidate point into the old entries until the next filter pass.
    candidate = nullptr;
    results.clear();

    // Details are keyed by entry address, and a new entry may reuse an old address, so stale
    // details must go before the vector is replaced.
    for (const auto& entry : userEntries)
        detailCache.erase (&entry);

    userEntries = views::scanUserPresets (folder);
}

void PresetBrowserModel::rebuildCategories()
{
    categories.clear();

    const auto combined = combinedEntries();
    // Favourites are counted over factory and user entries alike.
    const auto favourites = std::count_if (combined.begin(), combined.end(),
                                           [this] (const auto* e) { return isFavourite (settings, *e); });

    // ALL counts the catalogue total plus the user entries.
    categories.push_back ({ allId, "ALL", catalogue.totalEntryCount() + (int) userEntries.size() });
    categories.push_back ({ favouritesId, "FAVOURITES", (int) favourites });
    categories.push_back ({ userId, "USER", (int) userEntries.size() });

    for (const auto& category : catalogue.getCategories())
        categories.push_back ({ category.id, category.name, (int) category.entries.size() });

    // Keeps the selection inside the rail, which always holds at least the three fixed entries; -1
    // becomes 0.
    selectedCategory = selectedCategory < 0 ? 0 : std::min (selectedCategory, (int) categories.size() - 1);

    if (onCategoriesChanged)
        onCategoriesChanged();
}

std::vector<const lantern::presets::Entry*> PresetBrowserModel::combinedEntries() const
{
    // Factory entries come first, then user entries, as addresses into the catalogue and
    // userEntries.
    auto entries = catalogue.allEntries();

    for (const auto& entry : userEntries)
        entries.push_back (&entry);

    return entries;
}

std::vector<const lantern::presets::Entry*> PresetBrowserModel::entriesInScope() const
{
    // An out-of-range selection gives an empty scope, and so no results.
    if (! juce::isPositiveAndBelow (selectedCategory, (int) categories.size()))
        return {};

    const auto& id = categories[(size_t) selectedCategory].id;

    if (id == allId)
        return combinedEntries();

    std::vector<const lantern::presets::Entry*> entries;

    if (id == userId)
    {
        for (const auto& entry : userEntries)
            entries.push_back (&entry);
    }
    else if (id == favouritesId)
    {
        // The FAVOURITES scope is rebuilt on each call, so it reflects the settings at that
        // moment.
        for (const auto* entry : combinedEntries())
            if (isFavourite (settings, *entry))
                entries.push_back (entry);
    }
    else
    {
        // A catalogue category is matched by id; an unknown id gives an empty scope.
        for (const auto& category : catalogue.getCategories())
        {
            if (category.id == id)
            {
                for (const auto& entry : category.entries)
                    entries.push_back (&entry);
                break;
            }
        }
    }

    return entries;
}

void PresetBrowserModel::applyFilter()
{
    // The scope comes from the selected category; the query is trimmed and lower-cased to match
    // the haystack.
    const auto scope = entriesInScope();
    const auto query = searchText.trim().toLowerCase();

    results.clear();

    // Only a search or a tag reads the preset documents: the unfiltered list is the scope itself.
    const auto filtering = chipFilter.isNotEmpty() || query.isNotEmpty();

    for (const auto* entry : scope)
    {
        if (! filtering)
        {
            results.push_back (entry);
            continue;
        }

        // Only now is the document read, once per entry thanks to the cache.
        const auto& detail = detailFor (*entry);

        if (chipFilter.isNotEmpty()
            && std::none_of (detail.tags.begin(), detail.tags.end(),
                             [this] (const auto& tag) { return tag.equalsIgnoreCase (chipFilter); }))
            continue;

        // The search is a substring test against the lower-cased haystack: "reese" matches an
        // entry whose key, name, tag or route label contains it.
        if (query.isEmpty() || searchTextOf (*entry, detail).contains (query))
            results.push_back (entry);
    }

    // Every filter pass moves the selection to the first result, or to -1 when nothing matches.
    selectedResult = results.empty() ? -1 : 0;
    resultsHeader = resultsHeaderText();
    listCurrentKey = currentPresetKey();

    if (onResultsChanged)
        onResultsChanged();

    // Called last, so the candidate is taken from the new results.
    updateCandidate();
}

juce::String PresetBrowserModel::resultsHeaderText() const
{
    const auto label = juce::isPositiveAndBelow (selectedCategory, (int) categories.size())
                         ? categories[(size_t) selectedCategory].label
                         : juce::String ("RESULTS");
    const auto dot = juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));

    // With a search or chip, the header shows the matches and the size of the scope, for example
    // the label, 3 MATCHES and 40 IN SCOPE joined by the separator; otherwise it shows just the
    // label and the count.
    if (searchText.trim().isNotEmpty() || chipFilter.isNotEmpty())
        return label + dot + juce::String ((int) results.size()) + " MATCHES" + dot
             + juce::String ((int) entriesInScope().size()) + " IN SCOPE";

    return label + dot + juce::String ((int) results.size());
}

void PresetBrowserModel::updateCandidate()
{
    // The candidate is the selected result, or null when the selection is out of range.
    candidate = juce::isPositiveAndBelow (selectedResult, (int) results.size()) ? results[(size_t) selectedResult] : nullptr;
    candidateCurrent = candidate != nullptr && candidate->xml == currentPresetKey();
    candidateFavourite = candidate != nullptr && isFavourite (settings, *candidate);
    candidateCategory = {};

    // A user entry is recognised by its address range; a catalogue entry is found by searching
    // each category for the same address.
    if (isUserEntry (candidate))
    {
        candidateCategory = "USER";
    }
    else if (candidate != nullptr)
    {
        for (const auto& category : catalogue.getCategories())
        {
            for (const auto& entry : category.entries)
            {
                if (&entry == candidate)
                {
                    candidateCategory = category.name;
                    break;
                }
            }
        }
    }

    if (onCandidateChanged)
        onCandidateChanged();
}

juce::String PresetBrowserModel::currentPresetKey() const
{
    const auto source = processor.getPresetSource();

    // A source of factory:k or user:/p gives k or /p; any other source gives an empty key.
    if (source.startsWith (factoryPrefix))
        return source.substring (factoryPrefix.length());

    if (source.startsWith (userPrefix))
        return source.substring (userPrefix.length());

    return {};
}

//==============================================================================
const PresetDetail& PresetBrowserModel::detailFor (const lantern::presets::Entry& entry)
{
    // Keyed by the entry's address, which stays valid until a rescan replaces userEntries.
    const auto found = detailCache.find (&entry);

    if (found != detailCache.end())
        return found->second;

    return detailCache.emplace (&entry, buildPresetDetail (&entry)).first->second;
}

bool PresetBrowserModel::isUserEntry (const lantern::presets::Entry* entry) const noexcept
{
    // An address-range test against the vector's storage; it is false for null and when there are
    // no user entries.
    return entry != nullptr && ! userEntries.empty()
        && entry >= userEntries.data() && entry < userEntries.data() + userEntries.size();
}
} // namespace lantern::ui::views

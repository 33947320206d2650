#pragma once

#include "processor/Catalogue.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class LanternAudioProcessor;

namespace lantern::ui::views
{
// What the browser's detail panel shows of one preset, read from its preset document.
struct PresetDetail
{
    struct Route
    {
        juce::String source;
        juce::String destination;
        float depth = 0.0f;
    };

    struct MacroSummary
    {
        juce::String name;
        juce::String destination { "UNASSIGNED" };
        float depth = 0.0f;
        float value = 0.0f;
        bool assigned = false;
    };

    // Trimmed and upper-cased; blanks and repeats are skipped.
    void addTag (juce::String tag);

    std::vector<juce::String> tags;
    std::vector<juce::String> flow;
    std::vector<Route> routes;
    std::array<MacroSummary, 4> macros { { { "GROW" }, { "MOTION" }, { "WEIGHT" }, { "AIR" } } };
    juce::String author, date, pack;
};

// A user preset file gives the browser no more than it can show: its first maxPresetTags tags, each
// as long as a name may be, and its description cut to maxDescriptionLength characters. A file of
// half a million tags or a description of megabytes otherwise costs seconds in every filter pass.
constexpr int maxPresetTags = 64;
constexpr int maxDescriptionLength = 1024;

// Upper-case labels of the 59 modulation destinations, in lantern::dsp::ModDestination order.
extern const std::array<const char*, 59> destinationShortLabels;

// A preset key names a user file by its full path or a factory preset by its embedded file name;
// null when neither gives a document. Only absolute paths are tried as files, so a factory key
// always reaches the embedded document.
std::unique_ptr<juce::XmlElement> loadPresetDocument (const juce::String& key);

lantern::presets::Entry readUserPresetEntry (const juce::File& file);

// Every "*.xml" directly inside the folder, sorted by display name in natural, case-insensitive
// order; none when the folder does not exist.
std::vector<lantern::presets::Entry> scanUserPresets (const juce::File& folder);

float readParamValue (const juce::XmlElement& document, const juce::String& id, float fallback);
PresetDetail buildPresetDetail (const lantern::presets::Entry* entry);

// Favourites live in the settings file as "fav_" + key; without a file nothing is a favourite.
bool isFavourite (const juce::PropertiesFile* settings, const lantern::presets::Entry& entry);

// The data side of the preset browser: factory and user entries, the category rail, search and tag
// filters, the selected result (the candidate), favourites and loading. The view pushes the user's
// actions in and redraws from the getters when told through the callbacks. Message thread only.
//
// Results and the candidate point into the catalogue and into the scanned user entries; a scan that
// finds the user folder changed replaces them, so the view must not keep a pointer across refresh().
class PresetBrowserModel
{
public:
    struct CategoryItem
    {
        juce::String id;
        juce::String label;
        int count = 0;
    };

    // settings may be null (no favourites are stored then); the owner keeps it alive.
    PresetBrowserModel (LanternAudioProcessor& processor, const lantern::presets::Catalogue& catalogue,
                        juce::PropertiesFile* settings);

    //==============================================================================
    // The view's events.
    void setSearchText (const juce::String& text);
    void selectCategory (int index);
    void selectResult (int index);
    void toggleFavourite();
    void filterByChip (const juce::String& chip);
    void loadResult (int index);
    void loadSelected();
    void refresh();

    //==============================================================================
    const std::vector<CategoryItem>& getCategories() const noexcept { return categories; }
    int getSelectedCategory() const noexcept { return selectedCategory; }
    const std::vector<const lantern::presets::Entry*>& getResults() const noexcept { return results; }
    int getSelectedResult() const noexcept { return selectedResult; }
    const juce::String& getSearchText() const noexcept { return searchText; }
    const juce::String& getChipFilter() const noexcept { return chipFilter; }
    const std::vector<lantern::presets::Entry>& getUserEntries() const noexcept { return userEntries; }
    juce::String getResultsHeader() const { return resultsHeader; }
    // The key the list marks "CURRENT".
    const juce::String& getListCurrentKey() const noexcept { return listCurrentKey; }

    const lantern::presets::Entry* getCandidate() const noexcept { return candidate; }
    const juce::String& getCandidateCategory() const noexcept { return candidateCategory; }
    bool isCandidateFavourite() const noexcept { return candidateFavourite; }
    bool isCandidateCurrent() const noexcept { return candidateCurrent; }

    bool isFavouriteKey (const juce::String& key) const;

    //==============================================================================
    // The rules behind the events, public for the view and for tests.
    void scanUserPresets();
    void rebuildCategories();
    std::vector<const lantern::presets::Entry*> combinedEntries() const;
    std::vector<const lantern::presets::Entry*> entriesInScope() const;
    void applyFilter();
    juce::String resultsHeaderText() const;
    void updateCandidate();
    juce::String currentPresetKey() const;

    //==============================================================================
    std::function<void()> onCategoriesChanged;
    std::function<void()> onResultsChanged;
    std::function<void()> onCandidateChanged;
    // The search field shows this text without reporting it back as an edit.
    std::function<void (const juce::String&)> onSearchTextReplaced;
    // Before a load: the audition must stop and give the sound back first.
    std::function<void()> onStopAudition;
    std::function<void (const juce::String& key)> onPresetLoaded;
    std::function<void()> onClose;

private:
    const PresetDetail& detailFor (const lantern::presets::Entry& entry);
    bool isUserEntry (const lantern::presets::Entry* entry) const noexcept;

    LanternAudioProcessor& processor;
    const lantern::presets::Catalogue& catalogue;
    juce::PropertiesFile* settings = nullptr;

    juce::String searchText;
    juce::String chipFilter;
    int selectedCategory = 0;
    int selectedResult = -1;
    const lantern::presets::Entry* candidate = nullptr;
    std::vector<lantern::presets::Entry> userEntries;

    std::vector<CategoryItem> categories;
    std::vector<const lantern::presets::Entry*> results;
    juce::String resultsHeader { "RESULTS" };
    juce::String listCurrentKey;
    juce::String candidateCategory;
    bool candidateFavourite = false;
    bool candidateCurrent = false;

    // What the last scan found in the user folder: each file's path, size and a hash of its bytes.
    // A scan that finds the same keeps the entries and their details, so that opening the browser
    // again parses no preset.
    struct UserFileState
    {
        juce::String path;
        juce::int64 size = 0;
        size_t hash = 0;

        bool operator== (const UserFileState& o) const noexcept { return path == o.path && size == o.size && hash == o.hash; }
    };

    std::vector<UserFileState> userFolderState;

    // A filter pass that searches reads each preset document in scope once; factory documents never
    // change, and user documents are read again when a scan finds their files changed.
    std::map<const lantern::presets::Entry*, PresetDetail> detailCache;
};
} // namespace lantern::ui::views

#include "ui/SettingsFile.h"

#include "ui/FileLimits.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace lantern::ui
{
namespace
{
// The files hold PROPERTIES > VALUE, with the standalone's device setup one or two levels below.
constexpr int maxSettingsDepth = 32;

// Why JUCE's reader must not see the text, or empty. Its XML parser recurses once per element
// level, its binary reader trusts a stored count, and entity declarations send it into the DTD:
// our settings are always flat XML without any of that, so anything else is refused. A file cut
// short (a full disk, a sync tool), with tags that do not match or with text after its end is
// refused too: writing over it would lose what it still holds.
juce::String settingsRefusal (const juce::String& content)
{
    const auto* text = content.toRawUTF8();
    const auto size = content.getNumBytesAsUTF8();

    if (content.startsWith ("PROP") || content.startsWith ("CPRP"))
        return "binary settings";

    const juce::String cutShort ("cut short"), textAfterEnd ("text after the end of the settings");
    constexpr auto notFound = std::numeric_limits<size_t>::max();

    const auto startsWith = [text] (size_t i, const char* prefix) { return std::strncmp (text + i, prefix, std::strlen (prefix)) == 0; };
    const auto skipPast = [text] (size_t i, const char* end)
    {
        const auto* found = std::strstr (text + i, end);
        return found == nullptr ? notFound : (size_t) (found - text) + std::strlen (end);
    };

    // The names of the open elements, outermost first: JUCE's parser takes any closing tag as the
    // end of the open element, so a garbled file would still read, with values lost.
    std::vector<std::string_view> open;
    bool rootEnded = false;

    const auto nameAt = [text, size] (size_t i)
    {
        auto end = i;
        while (end < size && text[end] != '>' && text[end] != '/' && ! juce::CharacterFunctions::isWhitespace (text[end]))
            ++end;
        return std::string_view (text + i, end - i);
    };

    for (size_t i = 0; i < size;)
    {
        if (text[i] != '<')
        {
            if (rootEnded && ! juce::CharacterFunctions::isWhitespace (text[i]))
                return textAfterEnd;

            ++i;
            continue;
        }

        if (startsWith (i, "<!--"))
        {
            i = skipPast (i + 4, "-->");
        }
        else if (startsWith (i, "<![CDATA["))
        {
            i = skipPast (i + 9, "]]>");
        }
        else if (startsWith (i, "<!"))
        {
            return "a document type declaration";
        }
        else if (startsWith (i, "<?"))
        {
            i = skipPast (i + 2, "?>");
        }
        else if (startsWith (i, "</"))
        {
            const auto end = skipPast (i + 2, ">");

            if (end == notFound)
                return cutShort;

            if (open.empty() || nameAt (i + 2) != open.back())
                return rootEnded ? textAfterEnd : juce::String ("mismatched tags");

            open.pop_back();
            rootEnded = open.empty();
            i = end;
        }
        else
        {
            if (rootEnded)
                return textAfterEnd;

            const auto name = nameAt (i + 1);

            // An opening tag ends at the first '>' outside its quoted attribute values.
            char quote = 0;

            for (++i; i < size && (quote != 0 || text[i] != '>'); ++i)
            {
                if (quote != 0 && text[i] == quote)
                    quote = 0;
                else if (quote == 0 && (text[i] == '"' || text[i] == '\''))
                    quote = text[i];
            }

            if (i >= size)
                return cutShort;

            const auto selfClosing = text[i - 1] == '/';
            ++i;

            if (selfClosing)
            {
                rootEnded = open.empty();
            }
            else
            {
                open.push_back (name);

                if ((int) open.size() > maxSettingsDepth)
                    return "elements nested deeper than " + juce::String (maxSettingsDepth) + " levels";
            }
        }

        if (i == notFound)
            return cutShort;
    }

    return open.empty() ? juce::String() : cutShort;
}

// What the file holds when JUCE's reader may see it whole: the PROPERTIES document, or null for a
// missing or blank file, which holds nothing to keep. Otherwise null, with why in refusal (for the
// log) and in problem (in the musician's words).
std::unique_ptr<juce::XmlElement> readSettingsDocument (const juce::File& file, juce::String& refusal, juce::String& problem)
{
    refusal.clear();
    problem.clear();

    if (! file.existsAsFile())
        return {};

    const auto content = readTextFileWithin (file, maxSettingsFileBytes, "settings file");

    if (content.isEmpty() && file.getSize() > 0)
    {
        const auto tooLarge = file.getSize() > maxSettingsFileBytes;
        refusal = tooLarge ? "too large" : "unreadable";
        problem = tooLarge ? "the file is too large" : "the file can't be read";
        return {};
    }

    if (content.trim().isEmpty())
        return {};

    refusal = settingsRefusal (content);

    if (refusal.isEmpty())
    {
        if (auto doc = juce::parseXMLIfTagMatches (content, "PROPERTIES"))
            return doc;

        refusal = "not a settings document";
    }

    problem = "the file is damaged";
    return {};
}

// The values of a settings document, read as juce::PropertiesFile reads its XML: a value holding
// XML is that element as one line.
void readSettingsValues (const juce::XmlElement* doc, juce::StringPairArray& values)
{
    if (doc == nullptr)
        return;

    for (auto* e : doc->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = e->getStringAttribute ("name");

        if (name.isNotEmpty())
            values.set (name, e->getFirstChildElement() != nullptr
                                  ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : e->getStringAttribute ("val"));
    }
}

// JUCE writes the file through "<name>_temp<hex><extension>" beside it and renames that over the
// file; a name already taken gets "_<n>" or a digit appended.
bool isTemporarySettingsFileName (const juce::String& name, const juce::File& settingsFile)
{
    const auto prefix = settingsFile.getFileNameWithoutExtension() + "_temp";
    const auto extension = settingsFile.getFileExtension();

    if (! name.startsWith (prefix) || ! name.endsWith (extension) || name.length() <= prefix.length() + extension.length())
        return false;

    const auto middle = name.substring (prefix.length(), name.length() - extension.length());
    const auto hex = middle.upToFirstOccurrenceOf ("_", false, false);
    const auto number = middle.fromFirstOccurrenceOf ("_", false, false);

    return hex.isNotEmpty() && hex.containsOnly ("0123456789abcdef")
        && (! middle.containsChar ('_') || (number.isNotEmpty() && number.containsOnly ("0123456789")));
}
} // namespace

//==============================================================================
SettingsFile::SettingsFile (const juce::File& location, const Options& fileOptions, const juce::String& problemAtOpen)
    : juce::PropertiesFile (location, fileOptions),
      known (getAllProperties()),
      saveProblem (problemAtOpen)
{
}

void SettingsFile::propertyChanged()
{
    sendChangeMessage();
    writeChanges();
}

void SettingsFile::applyChanges (juce::StringPairArray& target)
{
    auto& values = getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        const auto& key = values.getAllKeys()[i];
        const auto& value = values.getAllValues()[i];

        if (! known.containsKey (key) || known[key] != value)
            target.set (key, value);
    }

    for (const auto& key : known.getAllKeys())
        if (! values.containsKey (key))
            target.remove (juce::StringRef (key));
}

bool SettingsFile::readFile (juce::StringPairArray& onDisk, const char* refusedWhat)
{
    const auto location = getFile();

    if (location == juce::File())
        return false;

    juce::String refusal, problem;
    const auto doc = readSettingsDocument (location, refusal, problem);

    if (refusal.isNotEmpty())
    {
        juce::Logger::writeToLog ("settings file refused (" + refusal + "), " + refusedWhat + ": " + location.getFullPathName());
        saveProblem = problem;
        return false;
    }

    onDisk = getAllProperties();
    onDisk.clear();
    readSettingsValues (doc.get(), onDisk);
    return true;
}

bool SettingsFile::readAgain()
{
    const juce::ScopedLock sl (getLock());
    juce::StringPairArray onDisk;

    if (! readFile (onDisk, "not read again"))
        return false;

    auto merged = onDisk;
    applyChanges (merged);
    getAllProperties() = merged;
    known = onDisk;
    return true;
}

bool SettingsFile::writeChanges()
{
    const juce::ScopedLock sl (getLock());
    juce::StringPairArray merged;

    if (! readFile (merged, "not written"))
        return false;

    applyChanges (merged);

    // JUCE's writer saves what the object holds, through a temporary file and a rename: the file
    // is never seen half written.
    auto& values = getAllProperties();
    const auto own = values;
    values = merged;

    if (! save())
    {
        values = own;
        const auto folder = getFile().getParentDirectory();
        saveProblem = folder.isDirectory() && ! folder.hasWriteAccess() ? "the folder is read-only" : "the file can't be written";
        juce::Logger::writeToLog ("settings file not written (" + saveProblem + "): " + getFile().getFullPathName());
        return false;
    }

    known = merged;
    saveProblem.clear();
    return true;
}

bool readSettingsFileValues (const juce::File& file, juce::StringPairArray& values)
{
    juce::String refusal, problem;
    const auto doc = readSettingsDocument (file, refusal, problem);

    if (refusal.isNotEmpty())
        juce::Logger::writeToLog ("settings file refused (" + refusal + "): " + file.getFullPathName());

    if (refusal.isNotEmpty() || ! file.existsAsFile())
        return false;

    readSettingsValues (doc.get(), values);
    return true;
}

int removeStaleTemporarySettingsFiles (const juce::File& settingsFile, juce::Time now)
{
    const auto folder = settingsFile.getParentDirectory();

    if (settingsFile == juce::File() || ! folder.isDirectory())
        return 0;

    // Another instance may be between writing its temporary file and renaming it right now: only
    // files its write cannot still be busy with go.
    const auto staleBefore = now - juce::RelativeTime::seconds (30.0);
    int removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile();

        if (isTemporarySettingsFileName (file.getFileName(), settingsFile) && entry.getModificationTime() < staleBefore
            && file.deleteFile())
            ++removed;
    }

    return removed;
}

std::unique_ptr<SettingsFile> openSettingsFile (const juce::String& applicationName, const juce::String& suffix)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = suffix;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    // Only an absolute folder is taken: a blank or relative value would resolve against the working
    // folder, which in a plug-in is the host's.
    const auto home = juce::SystemStats::getEnvironmentVariable ("WICKER_SETTINGS_HOME", {}).trim();
    auto file = options.getDefaultFile();

    if (home.isNotEmpty() && juce::File::isAbsolutePath (home))
        file = juce::File (home).getChildFile (suffix.startsWithChar ('.') ? applicationName + suffix
                                                                           : applicationName + "." + suffix);

    removeStaleTemporarySettingsFiles (file, juce::Time::getCurrentTime());

    juce::String refusal, problem;
    readSettingsDocument (file, refusal, problem);

    // A refused file is left as it is; this session keeps its settings in memory only.
    if (refusal.isNotEmpty())
    {
        juce::Logger::writeToLog ("settings file refused (" + refusal + "): " + file.getFullPathName());
        file = juce::File();
    }
    else if (file != juce::File() && ! file.getParentDirectory().hasWriteAccess())
    {
        problem = "the folder is read-only";
    }

    return std::make_unique<SettingsFile> (file, options, problem);
}
} // namespace lantern::ui

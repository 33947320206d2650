#include "ui/SettingsFile.h"

#include "ui/FileLimits.h"

#include <cstring>

namespace lantern::ui
{
namespace
{
// The files hold PROPERTIES > VALUE, with the standalone's device setup one or two levels below.
constexpr int maxSettingsDepth = 32;

// Why JUCE's reader must not see the text, or empty. Its XML parser recurses once per element
// level, its binary reader trusts a stored count, and entity declarations send it into the DTD:
// our settings are always flat XML without any of that, so anything else is refused.
juce::String settingsRefusal (const juce::String& content)
{
    const auto* text = content.toRawUTF8();
    const auto size = content.getNumBytesAsUTF8();

    if (content.startsWith ("PROP") || content.startsWith ("CPRP"))
        return "binary settings";

    const auto startsWith = [text] (size_t i, const char* prefix) { return std::strncmp (text + i, prefix, std::strlen (prefix)) == 0; };
    const auto skipPast = [text, size] (size_t i, const char* end)
    {
        const auto* found = std::strstr (text + i, end);
        return found == nullptr ? size : (size_t) (found - text) + std::strlen (end);
    };

    int depth = 0;

    for (size_t i = 0; i < size;)
    {
        if (text[i] != '<')
        {
            ++i;
        }
        else if (startsWith (i, "<!--"))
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
            depth = juce::jmax (0, depth - 1);
            i = skipPast (i + 2, ">");
        }
        else
        {
            // An opening tag ends at the first '>' outside its quoted attribute values.
            char quote = 0;

            for (++i; i < size && (quote != 0 || text[i] != '>'); ++i)
            {
                if (quote != 0 && text[i] == quote)
                    quote = 0;
                else if (quote == 0 && (text[i] == '"' || text[i] == '\''))
                    quote = text[i];
            }

            const auto selfClosing = i < size && text[i - 1] == '/';
            ++i;

            if (! selfClosing && ++depth > maxSettingsDepth)
                return "elements nested deeper than " + juce::String (maxSettingsDepth) + " levels";
        }
    }

    return {};
}

// The file's text when JUCE's reader may see it; otherwise refusal says why. A missing file reads
// as empty.
juce::String readSettingsText (const juce::File& file, juce::String& refusal)
{
    refusal.clear();

    if (! file.existsAsFile())
        return {};

    auto content = readTextFileWithin (file, maxSettingsFileBytes, "settings file");
    refusal = content.isEmpty() && file.getSize() > 0 ? juce::String ("unreadable or too large")
                                                       : settingsRefusal (content);
    return refusal.isEmpty() ? content : juce::String();
}

// The values of a settings text, read as juce::PropertiesFile reads its XML: a value holding XML
// is that element as one line. Text that is no settings document holds no values.
void readSettingsValues (const juce::String& content, juce::StringPairArray& values)
{
    if (const auto doc = juce::parseXMLIfTagMatches (content, "PROPERTIES"))
    {
        for (auto* e : doc->getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = e->getStringAttribute ("name");

            if (name.isNotEmpty())
                values.set (name, e->getFirstChildElement() != nullptr
                                      ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                      : e->getStringAttribute ("val"));
        }
    }
}
} // namespace

//==============================================================================
SettingsFile::SettingsFile (const juce::File& location, const Options& fileOptions)
    : juce::PropertiesFile (location, fileOptions),
      known (getAllProperties())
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

    juce::String refusal;
    const auto content = readSettingsText (location, refusal);

    if (refusal.isNotEmpty())
    {
        juce::Logger::writeToLog ("settings file refused (" + refusal + "), " + refusedWhat + ": " + location.getFullPathName());
        return false;
    }

    onDisk = getAllProperties();
    onDisk.clear();
    readSettingsValues (content, onDisk);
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
        return false;
    }

    known = merged;
    return true;
}

bool readSettingsFileValues (const juce::File& file, juce::StringPairArray& values)
{
    juce::String refusal;
    const auto content = readSettingsText (file, refusal);

    if (refusal.isNotEmpty())
        juce::Logger::writeToLog ("settings file refused (" + refusal + "): " + file.getFullPathName());

    if (refusal.isNotEmpty() || ! file.existsAsFile())
        return false;

    readSettingsValues (content, values);
    return true;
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

    juce::String refusal;
    readSettingsText (file, refusal);

    // A refused file is left as it is; this session keeps its settings in memory only.
    if (refusal.isNotEmpty())
    {
        juce::Logger::writeToLog ("settings file refused (" + refusal + "): " + file.getFullPathName());
        file = juce::File();
    }

    return std::make_unique<SettingsFile> (file, options);
}
} // namespace lantern::ui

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
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::String& applicationName, const juce::String& suffix)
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

    if (file.existsAsFile())
    {
        const auto content = readTextFileWithin (file, maxSettingsFileBytes, "settings file");
        auto refusal = content.isEmpty() && file.getSize() > 0 ? juce::String ("unreadable or too large")
                                                               : settingsRefusal (content);

        // A refused file is left as it is; this session keeps its settings in memory only.
        if (refusal.isNotEmpty())
        {
            juce::Logger::writeToLog ("settings file refused (" + refusal + "): " + file.getFullPathName());
            return std::make_unique<juce::PropertiesFile> (juce::File(), options);
        }
    }

    return std::make_unique<juce::PropertiesFile> (file, options);
}
} // namespace lantern::ui

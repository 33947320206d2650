#include "ui/UserPresetFiles.h"

#include "processor/BoundedXml.h"
#include "ui/FileLimits.h"

#if ! JUCE_WINDOWS
 #include <locale.h>
 #include <wctype.h>
#endif

namespace lantern::ui
{
namespace
{
// Names in any script keep their letters. JUCE classifies through iswalnum, which outside Windows
// follows the process locale and in the default "C" locale knows no letter beyond ASCII; a UTF-8
// character-type locale of our own answers for those without touching the process locale.
bool isLetterOrDigit (juce::juce_wchar c)
{
    if (juce::CharacterFunctions::isLetterOrDigit (c))
        return true;

   #if JUCE_WINDOWS
    return false;
   #else
    static const auto unicodeCType = newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) nullptr);
    return c > 127 && unicodeCType != (locale_t) nullptr && iswalnum_l ((wint_t) c, unicodeCType) != 0;
   #endif
}
} // namespace

juce::File userPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Lantern")
        .getChildFile ("User");
}

juce::String sanitisePresetFileName (const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return "preset";

    juce::String result;
    result.preallocateBytes (trimmed.getNumBytesAsUTF8());

    for (auto p = trimmed.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto keep = isLetterOrDigit (c)
                       || c == ' ' || c == '-' || c == '.' || c == '_';
        result << juce::String::charToString (keep ? c : (juce::juce_wchar) '_');
    }

    return result;
}

std::unique_ptr<juce::XmlElement> parseUserPresetFile (const juce::File& file)
{
    const auto text = readTextFileWithin (file, maxPresetFileBytes, "user preset");
    return text.isEmpty() ? nullptr : parseBoundedXml (text);
}

juce::String userPresetDisplayName (const juce::XmlElement& document, const juce::File& file)
{
    const auto name = document.hasAttribute ("displayName") ? document.getStringAttribute ("displayName")
                                                            : file.getFileNameWithoutExtension();
    return name.substring (0, maxNameLength);
}
} // namespace lantern::ui

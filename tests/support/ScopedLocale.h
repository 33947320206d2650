#pragma once

#include <clocale>
#include <string>
#include <vector>

namespace lantern::test
{
// Runs a stretch of a test under another character-type locale, as a host may set one for its
// whole process, and puts the previous one back.
class ScopedLocale
{
public:
    explicit ScopedLocale (const char* name)
        : previous (std::setlocale (LC_CTYPE, nullptr)),
          applied (std::setlocale (LC_CTYPE, name) != nullptr)
    {
    }

    ~ScopedLocale() { std::setlocale (LC_CTYPE, previous.c_str()); }

    ScopedLocale (const ScopedLocale&) = delete;
    ScopedLocale& operator= (const ScopedLocale&) = delete;

    bool wasApplied() const noexcept { return applied; }

private:
    const std::string previous;
    const bool applied;
};

// The C locale and the first UTF-8 locale the system has, if any: JUCE asks the locale whether a
// character beyond Latin-1 is a letter or a space, and only a UTF-8 locale knows such characters.
inline std::vector<const char*> hostLocales()
{
    std::vector<const char*> locales { "C" };

    for (const auto* name : { "C.UTF-8", "C.utf8", "en_US.UTF-8", ".UTF-8" })
    {
        if (ScopedLocale (name).wasApplied())
        {
            locales.push_back (name);
            break;
        }
    }

    return locales;
}
} // namespace lantern::test

#pragma once

#include <string>
#include <vector>

// Names XML refuses, as another program or a hand puts them into a saved state, and the places in
// a state's text where they stand. Plain text, for the hosts that link no JUCE as much as for the
// processor's own tests.
namespace lantern::test::refused_names
{
// A digit, a hyphen, a full stop or a combining mark first, and a sign no name holds (UTF-8).
inline const std::vector<std::string> names { "1ab", "-ab", ".ab", "\xcc\x81" "ab", "a\xc3\x97" "b" };

// The first `anchor` in a state's text becomes `with`, '@' standing for the name; what the state
// should load as is the text with `without` there instead.
struct Place
{
    const char* what;
    const char* anchor;
    const char* with;
    const char* without;
};

inline const std::vector<Place> places {
    { "an element among the root's children, holding a parameter's entry", "</PARAMS>",
      "<@ id=\"drive\" value=\"20\"><PARAM id=\"delayMix\" value=\"0.9\"/></@></PARAMS>", "</PARAMS>" },
    { "an element inside one that travels", "</PARAMS>",
      "<Future x=\"1\"><@ y=\"2\"><POINT/></@><POINT z=\"3\"/></Future></PARAMS>",
      "<Future x=\"1\"><POINT z=\"3\"/></Future></PARAMS>" },
    { "an attribute on the root", "<PARAMS ", "<PARAMS @=\"1\" ", "<PARAMS " },
    { "an attribute on a parameter's entry", "<PARAM id=\"drive\"", "<PARAM @=\"20\" id=\"drive\"", "<PARAM id=\"drive\"" },
    { "an attribute on an element the state defines", "<UISTATE ", "<UISTATE @=\"1\" ", "<UISTATE " },
    { "an attribute inside an element that travels", "</PARAMS>",
      "<Future x=\"1\"><POINT @=\"2\" z=\"3\"/></Future></PARAMS>", "<Future x=\"1\"><POINT z=\"3\"/></Future></PARAMS>" },
};

inline std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    if (const auto at = text.find (from); at != std::string::npos)
        text.replace (at, from.size(), to);

    return text;
}

inline std::string withName (const std::string& state, const Place& place, const std::string& name)
{
    std::string with = place.with;

    for (auto at = with.find ('@'); at != std::string::npos; at = with.find ('@', at + name.size()))
        with.replace (at, 1, name);

    return replaced (state, place.anchor, with);
}

inline std::string withoutName (const std::string& state, const Place& place)
{
    return replaced (state, place.anchor, place.without);
}

// Leaving out the root would leave no state: such a state is refused whole.
inline std::string withRootNamed (const std::string& state, const std::string& name)
{
    return replaced (state, "<PARAMS ", "<" + name + " ");
}
} // namespace lantern::test::refused_names

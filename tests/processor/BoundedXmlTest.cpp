#include "processor/BoundedXml.h"
#include "support/DocumentFuzz.h"
#include "support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstring>

using lantern::isBoundedXml;

namespace
{
int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;

    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, depthOf (*child));

    return deepest + 1;
}
} // namespace

TEST (BoundedXml, AcceptsWhatTheDocumentsUseUpToTheLimit)
{
    // Markup hidden in comments, sections and quotes does not count; text after the root is never parsed.
    const char* accepted[] = {
        "<a/>",
        "  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- <x><x><x><x> --><a/>",
        "<a b=\"1\" c='&lt;x&gt;&amp;&quot;&apos;&#60;&#x3C;' d=\"<x><x><x><x>\"><b>t &lt; u &nbsp;</b></a>",
        "<a><![CDATA[<x><x><x><x>]]><!-- <x><x><x><x> --><b><c/></b></a>",
        "<a><b><c>deepest</c></b></a>",
        "<a  \n b = \"1\" <!-- between attributes --> ><b/></a >",
        "<a></a><x><x><x><x><x>",
        "<a attribut=\"\xc3\xa9\xe2\x80\x94\">\xc3\xa9t\xc3\xa9</a>",
    };

    for (const auto* text : accepted)
    {
        EXPECT_TRUE (isBoundedXml (juce::String::fromUTF8 (text), 3)) << text;
        const auto xml = lantern::parseBoundedXml (juce::String::fromUTF8 (text), 3);
        ASSERT_NE (xml, nullptr) << text;
        EXPECT_LE (depthOf (*xml), 3) << text;
    }
}

TEST (BoundedXml, RefusesDeepNestingAndWhateverCouldHideIt)
{
    struct Case { const char* why; const char* text; };
    const Case refused[] = {
        { "one level too deep", "<a><b><c><d/></c></b></a>" },
        { "empty", "" },
        { "no markup", "just words" },
        { "text before the root", "x<a/>" },
        { "root never closed", "<a><b></b>" },
        { "end tag cut short", "<a><b></b></a" },
        { "end tag first", "</a>" },
        { "section outside the root", "<![CDATA[x]]><a/>" },
        { "unterminated comment", "<a><!-- </a>" },
        { "unterminated instruction", "<?xml <a/>" },
        { "unterminated section", "<a><![CDATA[ </a>" },
        { "unterminated quote", "<a b=\"1/>" },
        { "unquoted attribute", "<a b=1><b/></a>" },
        { "attribute without a value", "<a b><b/></a>" },
        { "stray character in a tag", "<a %><b/></a>" },
        { "tag without a name", "<a>< ></a>" },
        { "declaration where a name stands", "<a><!b c=\"1\"/></a>" },
        { "control character in a name", "<a><b\x01" "c/></a>" },
        // Entities whose reading the parser ends somewhere else than the scan would.
        { "entity without a name", "<a>& </a>" },
        { "entity without its semicolon", "<a b=\"&amp\"/>" },
        { "numeric entity swallowing the quote", "<a b=\"&#x\" c='\"><x><x><x><x></x></x></x></x>'/>" },
        { "entity naming markup", "<a>&<x><x><x><x>;</a>" },
        { "too many digits", "<a b=\"&#1234567890123;\"/>" },
        // Its entities expand into elements the scan cannot see.
        { "document type", "<!DOCTYPE a [<!ENTITY e \"<x><x><x><x></x></x></x></x>\">]><a>&e;</a>" },
        { "declaration inside", "<a><!ELEMENT x></a>" },
        // The parser never returns from an instruction followed by text inside an element.
        { "instruction inside an element", "<a><?p?>text</a>" },
        { "comment inside a tag hiding a quote", "<a <!-- \" --> ><x><x><x><x></x></x></x></x></a>" },
        // Its decoding would read past the end of the text, in the scan and in the parser alike.
        { "cut multi-byte character at the end", "<a/>\xf0" },
        { "broken multi-byte character inside", "<a>\xe2\x28\xa1</a>" },
    };

    for (const auto& c : refused)
    {
        // Made byte for byte, as a loaded chunk is, so that malformed UTF-8 stays in the text.
        const auto text = juce::String::fromUTF8 (c.text, (int) std::strlen (c.text));
        EXPECT_FALSE (isBoundedXml (text, 3)) << c.why;
        EXPECT_EQ (lantern::parseBoundedXml (text, 3), nullptr) << c.why;
    }
}

TEST (BoundedXml, RefusesHugeDepthsQuicklyAndKeepsFlatBulk)
{
    for (const auto depth : { 5000, 50000 })
    {
        const auto deep = lantern::test::deeplyNestedDocument ("PARAMS", "PARAM", depth);
        EXPECT_FALSE (isBoundedXml (deep)) << depth;
        EXPECT_EQ (lantern::parseBoundedXml (deep), nullptr) << depth;
    }

    EXPECT_TRUE (isBoundedXml (lantern::test::deeplyNestedDocument ("PARAMS", "PARAM", lantern::maxDocumentDepth - 1)));

    // Written through a stream: appending to a juce::String copies the whole text every time.
    juce::MemoryOutputStream flat;
    flat << "<PARAMS>";
    for (int i = 0; i < lantern::maxDocumentElements - 1; ++i)
        flat << "<PARAM id=\"p" << i << "\" value=\"1\"/>";
    flat << "</PARAMS>";
    EXPECT_TRUE (isBoundedXml (flat.toString()));
}

TEST (BoundedXml, CountsElementsAndAttributesUpToTheirLimits)
{
    // children: elements inside the root; each: attributes on each of them.
    const auto document = [] (int children, int each)
    {
        juce::MemoryOutputStream text;
        text << "<PARAMS>";
        for (int i = 0; i < children; ++i)
        {
            text << "<PARAM";
            for (int a = 0; a < each; ++a)
                text << " a" << a << "=\"1\"";
            text << (i % 2 == 0 ? "/>" : "></PARAM>");
        }
        text << "</PARAMS>";
        return text.toString();
    };

    const auto elements = lantern::maxDocumentElements;
    const auto perElement = lantern::maxElementAttributes;
    const auto inAll = lantern::maxDocumentAttributes;

    struct Case { const char* what; int children, each; bool accepted; };
    const Case cases[] = {
        { "every element the document may hold", elements - 1, 1, true },
        { "one element more", elements, 0, false },
        { "every attribute one element may hold", 1, perElement, true },
        { "one attribute more", 1, perElement + 1, false },
        { "every attribute the document may hold", inAll / 32, 32, true },
        { "one element of attributes more", inAll / 32 + 1, 32, false },
        // The shapes that took minutes to load: each is refused before a tree is built.
        { "an element of 100,000 attributes", 1, 100000, false },
        { "an element of 300,000 attributes", 1, 300000, false },
        { "a million elements", 1000000, 0, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isBoundedXml (document (c.children, c.each)), c.accepted) << c.what;
}

TEST (BoundedXml, RefusesAttributeValuesWhoseEntitiesWouldTakeTooLongToParse)
{
    // What JUCE writes for text beyond ASCII: one numeric entity per character.
    const auto entities = [] (int count, const char* entity) { return juce::String::repeatedString (entity, count); };
    const auto document = [] (const juce::String& value, int attributes)
    {
        juce::MemoryOutputStream text;
        text << "<PARAMS>";
        for (int i = 0; i < attributes; ++i)
            text << "<UISTATE presetName=\"" << value << "\"/>";
        text << "</PARAMS>";
        return text.toString();
    };

    struct Case { const char* what; juce::String text; bool accepted; };
    const Case cases[] = {
        // The longest texts Lantern keeps, all beyond ASCII, in every attribute of a state.
        { "a source of entities", document (entities (lantern::maxSourceLength, "&#128512;"), 1), true },
        { "names of entities", document (entities (lantern::maxNameLength, "&#233;"), 200), true },
        { "plain text of megabytes", document (juce::String::repeatedString ("e", 4000000), 1), true },
        { "a megabyte of entities", document (entities (170000, "&#233;"), 1), false },
        { "a megabyte of escaped ampersands", document (entities (200000, "&amp;"), 1), false },
        { "entities after megabytes of plain text", document (juce::String::repeatedString ("e", 2000000) + entities (5000, "&#233;"), 1), false },
        { "many mid-sized values of entities", document (entities (20000, "&#233;"), 60), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isBoundedXml (c.text), c.accepted) << c.what;
}

TEST (BoundedXml, JudgesNamesAndSpacesByXmlsOwnRulesInEveryLocale)
{
    struct Case { const char* what; const char* text; const char* parsed; };
    const Case cases[] = {
        { "letters beyond ASCII", "<Zukunft wert=\"1\"><Größe é=\"2\"/></Zukunft>", "<Zukunft wert=\"1\"><Größe é=\"2\"/></Zukunft>" },
        { "a script of its own", "<日本 語=\"x\"/>", "<日本 語=\"x\"/>" },
        // Name characters that are no letters to any locale.
        { "middle dot and undertie", "<a·b c‿d=\"1\"/>", "<a·b c‿d=\"1\"/>" },
        // The parser reads such a document with stand-ins for its names; none meets a name of its own.
        { "names like stand-ins", "<n0 n1=\"x\"><é n0=\"y\" n2=\"z\"/></n0>", "<n0 n1=\"x\"><é n0=\"y\" n2=\"z\"/></n0>" },
        { "a repeated attribute", "<a é=\"1\" é=\"2\"/>", "<a é=\"1\"/>" },
        // A name XML refuses leaves out what it names, and only that; the root's leaves nothing.
        { "attributes whose names XML refuses", "<a 1b=\"1\" c=\"2\" ·d=\"3\"/>", "<a c=\"2\"/>" },
        { "elements whose names XML refuses, with what they hold", "<a><-b c=\"1\"><d/>t</-b><e/><f×g/></a>", "<a><e/></a>" },
        { "such names deeper", "<a><b .c=\"1\" d=\"2\"><\u0301e><f/></\u0301e><g/></b></a>", "<a><b d=\"2\"><g/></b></a>" },
        { "such a name repeated beside a taken one", "<a 1b=\"1\" é=\"2\" 1b=\"3\"/>", "<a é=\"2\"/>" },
        { "a root named as XML refuses", "<·a><b/></·a>", nullptr },
        { "a letter to the locale but not to XML", "<a ª=\"1\"/>", "<a/>" },
        { "a space to the locale but not to XML", "<a\u3000b=\"1\"/>", nullptr },
    };

    for (const auto* locale : lantern::test::hostLocales())
    {
        const lantern::test::ScopedLocale scoped (locale);
        ASSERT_TRUE (scoped.wasApplied()) << locale;

        for (const auto& c : cases)
        {
            const auto text = juce::String::fromUTF8 (c.text);
            const auto xml = lantern::parseBoundedXml (text);
            EXPECT_EQ (isBoundedXml (text), c.parsed != nullptr) << locale << ": " << c.what;

            if (c.parsed == nullptr)
            {
                EXPECT_EQ (xml, nullptr) << locale << ": " << c.what;
                continue;
            }

            ASSERT_NE (xml, nullptr) << locale << ": " << c.what;
            EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()), juce::String::fromUTF8 (c.parsed))
                << locale << ": " << c.what;
        }
    }
}

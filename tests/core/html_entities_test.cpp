#include "core/html_entities.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/charset.h"

namespace lumora {
namespace {

TEST(HtmlEntitiesTest, ReferencesBecomeTheCharactersABrowserShows) {
    struct Row {
        const char* name;
        std::string text;      // UTF-8, turned into GBK
        std::string expected;  // UTF-8
    };
    const std::vector<Row> rows = {
        {"named", "A&amp;B &quot;x&quot; &lt;b&gt; &apos;", "A&B \"x\" <b> '"},
        {"nbsp is a plain space", "a&nbsp;b&#160;c", "a b c"},
        {"decimal with leading zeros", "a&#038;b", "a&b"},
        {"WordPress dashes and quotes", "&#8211; &#8220;签到&#8221; &hellip;", "– “签到” …"},
        {"hex", "&#x41;&#X4e2d;", "A中"},
        {"GBK cannot hold it", "&#x1F9E7;红包", "?红包"},
        {"no character", "&#0;&#xD800;&#99999999;", "???"},
        {"numeric without semicolon", "&#65x", "Ax"},
        {"unknown name stays", "&foo; &ampx &copy", "&foo; &ampx &copy"},
        {"no digits stays", "&#; &#x; & ;", "&#; &#x; & ;"},
        {"one level only", "&amp;amp;", "&amp;"},
        {"a query string is left alone", "?from=sms&ch=7&lt=2", "?from=sms&ch=7&lt=2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GbkToUtf8(DecodeCharacterReferences(Utf8ToGbk(row.text))), row.expected);
    }
}

TEST(HtmlEntitiesTest, DoubleByteCharactersAreWalkedWhole) {
    // No GBK trail byte is "&" (they start at 0x40), but a text cut inside a
    // character ends on a lone lead byte, which stays.
    EXPECT_EQ(DecodeCharacterReferences("\xCB]&amp;\xCB"), "\xCB]&\xCB");
    EXPECT_EQ(DecodeCharacterReferences(""), "");
}

}  // namespace
}  // namespace lumora

// RE2 answers for the board patterns whose syntax both engines read alike;
// these tests hold it to Boost's results, the reference, on every saved page
// and fuzz corpus file.
#include "core/linear_pattern.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include "core/board_pattern.h"
#include "core/site_patterns.h"
#include "support/board_pages.h"
#include "support/boost_reference.h"

namespace lumora {
namespace {

using Span = std::pair<long, long>;  // offset, length

const std::string kBase = "http://www.example.com";

std::vector<Span> BoostFindAll(const boost::regex& regex, std::string_view text) {
    std::vector<Span> spans;
    const char* from = text.data();
    const char* const end = text.data() + text.size();
    boost::cmatch match;
    while (!text.empty() && boost::regex_search(from, end, match, regex)) {
        spans.emplace_back(match[0].first - text.data(), match.length(0));
        if (match.length(0) == 0 || match[0].second == end) break;
        from = match[0].second;
    }
    return spans;
}

// Every match, one after the other, by an engine of Search(from, end, begin, stop).
template <typename Engine>
std::vector<Span> EngineFindAll(const Engine& pattern, std::string_view text) {
    std::vector<Span> spans;
    const char* from = text.data();
    const char* const end = text.data() + text.size();
    const char* begin = nullptr;
    const char* stop = nullptr;
    while (!text.empty() && pattern.Search(from, end, begin, stop)) {
        spans.emplace_back(begin - text.data(), stop - begin);
        if (stop == begin || stop == end) break;
        from = stop;
    }
    return spans;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every saved page and every file of every fuzz corpus, and the saved pages
// again with their base address filled in.
std::vector<std::string> Inputs() {
    std::vector<std::string> inputs;
    const std::filesystem::path data(TEST_DATA_DIR);
    for (const auto& folder : {data, data / "../../fuzz/corpus"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            std::string text = ReadFile(entry.path());
            if (text.find("{BASE}") != std::string::npos) inputs.push_back(test::WithBase(text, kBase));
            inputs.push_back(std::move(text));
        }
    }
    return inputs;
}

std::vector<std::string> BoardPatterns() {
    std::vector<std::string> patterns = {"<.*?>", "href=", "\"", "]"};
    for (const PatternEntry& entry : PatternTable()) {
        if (entry.dialect == PatternDialect::Board) patterns.push_back(ExpandBase(entry.builtIn, kBase));
    }
    return patterns;
}

// Blocks are cut from the whole page, so their patterns must be linear. A
// field pattern is searched inside one block and may need what only Boost
// reads (the author's \K and look-ahead), under Boost's step budget.
TEST(LinearPatternTest, EveryBuiltInBlockPatternIsLinear) {
    for (const std::string& pattern : BoardPatterns()) {
        if (detail::LinearPattern::Make(pattern, false)) continue;
        const bool block = pattern.find("<tbody") == 0 || pattern.find("<li") == 0 || pattern.find("<article") == 0;
        EXPECT_FALSE(block) << pattern;
        EXPECT_TRUE(pattern.find("\\K") != std::string::npos || pattern.find("(?=") != std::string::npos) << pattern;
    }
}

// Over the whole of each input, and inside each block a block pattern finds
// there (where the parsers search the field patterns).
TEST(LinearPatternTest, SameMatchesAsBoostOnEveryFixtureAndCorpusFile) {
    const std::vector<std::string> inputs = Inputs();
    ASSERT_GT(inputs.size(), 250u);
    std::vector<std::string> blocks;
    for (const std::string& pattern : BoardPatterns()) {
        const auto linear = detail::LinearPattern::Make(pattern, false);
        if (!linear) continue;  // Boost's alone
        const boost::regex reference = test::BoostReference(pattern);
        for (const std::string& input : inputs) {
            const std::vector<Span> spans = BoostFindAll(reference, input);
            ASSERT_EQ(EngineFindAll(*linear, input), spans) << pattern;
            if (pattern.find("tbody") != std::string::npos || pattern.find("<li") == 0 ||
                pattern.find("<article") == 0) {
                for (const Span& span : spans) blocks.push_back(input.substr(span.first, span.second));
            }
        }
    }
    ASSERT_GT(blocks.size(), 100u);
    RecordProperty("inputs", static_cast<int>(inputs.size()));
    RecordProperty("blocks", static_cast<int>(blocks.size()));
    for (const std::string& pattern : BoardPatterns()) {
        const auto linear = detail::LinearPattern::Make(pattern, false);
        if (!linear) continue;
        const boost::regex reference = test::BoostReference(pattern);
        for (const std::string& block : blocks) {
            ASSERT_EQ(EngineFindAll(*linear, block), BoostFindAll(reference, block)) << pattern;
        }
    }
}

// Every built-in board pattern is a literal chain but the 线报屋 block (an
// alternation) and the links under the base address (its dots are any byte),
// which are RE2's: the other block and field searches need no engine.
TEST(LinearPatternTest, BuiltInBoardPatternsAreLiteralChains) {
    for (const std::string& pattern : BoardPatterns()) {
        if (pattern.find('|') != std::string::npos || pattern.find(kBase) != std::string::npos) {
            EXPECT_NE(detail::LinearPattern::Make(pattern, false), nullptr) << pattern;
            continue;
        }
        EXPECT_NE(detail::LiteralChain::Make(pattern, false), nullptr) << pattern;
    }
}

// The literal chain against Boost, as RE2 is held to it above.
TEST(LinearPatternTest, LiteralChainFindsWhatBoostFindsOnEveryFixtureAndCorpusFile) {
    const std::vector<std::string> inputs = Inputs();
    ASSERT_GT(inputs.size(), 250u);
    std::vector<std::string> blocks;
    std::vector<std::string> chained;
    for (const std::string& pattern : BoardPatterns()) {
        const auto chain = detail::LiteralChain::Make(pattern, false);
        if (!chain) continue;
        chained.push_back(pattern);
        const boost::regex reference = test::BoostReference(pattern);
        for (const std::string& input : inputs) {
            const std::vector<Span> spans = BoostFindAll(reference, input);
            ASSERT_EQ(EngineFindAll(*chain, input), spans) << pattern;
            if (pattern.find("tbody") != std::string::npos || pattern.find("<article") == 0) {
                for (const Span& span : spans) blocks.push_back(input.substr(span.first, span.second));
            }
        }
    }
    ASSERT_GT(blocks.size(), 100u);
    for (const std::string& pattern : chained) {
        const auto chain = detail::LiteralChain::Make(pattern, false);
        const boost::regex reference = test::BoostReference(pattern);
        for (const std::string& block : blocks) {
            ASSERT_EQ(EngineFindAll(*chain, block), BoostFindAll(reference, block)) << pattern;
        }
    }
}

// Texts at the edges of the chain: literals that overlap, near misses that
// stall the scan (the table search takes over), folded letters as the byte
// scanned for, groups, and white space around the author's look-ahead.
TEST(LinearPatternTest, LiteralChainMatchesBoostOnEdges) {
    static const char kText[] =
        "aAbBa ab<<<<<<<<<<Y <<<<<<<y xYz]x]XY] z zz <cite> \t\n x \r\n </CITE> <cite></cite><cite>\x0B"
        "a b\x0B</cite> <cite>\xA0</cite>\xA0 <CITE>   </cite>\0 b  x y\t b y\t \xCB]<b>\xCB]</b> tbody</tbody>"
        " abcabcabd abcabd <cite>\xBA\xEC</cite> \"x\" HREF=\"y\" <cite> no end";
    const std::string whole(kText, sizeof kText - 1);
    const char* patterns[] = {
        "a",
        "ab",
        "aB.*?a",
        "a.*?b.*?a",
        "<<<<<<y",
        "<<<<<<<<<<y",
        "(x(?:Y)).*?\\]",
        "z.*?.*?z",
        "x\\]",
        "</tbody>",
        "abcabd",
        "b.*?cabd",
        "<cite>\\s*\\K.*?(?=\\s*</cite>)",
        "b \\s*\\K.*?(?=\\s*y\t)",
        "<.*?>",
        "href=\"(y.*?)\"",
        "\\<\\>",  // not a chain: Boost's word edges
    };
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        const auto chain = detail::LiteralChain::Make(pattern, false);
        if (std::string_view(pattern) == "\\<\\>") {
            EXPECT_EQ(chain, nullptr);
            continue;
        }
        ASSERT_NE(chain, nullptr);
        const boost::regex reference = test::BoostReference(pattern);
        EXPECT_EQ(EngineFindAll(*chain, whole), BoostFindAll(reference, whole));
        // From every place, as the parsers search fields from a block's start.
        for (std::size_t from = 0; from < whole.size(); ++from) {
            const std::string_view rest = std::string_view(whole).substr(from);
            ASSERT_EQ(EngineFindAll(*chain, rest), BoostFindAll(reference, rest)) << from;
        }
    }
}

// A long run of near misses: the scan hands over to the table search and
// still finds Boost's match, in time linear in the text.
TEST(LinearPatternTest, LiteralChainStaysLinearOnNearMisses) {
    std::string text(1 << 20, '<');
    text += "<<<<<<<<y";
    for (const char* pattern : {"<<<<<<<<y", "<.*?<<<<<<<<y", "y"}) {
        SCOPED_TRACE(pattern);
        const auto chain = detail::LiteralChain::Make(pattern, false);
        ASSERT_NE(chain, nullptr);
        const auto started = std::chrono::steady_clock::now();
        const std::vector<Span> spans = EngineFindAll(*chain, text);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(spans, BoostFindAll(test::BoostReference(pattern), text));
    }
}

TEST(LinearPatternTest, SyntaxThatIsNoLiteralChainIsLeftToTheOtherEngines) {
    const char* patterns[] = {
        "",
        ".*?a",
        "a.*?",
        "a.*b",
        "a.*?b+",
        "a|b",
        "[a]b",
        "a*",
        "a+?",
        "a{2}",
        "\\da",
        "\\<a",
        "a\\>",
        "\\`a",
        "a\\'",
        "(a)*",
        "(?i)a",
        "^a",
        "a$",
        "a\\s+b",
        "a\\sb",
        "a\\s*b",
        "a\\Kb",
        "a(?=b)",
        "a(?!b)",
        "(?<=a)b",
        "(a",
        "a)",
        "a.b",
        "a.*?\\K",
        "\xBA\xEC",
        "a}",
        "<cite>\\s*\\K.*?(?=\\s* </cite>)",
        "<cite>\\s*\\K.*?(?=\\s*</cite>)x",
        "<cite>\\s*\\K.*(?=\\s*</cite>)",
    };
    for (const char* pattern : patterns) {
        EXPECT_EQ(detail::LiteralChain::Make(pattern, false), nullptr) << pattern;
    }
    // Case-sensitive, a high byte is a plain byte to Boost too.
    EXPECT_NE(detail::LiteralChain::Make("\xBA\xEC", true), nullptr);
}

TEST(LinearPatternTest, EscapedPunctuationBoostReadsAsAnAssertionStaysWithBoost) {
    for (const char* pattern : {"\\<a", "a\\>", "\\`a", "a\\'"}) {
        EXPECT_FALSE(detail::HasLinearSyntax(pattern, false)) << pattern;
    }
    // Inside a class they are plain characters to both.
    for (const char* pattern : {"[\\<]", "[\\>]", "[\\`]", "[\\']"}) {
        EXPECT_TRUE(detail::HasLinearSyntax(pattern, false)) << pattern;
    }
}

// The syntax at the edges of what both engines read alike.
TEST(LinearPatternTest, SameMatchesAsBoostOnSyntaxEdges) {
    // The whole literal, its inner NUL and what follows it included.
    static const char kText[] =
        "ab AB aB 12 a1b2 x\ny\r\nz <A HREF=\"Q\">t</a> aaa ab abab [x]-]{2} \t\f\x0B \xC0\xE0\xE9 \xBA\xEC\xB0\xFC"
        " \0 end 999 a{b} ";
    const std::string whole(kText, sizeof kText - 1);
    const char* patterns[] = {
        "a|ab",    "ab|a",    "(a|ab)(c|bcd)", "a.*?b",      "a.*b",     "a+?",          "a{2,3}",
        "a{2,}?",  "\\d+",    "[a-c]+",        "[^a-c\\d]+", "[A-Z]{2}", "[0-9a-fA-F]+", "x.y",
        "\\]-\\]", "[\\]x]+", "<.*?>",         "(?:a|b)c?",  "\\{2\\}",  "[^x-]",        "x-",
        "\\t|\\f", "e.d",     "\\D\\d",        "z.*?>",      "(ab)",     "b?a??b",       "[.]",
        "]",       "a}",      "[x-]",          "\\s+",       "[^\\s>]+", "a\\sb|\\s\\d", "<li(?:>|\\s[^>]*>)",
    };
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        const auto linear = detail::LinearPattern::Make(pattern, false);
        ASSERT_NE(linear, nullptr);
        EXPECT_EQ(EngineFindAll(*linear, whole), BoostFindAll(test::BoostReference(pattern), whole));
    }
}

TEST(LinearPatternTest, SyntaxTheEnginesReadDifferentlyStaysWithBoost) {
    const char* patterns[] = {
        "^a",    "a$",    "\\bab", "\\w+",        "\\S+",    "(a)\\1",      "(?=a)",    "(?<=a)b",
        "a*+",   "(ab)+", "(?i)a", "[[:alpha:]]", "[a-Z]",   "[!-~]",       "\xBA\xEC", "a{1001}",
        "a{,2}", "\\x41", "(?>a)", "a{2",         "\\Qa\\E", "[\xC0-\xFF]",
    };
    for (const char* pattern : patterns) {
        EXPECT_FALSE(detail::HasLinearSyntax(pattern, false)) << pattern;
    }
    // Case-sensitive, a high byte is a plain byte to both.
    EXPECT_TRUE(detail::HasLinearSyntax("\xBA\xEC", true));
}

}  // namespace
}  // namespace lumora

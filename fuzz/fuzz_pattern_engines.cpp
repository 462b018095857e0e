// The fast engines against Boost on the same board pattern: the first byte
// picks a built-in board pattern (or a tag pattern, or a pattern at the edge
// of a literal chain), the rest is the text. RE2 and the literal chain must
// list the whole matches Boost's FindAll would; deleting every match (as the
// parsers strip tags) must give what Boost's replace gives. Any difference
// is a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/regex.hpp>

#include "core/board_pattern.h"
#include "core/linear_pattern.h"
#include "core/site_patterns.h"
#include "core/text.h"
#include "tests/support/boost_reference.h"

namespace {

struct Engine {
    std::string pattern;
    boost::regex boost;
    std::unique_ptr<lumora::detail::LinearPattern> linear;
    std::unique_ptr<lumora::detail::LiteralChain> chain;
    lumora::BoardPattern compiled;  // as the parsers hold it
};

const std::vector<Engine>& AllEngines() {
    static const std::vector<Engine> engines = [] {
        std::vector<std::string> patterns = {"<.*?>", "href=", "\"", "]", "a|ab", "[^<]{2,5}?>", "\\d+?\\D",
                                             // Literal chains at their edges: a stalled scan, a folded letter
                                             // anchor, groups read as text, white space around the author.
                                             "<<<<<<y", "a.*?bA", "(x(?:Y)).*?\\]", "z.*?.*?z",
                                             "<cite>\\s*\\K.*?(?=\\s*</cite>)", "b \\s*\\K.*?(?=\\s*y\t)"};
        for (const lumora::PatternEntry& entry : lumora::PatternTable()) {
            if (entry.dialect == lumora::PatternDialect::Board)
                patterns.push_back(lumora::ExpandBase(entry.builtIn, "http://127.0.0.1:8080"));
        }
        std::vector<Engine> built;
        for (const std::string& pattern : patterns) {
            Engine engine;
            engine.pattern = pattern;
            engine.linear = lumora::detail::LinearPattern::Make(pattern, false);
            engine.chain = lumora::detail::LiteralChain::Make(pattern, false);
            // A pattern that needs what only Boost reads has no second engine to compare with.
            if (!engine.linear && !engine.chain) continue;
            engine.boost = lumora::test::BoostReference(pattern);
            engine.compiled = lumora::BoardPattern(pattern);
            built.push_back(std::move(engine));
        }
        return built;
    }();
    return engines;
}

// One fast engine's search against Boost's over the whole text.
template <class Searcher>
void CompareFindAll(const Engine& engine, std::string_view text, const Searcher& searcher) {
    const char* from = text.data();
    const char* const end = text.data() + text.size();
    while (from < end) {
        boost::cmatch expected;
        bool found = false;
        try {
            found = boost::regex_search(from, end, expected, engine.boost);
        } catch (const std::exception&) {
            return;  // Boost gave up: nothing to compare
        }
        const char* begin = nullptr;
        const char* stop = nullptr;
        const bool fastFound = searcher.Search(from, end, begin, stop);
        if (found != fastFound) __builtin_trap();
        if (!found) break;
        if (begin != expected[0].first || stop != expected[0].second) __builtin_trap();
        if (stop == begin) break;
        from = stop;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::vector<Engine>& engines = AllEngines();
    const Engine& engine = engines[data[0] % engines.size()];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (engine.linear) CompareFindAll(engine, text, *engine.linear);
    if (engine.chain) CompareFindAll(engine, text, *engine.chain);
    if (!text.empty()) {
        const std::optional<std::string> expected = lumora::test::BoostDeleteAll(engine.boost, text);
        const lumora::Text deleted = lumora::ReplaceAllMatches(text, engine.compiled, "");
        if (deleted != (expected ? *expected : std::string(text))) __builtin_trap();
    }
    return 0;
}

// RE2 against Boost on the same board pattern: the first byte picks a
// built-in board pattern (or a tag pattern), the rest is the text. Any
// difference in the whole matches FindAll would list is a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <locale>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/regex.hpp>

#include "core/linear_pattern.h"
#include "core/site_patterns.h"

namespace {

struct Engines {
    std::vector<boost::regex> boost;
    std::vector<std::unique_ptr<lumora::detail::LinearPattern>> linear;
};

const Engines& AllEngines() {
    static const Engines engines = [] {
        std::vector<std::string> patterns = {"<.*?>", "href=", "\"", "]", "a|ab", "[^<]{2,5}?>", "\\d+?\\D"};
        for (const lumora::PatternEntry& entry : lumora::PatternTable()) {
            if (entry.dialect == lumora::PatternDialect::Board)
                patterns.push_back(lumora::ExpandBase(entry.builtIn, "http://127.0.0.1:8080"));
        }
        Engines built;
        for (const std::string& pattern : patterns) {
            // A field pattern that needs what only Boost reads (the author's
            // look-ahead) has no second engine to compare with.
            auto linear = lumora::detail::LinearPattern::Make(pattern, false);
            if (!linear) continue;
            boost::regex regex;
            regex.imbue(std::locale::classic());
            regex.assign(pattern,
                         boost::regex::perl | boost::regex::mod_s | boost::regex::no_mod_m | boost::regex::icase);
            built.boost.push_back(regex);
            built.linear.push_back(std::move(linear));
        }
        return built;
    }();
    return engines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Engines& engines = AllEngines();
    const std::size_t which = data[0] % engines.boost.size();
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* from = text.data();
    const char* const end = text.data() + text.size();
    while (from < end) {
        boost::cmatch expected;
        bool found = false;
        try {
            found = boost::regex_search(from, end, expected, engines.boost[which]);
        } catch (const std::exception&) {
            return 0;  // Boost gave up: nothing to compare
        }
        const char* begin = nullptr;
        const char* stop = nullptr;
        const bool linearFound = engines.linear[which]->Search(from, end, begin, stop);
        if (found != linearFound) __builtin_trap();
        if (!found) break;
        if (begin != expected[0].first || stop != expected[0].second) __builtin_trap();
        if (stop == begin) break;
        from = stop;
    }
    return 0;
}

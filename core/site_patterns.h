#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/text.h"

namespace lumora {

/// Which engine a pattern is written for.
enum class PatternDialect {
    Board,   ///< byte-wise Perl syntax, case ignored, "." crossing lines (BoardPattern)
    Script,  ///< the script dialect, case ignored, multiline, global (ScriptRegex)
};

/// One pattern the parsers or sources read: whose it is (a board site's name
/// or a source's page caption, UTF-8), which field, and its built-in text
/// (GBK). "{base}" in a board pattern stands for the site's base address.
struct PatternEntry {
    std::string_view owner;
    std::string_view field;
    PatternDialect dialect;
    std::string_view builtIn;
};

/// The built-in patterns of every board site (block, category, title,
/// author, link) and every source (pattern), in one table.
std::span<const PatternEntry> PatternTable();

/// The entry of owner's field; null when there is none.
const PatternEntry* FindPatternEntry(std::string_view owner, std::string_view field);

/// True when owner has patterns at all.
bool HasPatterns(std::string_view owner);

/// The patterns in force: the built-in table with the overrides of the
/// settings file on top. A plain value; copies are independent.
class SitePatterns {
public:
    /// owner's field as it stands (GBK, "{base}" not expanded); empty when the
    /// table has no such field.
    Text Get(std::string_view owner, std::string_view field) const;
    /// Replaces owner's field; the caller has checked that it compiles.
    void Override(std::string_view owner, std::string_view field, Text pattern);
    bool empty() const { return m_overrides.empty(); }

private:
    std::map<std::string, Text, std::less<>> m_overrides;  // "owner\nfield"
};

/// No overrides: the built-in patterns.
const SitePatterns& BuiltInPatterns();

/// A configured base address as board pattern text: its dots stay pattern
/// dots, as the link patterns have always taken them; every other
/// metacharacter is escaped, so an address cannot change the pattern's shape.
std::string BaseAddressPattern(std::string_view baseAddress);

/// pattern with every "{base}" replaced by BaseAddressPattern(baseAddress).
Text ExpandBase(std::string_view pattern, std::string_view baseAddress);

/// Why pattern does not compile under dialect; nothing when it does.
std::optional<std::string> PatternProblem(PatternDialect dialect, const Text& pattern);

}  // namespace lumora

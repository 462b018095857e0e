#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"

namespace lumora {

/// A keywords file is refused past this size: a keyword list, not a page.
inline constexpr std::uintmax_t kMaxKeywordsFileBytes = std::uintmax_t{1} << 20;

/// The keyword text (GBK, each keyword followed by CR LF) of --keyword words
/// (UTF-8) followed by the lines of a keywords file. The file is UTF-8 (a BOM
/// allowed) when it is valid UTF-8, else GBK; LF or CR LF. Blank lines are
/// skipped: on the command line an empty keyword would silently keep every post.
/// nullopt with error set when the file cannot be read, is no regular file,
/// is over 1 MB, or a word holds a character GBK cannot write.
std::optional<Text> KeywordTextFromArgs(const std::vector<std::string>& utf8Words,
                                        const std::optional<std::filesystem::path>& file, std::string& error);

/// A word from the command line in GBK; nullopt with error naming it when it
/// holds a character GBK cannot write (it would turn into "?" and match
/// every title with a question mark).
std::optional<Text> GbkWord(const std::string& utf8, std::string& error);

}  // namespace lumora

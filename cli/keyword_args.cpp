/*
 * Turns --keyword words and an optional keywords file into the GBK keyword text the matcher reads.
 * Command-line words are UTF-8 and pass through GbkWord, which refuses any that do not survive a
 * round trip through GBK. The file is checked for kind and size, read whole, cut at its first NUL,
 * stripped of a UTF-8 BOM, then kept as GBK or converted line by line. KeywordTextFromArgs ends
 * each non-empty keyword with CR LF.
 */
#include "cli/keyword_args.h"

#include <fstream>
#include <sstream>

#include "core/charset.h"
#include "core/text_ops.h"

namespace lumora {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::optional<Text> ReadKeywordsFile(const std::filesystem::path& file, std::string& error) {
    std::error_code code;
    // Errors from status are not reported here; a missing file passes these checks and fails at
    // the open below.
    const auto status = std::filesystem::status(file, code);
    if (std::filesystem::is_directory(status)) {
        error = file.string() + ": is a directory, not a keywords file";
        return std::nullopt;
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = file.string() + ": is not a regular file";
        return std::nullopt;
    }
    if (std::filesystem::exists(status) && std::filesystem::file_size(file, code) > kMaxKeywordsFileBytes) {
        error = file.string() + ": over 1 MB, too large for a keywords file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot read the keywords file";
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::string bytes = content.str();
    // Everything from the first NUL on is dropped; with no NUL, find returns npos and substr keeps
    // the whole text.
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.starts_with(kUtf8Bom)) bytes.erase(0, kUtf8Bom.size());
    if (!IsUtf8(bytes)) return Text(bytes);  // GBK as it stands

    Text gbk;
    // Converted lines are rejoined with LF only; KeywordTextFromArgs strips any CR again and ends
    // each keyword with CR LF.
    for (std::string line : Split(bytes, "\n")) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto word = GbkWord(line, error);
        if (!word) {
            error = file.string() + ": " + error;
            return std::nullopt;
        }
        gbk += *word + "\n";
    }
    return gbk;
}

}  // namespace

std::optional<Text> GbkWord(const std::string& utf8, std::string& error) {
    Text gbk = Utf8ToGbk(utf8);
    // A character GBK lacks does not come back as itself after the round trip, so the mismatch
    // refuses the word.
    if (GbkToUtf8(gbk) != utf8) {
        error = "\"" + utf8 + "\" holds a character GBK cannot write; titles are matched in GBK";
        return std::nullopt;
    }
    return gbk;
}

std::optional<Text> KeywordTextFromArgs(const std::vector<std::string>& utf8Words,
                                        const std::optional<std::filesystem::path>& file, std::string& error) {
    Text keywordText;
    auto add = [&keywordText](const Text& keyword) {
        // Empty keywords are dropped, whether from the command line or from blank file lines.
        if (!keyword.empty()) keywordText += keyword + "\r\n";
    };
    for (const auto& word : utf8Words) {
        auto gbk = GbkWord(word, error);
        if (!gbk) return std::nullopt;
        add(*gbk);
    }
    if (file) {
        auto text = ReadKeywordsFile(*file, error);
        if (!text) return std::nullopt;
        for (Text line : Split(*text, "\n")) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            add(line);
        }
    }
    return keywordText;
}

}  // namespace lumora

/*
 * Turns a board's raw page bytes into text and runs the layout parser over it. Each overload
 * builds the board's layout and converts the bytes by the board's charset rule. Always-UTF-8
 * boards go through Utf8ToAnsi; others keep their bytes up to the first NUL. Each then calls
 * ParseWithLayout. The Site overload first looks the board up.
 */
#include "monitor/board_parser.h"

#include "core/charset.h"

namespace lumora {

int ParseBoardPage(const BoardSite& board, const std::string& baseAddress, const KeywordList& keywords,
                   std::vector<PostRecord>& posts, const Bytes& page, const SitePatterns& patterns,
                   FieldMatches* matches, std::vector<Text>* links) {
    const detail::BoardLayout layout = detail::LayoutOf(board, baseAddress, patterns);
    // Only AlwaysUtf8 boards are converted here; GBK-unless-declared boards arrive already
    // converted by BoardPageBytes.
    const Text text = board.charset == PageCharsetRule::AlwaysUtf8 ? Utf8ToAnsi(page) : TextFromBytes(page);
    return detail::ParseWithLayout(layout, text, keywords, posts, matches, {}, links);
}

int ParseBoardPage(const BoardSite& board, const std::string& baseAddress, const KeywordList& keywords,
                   const detail::PostSink& sink, Bytes page, const SitePatterns& patterns, std::stop_token stop,
                   std::vector<Text>* links) {
    const detail::BoardLayout layout = detail::LayoutOf(board, baseAddress, patterns);
    Text text;
    if (board.charset == PageCharsetRule::AlwaysUtf8) {
        text = Utf8ToAnsi(page);
    } else {
        text = std::move(page.data());  // read up to the first NUL, as TextFromBytes does
        if (const std::size_t nul = text.find('\0'); nul != Text::npos) text.resize(nul);
    }
    // Resets page so whatever storage it still holds is dropped before the parse runs.
    page = Bytes();
    // This overload never counts field matches but does honour the stop.
    return detail::ParseWithLayout(layout, text, keywords, sink, nullptr, std::move(stop), links);
}

int ParseBoardPage(Site site, const std::string& baseAddress, const KeywordList& keywords,
                   std::vector<PostRecord>& posts, const Bytes& page, const SitePatterns& patterns,
                   FieldMatches* matches) {
    const BoardSite* board = FindBoardSite(site);
    // A site without a board returns 0 and leaves posts untouched.
    return board ? ParseBoardPage(*board, baseAddress, keywords, posts, page, patterns, matches) : 0;
}

bool HasBoardParser(Site site) { return FindBoardSite(site) != nullptr; }

}  // namespace lumora

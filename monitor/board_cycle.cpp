#include "monitor/board_cycle.h"

#include "core/text_ops.h"
#include "monitor/board_parser.h"

namespace lumora {

namespace {

// A status the cycle counts as a page read: the server answered with content
// meant for us. Error pages (403, 503 from a shield) leave the grid alone.
bool CountsAsRead(const PageRead& read) {
    return read.ok && (read.status == 0 || (read.status >= 200 && read.status < 300));
}

bool IsRefusal(const PageRead& read) {
    return read.ok && (read.status == 403 || read.status == 429 || read.status == 503);
}

bool Excluded(const Text& title, const std::vector<std::string>& words) {
    for (const auto& word : words)
        if (!word.empty() && Find(title, word, 1, false) != -1) return true;
    return false;
}

// Reads and parses one page into result; false when the paging must end
// because the server is refusing us, a read timed out (a dripping server would
// cost the whole timeout again per page), the board has no further page, or
// the cycle was stopped.
bool ReadPage(const BoardCycleInput& input, const Text& address, bool furtherPage, BoardCycleResult& result) {
    ++result.pagesTried;
    PageRead read = input.reader(address, input.stop);
    result.hostWait += read.hostWait;
    if (input.stop.stop_requested()) {
        result.stopped = true;
        return false;
    }
    // A page past the last one is the board's end, not a failure.
    if (furtherPage && read.ok && read.status == 404) {
        result.endOfBoard = true;
        return false;
    }
    const bool counts = CountsAsRead(read);
    if (counts) {
        ++result.pagesRead;
    } else if (read.ok) {
        result.lastFailure = "HTTP " + std::to_string(read.status);
        result.lastFailureStatus = read.status;
    } else {
        result.lastFailure = read.failure;
        result.lastFailureKind = read.failureKind;
    }
    if (!counts) result.failures.push_back(address + ": " + result.lastFailure);
    Bytes body = BoardPageBytes(input.board, read.contentType, std::move(read.body));
    const bool hadContent = !body.empty();
    std::vector<PostRecord>& posts = result.posts;
    const auto keep = [&](PostRecord&& post) {
        if (!input.exclude.empty() && Excluded(post.title, input.exclude)) return;
        if (result.postsKept++ < kPostsStored) posts.push_back(std::move(post));
    };
    std::vector<Text> links;
    const int blocks = ParseBoardPage(input.board, input.base, input.keywords, keep, std::move(body), input.patterns,
                                      input.stop, &links);
    if (input.stop.stop_requested()) {
        result.stopped = true;
        return false;
    }
    for (const Text& link : links) result.parsed.push_back({IdentityOf(input.board, link), result.pagesTried});
    if (counts && hadContent && blocks == 0) ++result.pagesWithoutBlocks;
    if (IsRefusal(read)) {
        result.refusedStatus = read.status;
        result.retryAfter = read.retryAfter;
        return false;
    }
    return !(!read.ok && read.failureKind == TransferFailure::Timeout);
}

}  // namespace

BoardCycleResult RunBoardCycle(const BoardCycleInput& input) {
    BoardCycleResult result;
    Text address = input.startAddress;
    bool goOn = ReadPage(input, address, false, result);
    for (int tries = 0; goOn && result.postsKept < kPostsWanted && tries < kFurtherPages; ++tries) {
        if (input.stop.stop_requested()) break;
        address = NextBoardPage(input.board, input.base, address);
        if (address.empty()) break;
        goOn = ReadPage(input, address, true, result);
    }
    if (input.stop.stop_requested()) result.stopped = true;
    return result;
}

}  // namespace lumora

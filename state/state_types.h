#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/settings.h"
#include "core/text.h"

namespace lumora {

/// Wall-clock time; the store keeps it as UTC seconds.
using SystemTime = std::chrono::system_clock::time_point;

/// What makes a post the same post on its board, from its link: a text key
/// and, where the link carries one, a number that grows with newer posts.
struct PostIdentity {
    Text key;                            // GBK, as the library holds it
    std::optional<std::int64_t> number;  // e.g. 123 for thread-123-1-1.html

    friend bool operator==(const PostIdentity&, const PostIdentity&) = default;
};

/// One board as the store knows it: a site's list at one address. The slot is
/// recorded for history; the board stays the same board under another slot.
struct BoardRef {
    Site site;
    Text address;  // the board's list address, GBK
    int slot = 0;  // 1 to 9; 0 for a board of the user's own
};

/// A post the monitor parsed on a page it fetched, kept by the keywords or not.
struct SeenPost {
    PostIdentity identity;
    int page = 1;  // 1-based index of the list page it was on
};

/// A post the keywords kept, with the fields the history shows.
struct KeptPost {
    Text identityKey;  // the key of its SeenPost
    Text category;
    Text title;
    Text author;
    Text link;
};

/// One entry of the history, newest first when listed.
struct HistoryEntry {
    int slot = 0;
    Text site;  // the site's name, GBK
    Text address;
    Text category;
    Text title;
    Text author;
    Text link;
    SystemTime firstSeen;
};

/// A kept post whose push is still owed.
struct PendingPush {
    std::int64_t id = 0;
    int slot = 0;
    Text site;  // GBK
    Text address;
    Text category;
    Text title;
    Text author;
    Text link;
    SystemTime queuedAt;
    int attempts = 0;  // failed attempts so far
};

}  // namespace lumora

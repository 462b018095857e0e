/*
 * Adapts the network transfer to the monitors' PageReader: each read fetches the address with the
 * cookie the site set gives it, then copies status, failure, body and two header values into a
 * PageRead.
 */
#include "monitor/http_page_reader.h"

#include <cctype>

#include "web/http_read_page.h"
#include "web/retry_after.h"

namespace lumora {

namespace {

// The value of header name in "Name: value" lines, or empty.
std::string HeaderValue(const std::vector<std::string>& lines, std::string_view name) {
    // Names match case-insensitively, so "Content-Type: text/html" answers "content-type"; the
    // first matching line wins, and a line must be longer than the name with a colon right after
    // it.
    for (const auto& line : lines) {
        if (line.size() <= name.size() || line[name.size()] != ':') continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same =
                std::tolower(static_cast<unsigned char>(line[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (!same) continue;
        std::size_t begin = line.find_first_not_of(" \t", name.size() + 1);
        return begin == std::string::npos ? std::string() : line.substr(begin);
    }
    return {};
}

}  // namespace

PageReader HttpPageReader(TransferLimits limits, SiteCookies cookies) {
    // The reader keeps its own copies of limits and cookies, so it can outlive the arguments it
    // was built from.
    return [limits, cookies = std::move(cookies)](const std::string& address, std::stop_token stop) {
        TransferResult result = HttpReadPageResult(address, stop, limits, cookies.For(address));
        PageRead read;
        read.ok = result.ok();
        read.status = static_cast<int>(result.status);
        read.failureKind = result.failure;
        read.failure = result.message;
        read.contentType = HeaderValue(result.headerLines, "content-type");
        read.retryAfter =
            RetryAfterWait(HeaderValue(result.headerLines, "retry-after"), std::chrono::system_clock::now());
        read.hostWait = result.hostWait;
        read.body = std::move(result.body);
        read.bodyHold = std::move(result.bodyHold);
        return read;
    };
}

}  // namespace lumora

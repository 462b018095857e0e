#include "web/retry_after.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <curl/curl.h>

namespace lumora {

std::chrono::seconds RetryAfterWait(std::string_view value, std::chrono::system_clock::time_point now) {
    const std::size_t begin = value.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return std::chrono::seconds::zero();
    const std::size_t end = value.find_last_not_of(" \t");
    value = value.substr(begin, end - begin + 1);
    if (std::all_of(value.begin(), value.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // Digits alone, however many: counted with saturation, never parsed into
        // a type they could overflow.
        long long seconds = 0;
        for (char c : value) {
            seconds = seconds * 10 + (c - '0');
            if (seconds >= kRetryAfterLongest.count()) return kRetryAfterLongest;
        }
        return std::chrono::seconds(seconds);
    }
    // An HTTP date: libcurl reads the three forms the protocol allows.
    const std::string text(value);
    const time_t when = curl_getdate(text.c_str(), nullptr);
    if (when == -1) return std::chrono::seconds::zero();
    const long long from = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const long long later = static_cast<long long>(when) - from;
    return std::chrono::seconds(std::clamp<long long>(later, 0, kRetryAfterLongest.count()));
}

}  // namespace lumora

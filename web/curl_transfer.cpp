/*
 * Runs one HTTP(S) transfer through libcurl and sets up the process-wide pieces around it.
 * CurlTransfer's constructor gives an easy handle a fixed policy and a State object, and every
 * callback reaches that State through its user pointer. The setters then adjust the handle, and
 * Run drives it on a private multi handle. Run first waits at the host gate, then loops over
 * perform and poll while checking the stop token, the body budget and a stall clock that the
 * callbacks refresh whenever bytes move. Afterwards, the way the loop ended and libcurl's code
 * become a TransferFailure and a message, which a live TransferFailureNote on the same thread also
 * receives.
 */
#include "web/curl_transfer.h"

#include <algorithm>
#include <mutex>

#include <curl/curl.h>

#include "web/body_budget.h"

namespace lumora {

// m_ok records whether global init succeeded, so the destructor calls cleanup only when init
// succeeded.
CurlGlobal::CurlGlobal() : m_ok(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}

CurlGlobal::~CurlGlobal() {
    if (m_ok) curl_global_cleanup();
}

namespace {

std::mutex g_proxyMutex;
// Guarded by g_proxyMutex; each CurlTransfer constructor takes a copy of it through DefaultProxy.
std::string g_defaultProxy;

// The innermost live note on this thread; outer notes are reached through each note's m_outer.
thread_local TransferFailureNote* t_failureNote = nullptr;

std::string DefaultProxy() {
    std::lock_guard lock(g_proxyMutex);
    return g_defaultProxy;
}

}  // namespace

void SetDefaultProxy(const std::string& proxy) {
    std::lock_guard lock(g_proxyMutex);
    g_defaultProxy = proxy;
}

// Pushes this note onto the thread's chain, and the destructor pops it, so failures go to the
// innermost note while it lives and to the outer one again afterwards.
TransferFailureNote::TransferFailureNote() : m_outer(t_failureNote) { t_failureNote = this; }

TransferFailureNote::~TransferFailureNote() { t_failureNote = m_outer; }

namespace detail {

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait on the sockets may last; the stall check runs between waits.
constexpr std::chrono::milliseconds kPollSlice{50};

}  // namespace

// Shared by the callbacks, which get a pointer to it as their user data, so it must outlive every
// use of the easy handle.
struct CurlTransfer::State {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // CURLOPT_POSTFIELDS points into this string without copying it, so the string must stay put
    // until the transfer ends.
    std::string body;
    TransferLimits limits;
    TransferResult result;
    // Header bytes counted since the latest status line, so each response in a redirect chain gets
    // its own allowance.
    std::size_t headerBytes = 0;
    bool headersTooLarge = false;
    // The stall clock runs only while a connection stands; connecting is bounded
    // by the connect timeout instead.
    bool connected = false;
    Clock::time_point lastActivity;
    // The last upload count seen by OnProgress; only a change counts as activity.
    curl_off_t uploaded = 0;
    std::string address;
    bool proxied = false;
    // libcurl writes its detail text here on failure; zero-filled so that a leading zero byte
    // means it wrote nothing.
    char error[CURL_ERROR_SIZE] = {};
    // The body's share of the reads' memory budget; a read short of it pauses
    // until wantedSize fits.
    std::shared_ptr<BodyHold> hold;
    bool waitingForBudget = false;
    // The body size the paused chunk needs; Run keeps asking the hold for it until the request is
    // granted.
    std::size_t wantedSize = 0;
};

namespace {

using State = CurlTransfer::State;

// Stores body bytes up to maxBodyBytes. Example: cap 100, body 90, chunk 20: room is 10 and the
// hold is asked for 100. If that is refused, the transfer pauses. If it is granted, 10 bytes are
// kept, cut is set and 0 is returned.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<State*>(user);
    std::size_t bytes = size * count;
    state.lastActivity = Clock::now();
    std::string& body = state.result.body.data();
    // The min keeps room at 0, rather than a wrapped value, once the body has reached the cap.
    std::size_t room = state.limits.maxBodyBytes - std::min(body.size(), state.limits.maxBodyBytes);
    // The hold is asked for the size the body would reach with this chunk, not for the increase.
    if (state.hold && !state.hold->Grow(body.size() + std::min(bytes, room))) {
        state.waitingForBudget = true;
        state.wantedSize = body.size() + std::min(bytes, room);
        return CURL_WRITEFUNC_PAUSE;  // the same bytes come again once unpaused
    }
    // Returning fewer bytes than delivered makes libcurl end with CURLE_WRITE_ERROR, which Run
    // accepts as success when cut is set.
    if (bytes > room) {
        body.append(data, room);
        state.result.cut = true;
        return 0;  // stops the transfer
    }
    body.append(data, bytes);
    return bytes;
}

// Counts header bytes against kMaxHeaderBytes and keeps the header lines of the latest response;
// returning 0 aborts the transfer.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<State*>(user);
    std::size_t bytes = size * count;
    state.lastActivity = Clock::now();
    state.headerBytes += bytes;
    if (state.headerBytes > kMaxHeaderBytes) {
        state.headersTooLarge = true;
        return 0;
    }
    // The blank line that ends each header block becomes empty here and is not kept.
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Every response (redirects, 100 Continue) opens with a status line; only the
    // last response's headers are kept.
    if (line.rfind("HTTP/", 0) == 0) {
        state.result.headerLines.clear();
        state.headerBytes = bytes;
    } else if (!line.empty()) {
        state.result.headerLines.push_back(std::move(line));
    }
    return bytes;
}

// Only upload progress is treated as activity here; received bytes already refresh the clock in
// OnBody and OnHeader.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploadNow) {
    auto& state = *static_cast<State*>(user);
    if (uploadNow != state.uploaded) {
        state.uploaded = uploadNow;
        state.lastActivity = Clock::now();
    }
    return 0;
}

// Runs when a connection is ready and before a request goes out, so the stall clock starts only
// after connecting.
int OnConnected(void* user, char*, char*, int, int) {
    auto& state = *static_cast<State*>(user);
    state.connected = true;
    state.lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// Codes not listed here become Other, including CURLE_WRITE_ERROR when the body or header
// callbacks stop the transfer.
TransferFailure FailureOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return TransferFailure::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return TransferFailure::BadAddress;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
        return TransferFailure::Connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return TransferFailure::Tls;
    case CURLE_OPERATION_TIMEDOUT:
        return TransferFailure::Timeout;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_BAD_CONTENT_ENCODING:
        return TransferFailure::BrokenOff;
    case CURLE_TOO_MANY_REDIRECTS:
        return TransferFailure::TooManyRedirects;
    case CURLE_ABORTED_BY_CALLBACK:
        return TransferFailure::Aborted;
    default:
        return TransferFailure::Other;
    }
}

void Fail(TransferResult& result, TransferFailure failure, std::string message) {
    result.failure = failure;
    result.message = std::move(message);
}

}  // namespace

// If curl_easy_init fails, easy stays null; every setter then does nothing, and Run fails at once.
CurlTransfer::CurlTransfer(const std::string& address, const TransferLimits& limits)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.limits = limits;
    s.easy = curl_easy_init();
    if (!s.easy) return;
    CURL* e = s.easy;
    curl_easy_setopt(e, CURLOPT_URL, address.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.error);
    // Keeps libcurl from using signals for its timeouts, as required when several threads run
    // transfers.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Never from the environment unless asked: an empty proxy option overrides it.
    const std::string proxy = DefaultProxy();
    // "env" leaves CURLOPT_PROXY unset, so libcurl reads the proxy variables; any other value is
    // set, and empty means direct.
    if (proxy != "env") curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    // Marks "env" as proxied too, which only affects how Run words connect failures.
    s.proxied = !proxy.empty();
    s.address = address;
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Clamped to at least 1 ms because libcurl reads 0 as no timeout; a zero or negative limit
    // becomes 1 ms.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<long long>(1, limits.connectTimeout.count())));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, limits.totalTimeout.count())));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &s);
    // Without this, libcurl never calls the transfer-info callback, and upload activity would not
    // reach the stall clock.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &s);
}

// The header list is freed after the easy handle, which refers to it until cleanup.
CurlTransfer::~CurlTransfer() {
    if (m_state->easy) curl_easy_cleanup(m_state->easy);
    curl_slist_free_all(m_state->headers);
}

bool CurlTransfer::valid() const { return m_state->easy != nullptr; }

void CurlTransfer::UseHttp10() {
    if (!valid()) return;
    curl_easy_setopt(m_state->easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // One request per connection, as HTTP/1.0 means it: some servers answer 1.0
    // with a 1.1 status line yet close, and reusing that connection for the next
    // redirect hop would fail.
    curl_easy_setopt(m_state->easy, CURLOPT_FORBID_REUSE, 1L);
}

void CurlTransfer::FollowRedirects(long maxRedirects, bool httpsOnly) {
    if (!valid()) return;
    // With 0, redirect responses come back as they are.
    curl_easy_setopt(m_state->easy, CURLOPT_FOLLOWLOCATION, maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(m_state->easy, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(m_state->easy, CURLOPT_REDIR_PROTOCOLS_STR, httpsOnly ? "https" : "http,https");
}

void CurlTransfer::AcceptCompressed() {
    if (valid()) curl_easy_setopt(m_state->easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
}

void CurlTransfer::SetUserAgent(const std::string& agent) {
    if (valid()) curl_easy_setopt(m_state->easy, CURLOPT_USERAGENT, agent.c_str());
}

void CurlTransfer::AddHeader(const std::string& line) {
    if (!valid()) return;
    // On failure, curl_slist_append returns null and the existing list is kept.
    if (curl_slist* list = curl_slist_append(m_state->headers, line.c_str())) m_state->headers = list;
}

// Examples: "GET" with no body sends a plain GET, "PUT" with no body sends a custom method only,
// and "PUT" with a body goes as POST data under the name PUT. The size is set explicitly, so
// bodies containing zero bytes go in full.
void CurlTransfer::SetRequest(const std::string& method, std::string body) {
    if (!valid()) return;
    State& s = *m_state;
    CURL* e = s.easy;
    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && body.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (method == "POST" || !body.empty()) {
        s.body = std::move(body);
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body.data());
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

// Call once: the result is moved out of State. Headers are attached only here, so every AddHeader
// made before Run counts.
TransferResult CurlTransfer::Run(std::stop_token stop) {
    State& s = *m_state;
    TransferResult& result = s.result;
    if (!s.easy) {
        Fail(result, TransferFailure::Other, "could not set up the transfer");
        return std::move(result);
    }
    // A stop request during the host wait returns Aborted before any connection is made.
    result.hostWait = WaitForHost(s.address, stop);
    if (stop.stop_requested()) {
        Fail(result, TransferFailure::Aborted, "aborted before it started");
        return std::move(result);
    }
    // Each run gets a fresh hold, which is handed to the result once the loop ends.
    s.hold = std::make_shared<BodyHold>();
    CURLM* multi = curl_multi_init();
    if (!multi || curl_multi_add_handle(multi, s.easy) != CURLM_OK) {
        if (multi) curl_multi_cleanup(multi);
        Fail(result, TransferFailure::Other, "could not set up the transfer");
        return std::move(result);
    }
    curl_easy_setopt(s.easy, CURLOPT_HTTPHEADER, s.headers);

    CURLcode code = CURLE_OK;
    enum class End { Done, Aborted, Stalled, MultiError } end = End::Done;
    {
        // Wakes the wait below at once when another thread asks to stop.
        std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
        // Starts the clock for the first pass; it only matters after OnConnected sets connected.
        s.lastActivity = Clock::now();
        while (true) {
            if (stop.stop_requested()) {
                end = End::Aborted;
                break;
            }
            if (s.waitingForBudget) {
                // Waiting for memory is not the server stalling.
                s.lastActivity = Clock::now();
                // Once the hold grows, the unpause makes libcurl hand the held chunk to OnBody
                // again.
                if (s.hold->Grow(s.wantedSize)) {
                    s.waitingForBudget = false;
                    curl_easy_pause(s.easy, CURLPAUSE_CONT);
                }
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                end = End::MultiError;
                break;
            }
            // No running handles means this transfer has finished; its result code comes from the
            // CURLMSG_DONE message.
            if (running == 0) {
                int left = 0;
                while (CURLMsg* message = curl_multi_info_read(multi, &left))
                    if (message->msg == CURLMSG_DONE) code = message->data.result;
                break;
            }
            // Example: stall limit 30000 ms and 29980 ms idle gives a 20 ms wait, so a stall is
            // caught on time rather than a full slice later.
            auto wait = kPollSlice;
            if (s.connected) {
                auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.lastActivity);
                if (idle >= s.limits.stallTimeout) {
                    end = End::Stalled;
                    break;
                }
                wait = std::min(wait, s.limits.stallTimeout - idle);
            }
            // The wait lasts at least 1 ms; the stop callback's curl_multi_wakeup ends it early.
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long long>(1, wait.count())), nullptr);
        }
    }
    // The hold is finished on every way out of the loop before it passes to the caller.
    s.hold->Finish();
    result.bodyHold = std::move(s.hold);
    long status = 0;
    curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = status;
    // The easy handle is detached before the multi handle is cleaned up; it stays owned by this
    // object.
    curl_multi_remove_handle(multi, s.easy);
    curl_multi_cleanup(multi);

    switch (end) {
    case End::Aborted:
        Fail(result, TransferFailure::Aborted, "aborted");
        break;
    case End::Stalled:
        Fail(result, TransferFailure::Timeout, "no data for " + std::to_string(s.limits.stallTimeout.count()) + " ms");
        break;
    case End::MultiError:
        Fail(result, TransferFailure::Other, "transfer machinery failed");
        break;
    case End::Done:
        if (code == CURLE_WRITE_ERROR && result.cut) break;  // stopped at the cap on purpose
        // Checked before the code because the header callback's 0 surfaces as CURLE_WRITE_ERROR,
        // which FailureOf would call Other.
        if (s.headersTooLarge) {
            Fail(result, TransferFailure::HeadersTooLarge,
                 "response headers over " + std::to_string(kMaxHeaderBytes) + " bytes");
        } else if (code != CURLE_OK) {
            // Prefers libcurl's detail text and falls back to the generic text for the code.
            std::string words = s.error[0] ? std::string(s.error) : std::string(curl_easy_strerror(code));
            // A refusing proxy would otherwise read like a refusing site.
            bool proxyFailed =
                code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_PROXY;
            if (s.proxied && proxyFailed) words = "through the proxy: " + words;
            Fail(result, FailureOf(code), std::move(words));
        }
        break;
    }
    // Only non-abort failures are noted, prefixed with the address that was asked for.
    if (t_failureNote && !result.ok() && result.failure != TransferFailure::Aborted)
        t_failureNote->Note(s.address + ": " + result.message);
    return std::move(result);
}

}  // namespace detail
}  // namespace lumora

#pragma once

// A loopback server that misbehaves on demand, on bare sockets, for the fault
// tests: resets, drips, silence, floods and bombs that a well-behaved server
// library will not produce.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace lumora::test {

/// What the server does with every request it gets.
enum class Misbehaviour {
    Answer,        ///< the page, whole, with its length (the page itself may be the fault)
    ResetMidBody,  ///< announces the whole page, sends half of it, then resets the connection
    Drip,          ///< announces the whole page and sends it one byte per drip interval
    NeverAnswer,   ///< reads the request and then sends nothing, ever
    Huge,          ///< announces and sends hugeBytes: the page, then filler
    RedirectLoop,  ///< every path redirects to itself
    GzipBomb,      ///< the page, then bombBytes of filler, gzip-compressed (about 1000 to 1), no length
    HeaderFlood,   ///< headerLines header lines before the page
};

class HostileServer {
public:
    struct Options {
        Misbehaviour misbehaviour = Misbehaviour::Answer;
        /// The page for a request path (query included) on the server's base address, as bytes.
        std::function<std::string(const std::string& path, const std::string& base)> page;
        std::string contentType = "text/html";
        std::chrono::milliseconds dripInterval{1000};
        std::size_t hugeBytes = std::size_t{100} << 20;
        std::size_t bombBytes = std::size_t{64} << 20;
        int headerLines = 50000;
    };

    explicit HostileServer(Options options);

    /// Wakes every waiting connection, closes them all and joins.
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    /// Request heads read so far, whatever came of them.
    int Requests() const;
    bool WaitForRequests(int count, std::chrono::milliseconds deadline = std::chrono::seconds(5)) const;
    /// Body and header bytes the peers accepted.
    std::size_t BytesSent() const { return m_bytesSent.load(); }

private:
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Filler bytes: not NUL, so that a body read as text keeps them.
    static constexpr char kFiller = 'x';
    static constexpr std::size_t kChunk = 64 * 1024;

    // Polls fd for events and the wake pipe; false when the server is closing
    // or the deadline passed.
    bool Wait(int fd, short events, int timeoutMs = -1) const;

    // An interruptible sleep; false when the server is closing.
    bool Pause(int ms) const;

    void Accept();

    // Sends all of data unless the peer goes away or the server closes.
    bool Send(int client, const char* data, std::size_t size);
    bool Send(int client, const std::string& data) { return Send(client, data.data(), data.size()); }

    // The request line's path, or empty when no whole head arrived.
    std::string ReadRequest(int client);

    std::string Head(std::size_t contentLength, const std::string& extra = {}) const {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + m_options.contentType +
               "\r\nContent-Length: " + std::to_string(contentLength) + "\r\nConnection: close\r\n" + extra + "\r\n";
    }

    void Handle(int client);

    const Options m_options;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_bytesSent{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_requests = 0;
    std::thread m_acceptor;
    std::list<Connection> m_connections;  // the acceptor's alone until it is joined
};

}  // namespace lumora::test

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumora::test {

/// A bare listener on 127.0.0.1 for checks on the wire itself (header order, the
/// exact request line, response header text byte for byte), which a parsing
/// server hides. One connection at a time: it reads the request head and a
/// Content-Length body, records them, writes what the responder returns and
/// closes.
class RawHttpServer {
public:
    struct Request {
        std::string head;  ///< request line and header lines, up to the blank line, as sent
        std::string body;
    };
    using Responder = std::function<std::string(const Request&)>;

    explicit RawHttpServer(Responder responder);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    std::vector<Request> requests() const;
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(5)) const;

private:
    // Waits for one of the two descriptors; false once the server is closing.
    bool WaitReadable(int fd, int timeoutMs) const;
    void Serve();
    void Handle(int client);
    static std::size_t ContentLength(std::string head);

    Responder m_responder;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<Request> m_requests;
};

}  // namespace lumora::test

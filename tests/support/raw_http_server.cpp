/*
 * Captures requests as sent on the wire. One thread accepts connections and handles them one after
 * another: Handle reads up to the end of the head plus Content-Length body bytes, stores the pair
 * and signals m_arrived, then sends the responder's answer and half-closes. The destructor's byte
 * on the self-pipe wakes poll and ends Serve.
 */
#include "support/raw_http_server.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumora::test {

RawHttpServer::RawHttpServer(Responder responder) : m_responder(std::move(responder)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0 || ::pipe(m_wake) != 0) throw std::runtime_error("raw server: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("raw server: no port");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

RawHttpServer::~RawHttpServer() {
    char byte = 0;
    [[maybe_unused]] auto written = ::write(m_wake[1], &byte, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::vector<RawHttpServer::Request> RawHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool RawHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(m_mutex);
    return m_arrived.wait_for(lock, deadline, [&] { return m_requests.size() >= count; });
}

bool RawHttpServer::WaitReadable(int fd, int timeoutMs) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    int ready = ::poll(fds, 2, timeoutMs);
    return ready > 0 && !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
}

void RawHttpServer::Serve() {
    // While Handle runs, further clients wait in the backlog of 16.
    while (WaitReadable(m_listener, -1)) {
        int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) continue;
        Handle(client);
        ::close(client);
    }
}

void RawHttpServer::Handle(int client) {
    std::string data;
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = std::string::npos;
    char buffer[4096];
    while (true) {
        // Stops once the whole body is in; a peer closing early (got <= 0) also stops it with what
        // arrived.
        if (headEnd != std::string::npos && data.size() >= wanted) break;
        // Five seconds of silence, or the destructor's wake, drops the connection unrecorded.
        if (!WaitReadable(client, 5000)) return;
        ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) break;
        data.append(buffer, static_cast<std::size_t>(got));
        if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
            headEnd += 4;
            // A 60-byte head announcing "Content-Length: 5" gives wanted 65.
            wanted = headEnd + ContentLength(data.substr(0, headEnd));
        }
    }
    if (headEnd == std::string::npos) return;
    // substr clamps a short body; bytes past wanted are dropped.
    Request request{data.substr(0, headEnd), data.substr(headEnd, wanted - headEnd)};
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    m_arrived.notify_all();
    // Runs after the request is stored, so WaitForRequests can return before the answer is sent.
    std::string answer = m_responder(request);
    for (std::size_t sent = 0; sent < answer.size();) {
        ssize_t put = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
    }
    ::shutdown(client, SHUT_WR);
}

std::size_t RawHttpServer::ContentLength(std::string head) {
    // Lowercased copy, so the header name matches in any case. The leading "\r\n" keeps the
    // request line from matching, and 17 is the length of "\r\ncontent-length:"; strtoul skips the
    // spaces after it, and without the header the length is 0.
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    std::size_t at = head.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

}  // namespace lumora::test

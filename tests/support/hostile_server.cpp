/*
 * Serves deliberately faulty HTTP replies on a loopback port. The constructor binds a
 * kernel-chosen port and starts an acceptor thread, which gives each accepted socket its own
 * thread running Handle. Handle reads one request head through ReadRequest, builds the page with
 * the options' callback and answers in the way the chosen Misbehaviour says. Every blocking wait
 * goes through Wait or Pause, which also poll the read end of a self-pipe. The destructor sets
 * m_stopping and writes one byte to that pipe, so every thread returns, and then joins the
 * acceptor before the connection threads.
 */
#include "support/hostile_server.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

namespace lumora::test {

HostileServer::HostileServer(Options options) : m_options(std::move(options)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0 || ::pipe(m_wake) != 0) throw std::runtime_error("hostile server: no socket");
    // The zeroed port asks the kernel for any free port; getsockname below reads back the one it
    // chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 64) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("hostile server: no port");
    m_port = ntohs(address.sin_port);
    // Started last, once the listener, the pipe and the port it uses are all set.
    m_acceptor = std::thread([this] { Accept(); });
}

HostileServer::~HostileServer() {
    // The flag is set before the byte is written so that any thread woken by the pipe also sees
    // it. The byte is never read, so the pipe stays readable and every later Wait or Pause returns
    // false at once.
    m_stopping = true;
    char byte = 0;
    [[maybe_unused]] auto written = ::write(m_wake[1], &byte, 1);
    // The acceptor alone touches m_connections, so once it is joined the list can be walked
    // without a lock.
    m_acceptor.join();
    for (Connection& connection : m_connections) connection.thread.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

int HostileServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool HostileServer::WaitForRequests(int count, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(m_mutex);
    // With a predicate, wait_for returns the predicate's final value, so a count reached just as
    // the deadline passes still gives true, and a count of 0 gives true at once.
    return m_changed.wait_for(lock, deadline, [&] { return m_requests >= count; });
}

bool HostileServer::Wait(int fd, short events, int timeoutMs) const {
    pollfd fds[2] = {{fd, events, 0}, {m_wake[0], POLLIN, 0}};
    int ready = ::poll(fds, 2, timeoutMs);
    // False on timeout, on a poll error, when the wake pipe is readable or when stopping. POLLHUP
    // and POLLERR count as ready, so the caller's recv or send finds the hang-up itself.
    return ready > 0 && !(fds[1].revents & POLLIN) && !m_stopping && (fds[0].revents & (events | POLLHUP | POLLERR));
}

bool HostileServer::Pause(int ms) const {
    pollfd wake{m_wake[0], POLLIN, 0};
    // poll returns 0 only when the whole pause elapsed; a byte in the pipe ends it early with
    // false.
    return ::poll(&wake, 1, ms) == 0 && !m_stopping;
}

void HostileServer::Accept() {
    // Ends only when Wait fails, that is when the server closes; a failed accept just tries again.
    while (Wait(m_listener, POLLIN)) {
        int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) continue;
        // Finished connections are joined as new ones come.
        m_connections.remove_if([](Connection& connection) {
            // The flag is set only after Handle and close, so this join returns promptly.
            if (!connection.done->load()) return false;
            connection.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_connections.push_back({std::thread([this, client, done] {
                                     Handle(client);
                                     ::close(client);
                                     done->store(true);
                                 }),
                                 done});
    }
}

bool HostileServer::Send(int client, const char* data, std::size_t size) {
    for (std::size_t sent = 0; sent < size;) {
        if (!Wait(client, POLLOUT)) return false;
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. MSG_DONTWAIT
        // keeps a full buffer from blocking past a stop; EAGAIN goes back to Wait.
        ssize_t put = ::send(client, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (put <= 0) return false;
        sent += static_cast<std::size_t>(put);
        m_bytesSent += static_cast<std::size_t>(put);
    }
    return true;
}

std::string HostileServer::ReadRequest(int client) {
    std::string head;
    char buffer[4096];
    // Reads until the blank line or 64 KiB; a longer head without a blank line still falls through
    // to the request-line parse.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (!Wait(client, POLLIN, 5000)) return {};
        ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) return {};
        head.append(buffer, static_cast<std::size_t>(got));
    }
    std::size_t begin = head.find(' ');
    // The path lies between the first two spaces: "GET /a?b HTTP/1.1" gives "/a?b".
    std::size_t end = begin == std::string::npos ? begin : head.find(' ', begin + 1);
    if (end == std::string::npos) return {};
    {
        std::lock_guard lock(m_mutex);
        // Counted only when a request line with two spaces arrived.
        ++m_requests;
    }
    m_changed.notify_all();
    return head.substr(begin + 1, end - begin - 1);
}

void HostileServer::Handle(int client) {
    const std::string path = ReadRequest(client);
    if (path.empty()) return;
    const std::string page = m_options.page ? m_options.page(path, base()) : std::string();
    switch (m_options.misbehaviour) {
    case Misbehaviour::Answer:
        Send(client, Head(page.size()) + page);
        break;
    case Misbehaviour::ResetMidBody: {
        // A 10-byte page is announced as 10 and only 5 bytes are sent.
        if (!Send(client, Head(page.size()) + page.substr(0, page.size() / 2))) return;
        // Let the half arrive before the reset, so the peer has bytes to keep.
        for (int i = 0; i < 200; ++i) {
            int unacknowledged = 0;
            // SIOCOUTQ reports sent bytes the peer has not yet acknowledged. The loop checks every
            // 5 ms for at most 200 rounds, about one second, and stops early when the queue is
            // empty, the ioctl fails or the server closes.
            if (::ioctl(client, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0 || !Pause(5)) break;
        }
        // Linger on with a zero timeout makes close discard and reset; the return also skips the
        // shutdown at the end, which would send a FIN.
        linger reset{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        return;  // no FIN: the close that follows sends RST
    }
    case Misbehaviour::Drip:
        if (!Send(client, Head(page.size()))) return;
        for (char byte : page) {
            // Ends early when the peer hangs up or the server closes.
            if (Wait(client, POLLIN, static_cast<int>(m_options.dripInterval.count())) || m_stopping) return;
            if (!Send(client, &byte, 1)) return;
        }
        break;
    case Misbehaviour::NeverAnswer:
        // Until the peer hangs up (readable at its end) or the server closes.
        Wait(client, POLLIN);
        break;
    case Misbehaviour::Huge: {
        // The length announced is hugeBytes whatever the page's size; a 1000-byte page under the
        // 100 MiB default is followed by 104856600 filler bytes in 1600 sends.
        if (!Send(client, Head(m_options.hugeBytes))) return;
        std::size_t left = m_options.hugeBytes;
        std::string first = page.substr(0, left);
        if (!Send(client, first)) return;
        left -= first.size();
        const std::string chunk(kChunk, kFiller);
        while (left > 0) {
            std::size_t size = std::min(left, chunk.size());
            if (!Send(client, chunk.data(), size)) return;
            left -= size;
        }
        break;
    }
    case Misbehaviour::RedirectLoop:
        // Location is the request path itself, so a client that follows it asks for the same path
        // again.
        Send(client, "HTTP/1.1 302 Found\r\nLocation: " + path + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        break;
    case Misbehaviour::GzipBomb: {
        // One gzip stream (the test server library's zlib compressor),
        // compressed as it goes and ended by the close: it costs the server
        // little, as the peer stops reading at its cap.
        if (!Send(client, "HTTP/1.1 200 OK\r\nContent-Type: " + m_options.contentType +
                              "\r\nContent-Encoding: gzip\r\nConnection: close\r\n\r\n"))
            return;
        httplib::detail::gzip_compressor compressor;
        bool peerThere = true;
        // Records each send's outcome so the filler loop stops as soon as the peer is gone.
        auto send = [&](const char* data, std::size_t size) { return peerThere = Send(client, data, size); };
        compressor.compress(page.data(), page.size(), false, send);
        const std::string chunk(kChunk, kFiller);
        for (std::size_t done = 0; peerThere && done < m_options.bombBytes; done += chunk.size()) {
            std::size_t size = std::min(chunk.size(), m_options.bombBytes - done);
            // The last argument is true only for the piece that reaches bombBytes: 64 MiB in 64
            // KiB chunks flags the 1024th.
            compressor.compress(chunk.data(), size, done + size >= m_options.bombBytes, send);
        }
        break;
    }
    case Misbehaviour::HeaderFlood: {
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + m_options.contentType + "\r\n";
        // Each line reads "X-Flood-N: ffffffff"; there is no Content-Length until after the flood.
        for (int i = 0; i < m_options.headerLines; ++i)
            head += "X-Flood-" + std::to_string(i) + ": " + std::string(8, 'f') + "\r\n";
        head += "Content-Length: " + std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n";
        Send(client, head + page);
        break;
    }
    }
    ::shutdown(client, SHUT_WR);
}

}  // namespace lumora::test

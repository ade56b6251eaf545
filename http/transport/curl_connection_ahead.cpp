#include "http/transport/curl_connection_ahead.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "http/transport/curl_held_transfer.h"
#include "http/transport/transport.h"

namespace vask {
namespace {

struct Kept {
    std::mutex mutex;
    std::uint64_t generation = 0;
    int socket = -1;
    sockaddr_storage peer{};
};

// Never freed: a request given up by its client may still open a connection
// ahead while the process ends.
Kept& TheKept() {
    static Kept* const kept = new Kept;
    return *kept;
}

void CloseIfOpen(int socket) {
    if (socket >= 0) close(socket);
}

bool SamePeer(const sockaddr* address, socklen_t length, const sockaddr_storage& peer) {
    if (address->sa_family != peer.ss_family) return false;
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(address);
        const auto* b = reinterpret_cast<const sockaddr_in*>(&peer);
        return a->sin_port == b->sin_port && a->sin_addr.s_addr == b->sin_addr.s_addr;
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(address);
        const auto* b = reinterpret_cast<const sockaddr_in6*>(&peer);
        return a->sin6_port == b->sin6_port && a->sin6_scope_id == b->sin6_scope_id &&
               std::memcmp(&a->sin6_addr, &b->sin6_addr, sizeof a->sin6_addr) == 0;
    }
    return false;
}

// Set up, and neither closed nor written to by the server since: a server
// that ended an idle connection, or sent it a reply of its own (a 408, say),
// gets the request on a new one instead.
bool Usable(int socket) {
    pollfd polled{socket, POLLOUT, 0};
    if (poll(&polled, 1, 0) != 1 || (polled.revents & (POLLERR | POLLHUP)) || !(polled.revents & POLLOUT))
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
    char byte;
    return recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace

std::uint64_t ConnectionAheadGeneration() {
    Kept& kept = TheKept();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    return kept.generation;
}

void OpenConnectionAhead(const std::string& ip, long port, std::uint64_t generation) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(ip.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return;
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> freed(found, &freeaddrinfo);
    if (found->ai_addrlen > sizeof(sockaddr_storage)) return;
    const int socket = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    if (socket < 0) return;
    // Set up by the system while the request runs; a failure shows when the
    // next request looks at it, which then connects as it would have.
    if (connect(socket, found->ai_addr, found->ai_addrlen) != 0 && errno != EINPROGRESS) {
        close(socket);
        return;
    }
    Kept& kept = TheKept();
    int unneeded = socket;
    {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        if (generation == kept.generation) {
            unneeded = kept.socket;
            kept.socket = socket;
            kept.peer = sockaddr_storage{};
            std::memcpy(&kept.peer, found->ai_addr, found->ai_addrlen);
        }
    }
    CloseIfOpen(unneeded);
}

int TakeConnectionAhead(const sockaddr* address, socklen_t length) {
    Kept& kept = TheKept();
    int socket;
    sockaddr_storage peer;
    {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        socket = kept.socket;
        peer = kept.peer;
        kept.socket = -1;
    }
    if (socket < 0) return -1;
    if (SamePeer(address, length, peer) && Usable(socket)) return socket;
    close(socket);
    return -1;
}

void CloseConnectionAhead() {
    Kept& kept = TheKept();
    int socket;
    {
        const std::lock_guard<std::mutex> lock(kept.mutex);
        ++kept.generation;
        socket = kept.socket;
        kept.socket = -1;
    }
    CloseIfOpen(socket);
    CloseHeldTransfers();
}

}  // namespace vask

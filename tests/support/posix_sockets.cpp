/*
 * Implements the test server's socket calls on POSIX, with the kernel's descriptor as the handle.
 * ListenOnLoopback yields the listener and its port, AcceptWithin takes connections from it, and
 * ReceiveWithin and SendAll move bytes until one of the closing calls ends the descriptor.
 * Accepting and receiving first go through WaitReadable, which bounds the wait for a silent peer.
 * SendingConnectionsTo stands apart: it needs no socket and reads the kernel's connection table.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "support/sockets.h"

namespace vask::test {

namespace {

// A hang-up or a socket error also makes poll return above 0, so the recv that follows reports the
// end or the failure rather than a timeout.
bool WaitReadable(SocketHandle socket, int ms) {
    pollfd entry{static_cast<int>(socket), POLLIN, 0};
    return poll(&entry, 1, ms) > 0;
}

}  // namespace

SocketHandle ListenOnLoopback(int& port) {
    // A peer that vanished must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return kNoSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 leaves the choice to bind; getsockname must come after it to learn the number.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 16) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(s);
        return kNoSocket;
    }
    port = ntohs(address.sin_port);
    return s;
}

SocketHandle AcceptWithin(SocketHandle listener, int ms) {
    if (!WaitReadable(listener, ms)) return kNoSocket;
    const int s = accept(static_cast<int>(listener), nullptr, nullptr);
    return s < 0 ? kNoSocket : s;
}

bool LoopbackAccepts(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    // The kernel completes the handshake out of the listener's backlog, so this can succeed before
    // the server calls accept.
    const bool accepted = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return accepted;
}

int ReceiveWithin(SocketHandle socket, char* buffer, std::size_t size, int ms) {
    if (!WaitReadable(socket, ms)) return kReceiveTimedOut;
    const auto got = recv(static_cast<int>(socket), buffer, size, 0);
    if (got < 0) return kReceiveFailed;
    return static_cast<int>(got);
}

bool SendAll(SocketHandle socket, const char* data, std::size_t size) {
    while (size > 0) {
        // send may take less than offered: 3 bytes of 10 move data on by 3 and leave 7 for the
        // next turn.
        const auto sent = send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Unread bytes at close would make Linux send a reset, so input is drained first. Twenty reads of
// at most 100 ms each bound this to about two seconds.
void CloseGracefully(SocketHandle socket) {
    shutdown(static_cast<int>(socket), SHUT_WR);
    char buffer[4096];
    // Let the peer read to the end before the socket goes.
    for (int i = 0; i < 20 && ReceiveWithin(socket, buffer, sizeof buffer, 100) > 0; ++i) {
    }
    close(static_cast<int>(socket));
}

void CloseWithReset(SocketHandle socket) {
    // Linger switched on with zero seconds makes close drop unsent data and send RST.
    linger option{1, 0};
    setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &option, sizeof option);
    close(static_cast<int>(socket));
}

void CloseSocket(SocketHandle socket) { close(static_cast<int>(socket)); }

// /proc/net/tcp: "sl local_address rem_address st ...", addresses as
// hexadecimal address:port, the state as the kernel's TCP_* number.
int SendingConnectionsTo(int port) {
    std::ifstream table("/proc/net/tcp");
    if (!table) return -1;
    std::string line;
    std::getline(table, line);
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state)) return -1;
        const std::size_t colon = remote.find(':');
        // A remote end of "0100007F:1F90" gives 0x1F90, port 8080. The accepting side has that
        // port in its local column and so isn't counted.
        if (colon == std::string::npos || std::stoi(remote.substr(colon + 1), nullptr, 16) != port) continue;
        const int st = std::stoi(state, nullptr, 16);
        // ESTABLISHED, SYN_SENT, SYN_RECV, CLOSE_WAIT
        if (st == 1 || st == 2 || st == 3 || st == 8) ++count;
    }
    return count;
}

}  // namespace vask::test

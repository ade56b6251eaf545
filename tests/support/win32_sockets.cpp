/*
 * Implements the same socket calls over Winsock, casting between SOCKET and the signed handle the
 * header shares with POSIX. ListenOnLoopback and LoopbackAccepts start Winsock before they create
 * a socket; the other socket calls take a handle that already exists and rely on that. Waits for a
 * connection or for data go through select, and the closing calls end the handle.
 * SendingConnectionsTo works from a snapshot of the system's TCP table instead of a socket.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which it needs.
#include <iphlpapi.h>

#include <vector>

#include "support/sockets.h"

namespace vask::test {

namespace {

// The static initializer runs once, even with several threads calling, and its result is kept:
// after a failed start every later call returns false without another try.
bool StartWinsock() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

bool WaitReadable(SocketHandle socket, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(static_cast<SOCKET>(socket), &set);
    // timeval takes seconds and microseconds: 1500 ms becomes 1 and 500000.
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores select's first argument, so 0 will do. A closed or reset connection counts
    // as readable too, which leaves it to recv to tell the two apart.
    return select(0, &set, nullptr, nullptr, &wait) > 0;
}

}  // namespace

SocketHandle ListenOnLoopback(int& port) {
    if (!StartWinsock()) return kNoSocket;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return kNoSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 16) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(s);
        return kNoSocket;
    }
    port = ntohs(address.sin_port);
    return static_cast<SocketHandle>(s);
}

SocketHandle AcceptWithin(SocketHandle listener, int ms) {
    if (!WaitReadable(listener, ms)) return kNoSocket;
    const SOCKET s = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    return s == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(s);
}

bool LoopbackAccepts(int port) {
    if (!StartWinsock()) return false;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    const bool accepted = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    closesocket(s);
    return accepted;
}

int ReceiveWithin(SocketHandle socket, char* buffer, std::size_t size, int ms) {
    if (!WaitReadable(socket, ms)) return kReceiveTimedOut;
    // 0 means that the peer ended its side, the same value as kReceiveClosed, so it passes through
    // unchanged.
    const int got = recv(static_cast<SOCKET>(socket), buffer, static_cast<int>(size), 0);
    if (got < 0) return kReceiveFailed;
    return got;
}

bool SendAll(SocketHandle socket, const char* data, std::size_t size) {
    while (size > 0) {
        const int sent = send(static_cast<SOCKET>(socket), data, static_cast<int>(size), 0);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// The peer sees the end of the reply at the shutdown, while its own bytes are still read and
// dropped. The loop stops at its close, a failure, 100 ms of silence or the twentieth read.
void CloseGracefully(SocketHandle socket) {
    shutdown(static_cast<SOCKET>(socket), SD_SEND);
    char buffer[4096];
    for (int i = 0; i < 20 && ReceiveWithin(socket, buffer, sizeof buffer, 100) > 0; ++i) {
    }
    closesocket(static_cast<SOCKET>(socket));
}

void CloseWithReset(SocketHandle socket) {
    // With a linger time of zero closesocket aborts the connection at once instead of finishing it
    // in the background.
    linger option{1, 0};
    setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&option),
               sizeof option);
    closesocket(static_cast<SOCKET>(socket));
}

void CloseSocket(SocketHandle socket) { closesocket(static_cast<SOCKET>(socket)); }

int SendingConnectionsTo(int port) {
    ULONG size = 0;
    std::vector<char> buffer;
    DWORD result;
    // The first call, with size 0, only learns the size needed. The table can grow between two
    // calls, so the loop repeats with the newly reported size until it fits.
    while ((result = GetTcpTable(reinterpret_cast<MIB_TCPTABLE*>(buffer.data()), &size, FALSE)) ==
           ERROR_INSUFFICIENT_BUFFER)
        buffer.resize(size);
    if (result != NO_ERROR) return -1;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE*>(buffer.data());
    int count = 0;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW& row = table->table[i];
        // The port sits in network byte order in the low 16 bits: 8080 (0x1F90) reads as 0x901F
        // until ntohs swaps it. The cast drops the upper half, which may hold anything.
        if (ntohs(static_cast<u_short>(row.dwRemotePort)) != port) continue;
        const DWORD state = row.dwState;
        if (state == MIB_TCP_STATE_SYN_SENT || state == MIB_TCP_STATE_SYN_RCVD || state == MIB_TCP_STATE_ESTAB ||
            state == MIB_TCP_STATE_CLOSE_WAIT)
            ++count;
    }
    return count;
}

}  // namespace vask::test

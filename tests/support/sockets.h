#pragma once
// The few socket operations the loopback test server needs, over POSIX
// sockets or Winsock (one implementation per OS), with every wait bounded.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace vask::test {

using SocketHandle = std::intptr_t;
constexpr SocketHandle kNoSocket = -1;

// Listens on 127.0.0.1 at a free port chosen by the system.
SocketHandle ListenOnLoopback(int& port);
// A connection, or kNoSocket when none came within `ms`.
SocketHandle AcceptWithin(SocketHandle listener, int ms);
// Whether something on 127.0.0.1 at `port` takes a connection.
bool LoopbackAccepts(int port);

constexpr int kReceiveClosed = 0;
constexpr int kReceiveFailed = -1;
constexpr int kReceiveTimedOut = -2;
// Bytes received (> 0), or one of the kReceive values.
int ReceiveWithin(SocketHandle socket, char* buffer, std::size_t size, int ms);
bool SendAll(SocketHandle socket, const char* data, std::size_t size);

// Ends our sending side and closes, so that the peer reads the end.
void CloseGracefully(SocketHandle socket);
// Closes with a reset (RST) instead of an orderly end.
void CloseWithReset(SocketHandle socket);
void CloseSocket(SocketHandle socket);

// Connections of this machine to `port` on loopback, from the connecting
// side, that may still send a byte: connecting, open, or closed by the peer
// only. -1 when the system's table cannot be read.
int SendingConnectionsTo(int port);

// A loopback port nobody listened on a moment ago, for a server the test
// starts as another program.
inline int FreeLoopbackPort() {
    int port = 0;
    const SocketHandle probe = ListenOnLoopback(port);
    if (probe == kNoSocket) throw std::runtime_error("no free loopback port");
    CloseSocket(probe);
    return port;
}

}  // namespace vask::test

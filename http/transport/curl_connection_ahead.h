#pragma once
// The connection opened ahead for the request that comes next: while one
// request runs, the TCP connection of the next is set up beside it, so that
// the next request does not wait a round trip for it. The process holds at
// most one; it carries no byte until the next request takes it, and that
// request is its only one.
#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace vask {

// What a request notes when its transport is made: a connection opened ahead
// by a request older than the last CloseConnectionAhead is never kept.
std::uint64_t ConnectionAheadGeneration();

// Starts a connection to ip:port (numeric, as libcurl reports the peer of the
// request that runs) and keeps it for the next request, in place of any kept
// before. Nothing happens when `generation` is no longer the current one.
void OpenConnectionAhead(const std::string& ip, long port, std::uint64_t generation);

// The connection kept ahead, when it goes to `address`, has been set up and
// was not closed by the server meanwhile; else -1, and whatever was kept is
// closed. The caller owns what it gets.
int TakeConnectionAhead(const sockaddr* address, socklen_t length);

}  // namespace vask

#pragma once
// Transfers started ahead over TLS and held once connected: while a request
// runs, the transfers of the next two requests are started beside it, each on
// a thread of its own, and libcurl's pre-request callback holds each one
// after its TCP connection and TLS handshake, before a byte of its request is
// built. A set-up of two round trips is then over before its request comes.
// The request that takes one has it built then, as any other (the cookies of
// the replies before it included), and its body and reply go through that
// request's own. A held transfer that no request takes within 3 s, that a
// request of another address, head or body length meets, or whose server
// closed it meanwhile, is ended before it sends a byte. At most two are
// held, and each still carries one request.
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "http/transport/transport.h"

namespace vask {

// What a request notes when its transport is made: transfers held for a
// request older than the last CloseHeldTransfers are never kept.
std::uint64_t HeldTransferGeneration();

// A request that may take a held transfer, and have some started for the
// requests that follow it: a POST over TLS.
bool MayHoldTransfers(const TransportRequest& request);

// Starts held transfers for the requests that follow `request`, one for each
// body length it tells (at most two), less those held already; each is made
// like `request` but for its body length. Nothing when `generation` is no
// longer the current one.
void HoldTransfersAhead(const TransportRequest& request, std::uint64_t generation);

struct HeldOutcome {
    CURLcode code = CURLE_OK;
    std::string detail;  // libcurl's text of a failure
};

// Sends `request` on the held transfer made for its head and body length, and
// tells the reply to `events`; `aborted` ends it soon. False when it was not
// sent so: none was held, or the one held failed before its request could have
// reached the server whole. Every other one held has been closed then, and the
// request goes on a new connection.
bool SendOnHeldTransfer(const TransportRequest& request, TransportEvents& events, const std::atomic<bool>& aborted,
                        std::uint64_t generation, HeldOutcome& outcome);

// Ends every held transfer before it sends a byte, and waits up to a second
// for their connections to be closed.
void CloseHeldTransfers();

}  // namespace vask

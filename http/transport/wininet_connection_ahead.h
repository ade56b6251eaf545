#pragma once
// Requests opened ahead: while one request runs, the next one's (and over
// TLS the one after it too) is opened beside it. HttpSendRequestEx connects,
// does the TLS handshake and sends the request's header lines; its body is
// held until the request is taken, which comes only after the reply before it
// was read and accepted. WinINet has built those header lines already, so a
// request opened ahead is taken only by a request that would send exactly the
// same lines now: the same method, address, header lines and body length, and
// no cookie set since. Any other is closed unsent: the server gets header
// lines and a close, never a body. Each still carries one request.
//
// Over TLS a request's body leaves only once the stack says the connection's
// TLS is up. Wine's WinINet, through a proxy, completes HttpSendRequestEx as
// soon as the proxy has the CONNECT: it neither reads the proxy's answer nor
// makes the handshake nor sends the header lines, so the body would go into
// the tunnel in clear text and HttpEndRequest would take the proxy's "200
// Connection established" for the server's reply. Such a request is closed
// unsent, and no request to that server is opened ahead again.
#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "http/transport/transport.h"
#include "http/transport/wininet_exchange.h"
#include "http/transport/wininet_request_handles.h"

namespace vask {

// What the stack sends of a request before its body.
struct RequestHead {
    std::string method;
    bool tls = false;
    std::string host;
    int port = 0;
    std::string target;
    std::string userAgent;
    std::vector<std::string> headerLines;
    std::size_t bodySize = 0;

    static RequestHead Of(const TransportRequest& request);
    bool operator==(const RequestHead& other) const;
};

class HeldRequest {
public:
    // Opens the handles of a request with the head of `like`, but a body of
    // `bodySize` bytes, and starts sending its header lines; null when a
    // step failed at once.
    static std::unique_ptr<HeldRequest> Open(const TransportRequest& like, std::size_t bodySize);

    WininetExchange& exchange() const { return *exchange_.get(); }
    HINTERNET request() const { return handles_.request(); }
    const RequestHead& head() const { return head_; }
    // HttpSendRequestEx had not completed when it returned.
    bool sendPending() const { return sendPending_; }
    // Once HttpSendRequestEx has completed: the body may follow, which over
    // TLS needs the connection's TLS up.
    bool ReadyForBody() const;
    // The count of cookies set when it was opened, and when that was.
    std::uint64_t cookies() const { return cookies_; }
    std::chrono::steady_clock::time_point opened() const { return opened_; }

private:
    HeldRequest(WininetExchange* exchange, const TransportRequest& like, std::size_t bodySize);

    // Declared first, released last: the handles close before the exchange
    // they report into is let go of.
    WininetExchangeRef exchange_;
    RequestHandles handles_;
    RequestHead head_;
    bool sendPending_ = false;
    std::uint64_t cookies_ = 0;
    std::chrono::steady_clock::time_point opened_;
};

// What a request notes when its transport is made: a request opened ahead by
// a request older than the last CloseConnectionAhead is never kept.
std::uint64_t ConnectionAheadGeneration();

// How many are held now.
std::size_t HeldRequestCount();

// Keeps `held` for a later request when `generation` is still the current
// one and fewer than `most` are held; else closes it. False when it was closed.
bool KeepHeldRequest(std::unique_ptr<HeldRequest> held, std::uint64_t generation, std::size_t most);

// The oldest held request that a request of `head` may take; those held
// before it, and any that waited too long or were opened before a cookie was
// set, are closed unsent. Null when there is none.
std::unique_ptr<HeldRequest> TakeHeldRequest(const RequestHead& head);

// Closes every request held, unsent: a request that goes on a new
// connection after all must not find the server busy with one opened after it.
void CloseHeldRequests();

// A reply set a cookie: the requests held so far were opened without it.
void NoteCookieSet();

// Whether requests like `request` are opened ahead: not to a server for which
// the stack has sent one opened ahead without its TLS (NoteOpenedWithoutTls).
bool OpensAhead(const TransportRequest& request);
void NoteOpenedWithoutTls(const RequestHead& head);

}  // namespace vask

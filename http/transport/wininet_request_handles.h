#pragma once
// The three WinINet handles of one request: its session, its connection and
// the request itself, opened in WinINet's asynchronous mode with the
// request's flags, each reporting into the request's exchange.
#include "http/transport/transport.h"
#include "http/transport/wininet_exchange.h"
#include "platform/win32/scoped_handle.h"

namespace vask {

class RequestHandles {
public:
    // Opens what it can; nothing is sent.
    RequestHandles(const TransportRequest& request, WininetExchange& exchange);

    // 0 when all three are open, else why not (kTransportNo...).
    int Failure() const;
    HINTERNET request() const { return request_.get(); }

private:
    // Declared in the order of opening, so that they close in reverse:
    // request, connection, session.
    ScopedInternetHandle session_;
    ScopedInternetHandle connection_;
    ScopedInternetHandle request_;
};

}  // namespace vask

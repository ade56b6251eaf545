#include "http/transport/wininet_request_handles.h"

namespace vask {
namespace {

// A session whose status callback reports into the exchanges, or null.
HINTERNET OpenSession(const TransportRequest& request) {
    HINTERNET session =
        InternetOpenA(request.userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    if (session &&
        InternetSetStatusCallbackA(session, &WininetExchange::StatusCallback) == INTERNET_INVALID_STATUS_CALLBACK) {
        InternetCloseHandle(session);
        return nullptr;
    }
    return session;
}

HINTERNET OpenConnection(HINTERNET session, const TransportRequest& request, WininetExchange& exchange) {
    if (!session) return nullptr;
    return InternetConnectA(session, request.host.c_str(), static_cast<INTERNET_PORT>(request.port), nullptr,
                            nullptr, INTERNET_SERVICE_HTTP, 0, reinterpret_cast<DWORD_PTR>(&exchange));
}

// Every request goes to the server: nothing is taken from or written to the
// cache. Content codings stay as received (decoding is the client's).
// Redirects come back as replies: the client checks a target before it sends
// anything there. The stack shows no dialog of its own (the program asks the
// user nothing), and it never answers an authentication challenge: a host
// that a link names must not get the user's Windows logon (NTLM, Negotiate),
// which the stack would otherwise send to intranet hosts unasked. A 401 or
// 407 comes back as the reply it is.
HINTERNET OpenRequest(HINTERNET connection, const TransportRequest& request, WininetExchange& exchange) {
    if (!connection) return nullptr;
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT |
                  INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH;
    if (request.tls) flags |= INTERNET_FLAG_SECURE | INTERNET_FLAG_PRAGMA_NOCACHE;
    const char* target = request.target.empty() ? "/" : request.target.c_str();
    return HttpOpenRequestA(connection, request.method.c_str(), target, "HTTP/1.0", nullptr, nullptr, flags,
                            reinterpret_cast<DWORD_PTR>(&exchange));
}

}  // namespace

RequestHandles::RequestHandles(const TransportRequest& request, WininetExchange& exchange)
    : session_(OpenSession(request)),
      connection_(OpenConnection(session_.get(), request, exchange)),
      request_(OpenRequest(connection_.get(), request, exchange)) {
    // Each handle's closing report drops the reference taken here.
    if (connection_.valid()) exchange.Adopt(connection_.get());
    if (request_.valid()) exchange.Adopt(request_.get());
}

int RequestHandles::Failure() const {
    if (!session_.valid()) return kTransportNoSession;
    if (!connection_.valid()) return kTransportNoConnection;
    if (!request_.valid()) return kTransportNoRequest;
    return 0;
}

}  // namespace vask

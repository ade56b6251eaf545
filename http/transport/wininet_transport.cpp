// The HTTP transport over WinINet.
//
// Giving a request up. Closing a WinINet handle from another thread while a
// call on it runs can crash, and a handle closed by another thread may have
// its value reused before the worker closes it again. So only the worker ever
// touches its handles, and it never blocks inside WinINet: the session runs
// in WinINet's asynchronous mode, every call that would wait returns
// ERROR_IO_PENDING at once, and the worker waits on two events of its own,
// "the call completed" (set by the status callback) and "abort" (set by
// Abort). On abort the worker closes its handles itself, which cancels the
// pending call, and returns. What WinINet may still report afterwards goes to
// the counted exchange (wininet_exchange.h), which outlives the worker until
// the last handle has reported its closing.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "http/transport/transport.h"
#include "http/transport/wininet_exchange.h"
#include "platform/win32/scoped_handle.h"

namespace vask {
namespace {

// A failure as a WinINet error number, never 0: a failure without a number
// is still a failure. Some WinINet builds hand a socket's error through as it
// is; those become the WinINet numbers of the same failure.
DWORD AsWininetError(DWORD error) {
    switch (error) {
        case 0: return ERROR_INTERNET_INTERNAL_ERROR;
        case WSAECONNRESET: return ERROR_INTERNET_CONNECTION_RESET;
        case WSAECONNABORTED: return ERROR_INTERNET_CONNECTION_ABORTED;
        case WSAETIMEDOUT: return ERROR_INTERNET_TIMEOUT;
        case WSAECONNREFUSED: return ERROR_INTERNET_CANNOT_CONNECT;
        default: return error;
    }
}

DWORD LastError() { return AsWininetError(GetLastError()); }

// A header of the reply as text, or empty when it is missing.
std::string QueryText(HINTERNET request, DWORD what) {
    std::vector<char> buffer(1024);
    for (;;) {
        DWORD size = static_cast<DWORD>(buffer.size());
        if (HttpQueryInfoA(request, what, buffer.data(), &size, nullptr)) return std::string(buffer.data(), size);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) return std::string();
        buffer.resize(size + 1);
    }
}

// The body's length as its Content-Length header declares it, or -1 where
// the header is missing or the length is not fixed by it.
long long DeclaredLength(HINTERNET request) {
    const std::string status = QueryText(request, HTTP_QUERY_STATUS_CODE);
    if (status.empty() || status[0] == '1' || status == "204" || status == "304") return -1;
    if (!QueryText(request, HTTP_QUERY_TRANSFER_ENCODING).empty()) return -1;
    const std::string length = QueryText(request, HTTP_QUERY_CONTENT_LENGTH);
    if (length.empty() || length.size() > 18 ||
        !std::all_of(length.begin(), length.end(), IsAsciiDigit))
        return -1;
    return std::stoll(length);
}

class WininetTransport : public Transport {
public:
    WininetTransport() : abortEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

    int Perform(const TransportRequest& request, TransportEvents& events) override;

    void Abort() override {
        aborted_.store(true);
        if (abortEvent_.valid()) SetEvent(abortEvent_.get());
    }

private:
    // Why the request must end now, or 0: given up.
    int Stopped() const { return aborted_.load() ? ERROR_INTERNET_OPERATION_CANCELLED : 0; }

    // Waits for the pending call to complete. 0 then, else why the request
    // ended first.
    int AwaitCompletion(WininetExchange& exchange) {
        HANDLE events[] = {exchange.completed(), abortEvent_.get()};
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0)
            return ERROR_INTERNET_OPERATION_CANCELLED;
        return Stopped();
    }

    int SendAndReceive(WininetExchange& exchange, HINTERNET request, TransportEvents& events);
    int Send(WininetExchange& exchange, HINTERNET request);
    int ReadBody(WininetExchange& exchange, HINTERNET request, TransportEvents& events);

    ScopedHandle abortEvent_;
    std::atomic<bool> aborted_{false};
};

int WininetTransport::Perform(const TransportRequest& request, TransportEvents& events) {
    if (!abortEvent_.valid()) return ERROR_INTERNET_INTERNAL_ERROR;
    if (aborted_.load()) return ERROR_INTERNET_OPERATION_CANCELLED;
    if (request.port <= 0 || request.port > 65535) return ERROR_INTERNET_INVALID_URL;

    // Declared first, released last: the handles close before the worker
    // lets go of the exchange they report into.
    WininetExchangeRef exchange(WininetExchange::Create());
    if (!exchange.get()) return kTransportNoSession;
    for (const std::string& line : request.headerLines) exchange->headerLines += line + "\r\n";
    exchange->body = request.body;
    const auto context = reinterpret_cast<DWORD_PTR>(exchange.get());

    // Each handle is held from where it is opened, so they close in reverse
    // order: request, connection, session.
    const ScopedInternetHandle session(InternetOpenA(request.userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG,
                                                     nullptr, nullptr, INTERNET_FLAG_ASYNC));
    if (!session.valid()) return kTransportNoSession;
    if (InternetSetStatusCallbackA(session.get(), &WininetExchange::StatusCallback) ==
        INTERNET_INVALID_STATUS_CALLBACK)
        return kTransportNoSession;

    const ScopedInternetHandle connection(InternetConnectA(session.get(), request.host.c_str(),
                                                           static_cast<INTERNET_PORT>(request.port), nullptr,
                                                           nullptr, INTERNET_SERVICE_HTTP, 0, context));
    if (!connection.valid()) return kTransportNoConnection;
    exchange->Adopt(connection.get());

    // Every request goes to the server: nothing is taken from or written to
    // the cache. Content codings stay as received (decoding is the client's).
    // Redirects come back as replies: the client checks a target before it
    // sends anything there. The stack shows no dialog of its own (the
    // program asks the user nothing), and it never answers an authentication
    // challenge: a host that a link names must not get the user's Windows
    // logon (NTLM, Negotiate), which the stack would otherwise send to
    // intranet hosts unasked. A 401 or 407 comes back as the reply it is.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT |
                  INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH;
    if (request.tls) flags |= INTERNET_FLAG_SECURE | INTERNET_FLAG_PRAGMA_NOCACHE;
    const char* target = request.target.empty() ? "/" : request.target.c_str();
    const ScopedInternetHandle httpRequest(HttpOpenRequestA(connection.get(), request.method.c_str(), target,
                                                            "HTTP/1.0", nullptr, nullptr, flags, context));
    if (!httpRequest.valid()) return kTransportNoRequest;
    exchange->Adopt(httpRequest.get());

    return SendAndReceive(*exchange.get(), httpRequest.get(), events);
}

int WininetTransport::SendAndReceive(WininetExchange& exchange, HINTERNET request, TransportEvents& events) {
    if (int error = Send(exchange, request)) return error;
    if (int stop = Stopped()) return stop;

    std::string head = QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF);
    // The block ends with its last header line; the empty line that closes
    // the head is not a header line.
    while (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) head.resize(head.size() - 2);
    // A connection closed before any reply leaves no status line; some
    // WinINet builds report that as a reply all the same.
    if (head.compare(0, 5, "HTTP/") != 0) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    events.OnHeaders(head);

    return ReadBody(exchange, request, events);
}

int WininetTransport::Send(WininetExchange& exchange, HINTERNET request) {
    ResetEvent(exchange.completed());
    void* body = exchange.body.empty() ? nullptr : &exchange.body[0];
    if (HttpSendRequestA(request, exchange.headerLines.c_str(), static_cast<DWORD>(exchange.headerLines.size()),
                         body, static_cast<DWORD>(exchange.body.size())))
        return 0;
    if (GetLastError() != ERROR_IO_PENDING) return LastError();
    if (int stop = AwaitCompletion(exchange)) return stop;
    return exchange.result() ? 0 : AsWininetError(exchange.error());
}

int WininetTransport::ReadBody(WininetExchange& exchange, HINTERNET request, TransportEvents& events) {
    const long long declared = DeclaredLength(request);
    long long received = 0;
    for (;;) {
        if (int stop = Stopped()) return stop;

        // Wait until data is there (or the reply has ended), so that the read
        // itself does not wait. A completed wait is followed by asking again:
        // where the completion report puts the count differs between builds.
        ResetEvent(exchange.completed());
        exchange.available = 0;
        if (!InternetQueryDataAvailable(request, &exchange.available, 0, 0)) {
            if (GetLastError() != ERROR_IO_PENDING) return LastError();
            if (int stop = AwaitCompletion(exchange)) return stop;
            if (!exchange.result() && exchange.error()) return AsWininetError(exchange.error());
            continue;
        }
        if (exchange.available == 0) break;

        DWORD wanted = std::min<DWORD>(exchange.available, static_cast<DWORD>(kBodyBlockSize));
        ResetEvent(exchange.completed());
        exchange.read = 0;
        if (!InternetReadFile(request, exchange.block.data(), wanted, &exchange.read)) {
            if (GetLastError() != ERROR_IO_PENDING) return LastError();
            if (int stop = AwaitCompletion(exchange)) return stop;
            if (!exchange.result()) return AsWininetError(exchange.error());
        }
        if (exchange.read == 0) break;
        received += exchange.read;
        if (!events.OnBody(exchange.block.data(), exchange.read)) return ERROR_INTERNET_OPERATION_CANCELLED;
    }
    // The stack ends a body whose connection closes early as if it were
    // whole; a body shorter than its declared length is a broken reply.
    if (declared >= 0 && received < declared) return ERROR_INTERNET_CONNECTION_ABORTED;
    return 0;
}

}  // namespace

std::unique_ptr<Transport> MakeTransport() { return std::make_unique<WininetTransport>(); }

// The stack's process-wide receive time-out of 30 s would cut a slow server
// short; the client's own time limit bounds that wait instead.
void PrepareTransport() {
    DWORD timeout = 0;
    DWORD size = sizeof timeout;
    if (InternetQueryOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, &size) && timeout == 30000) {
        DWORD none = 0;
        InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &none, sizeof none);
    }
}

}  // namespace vask

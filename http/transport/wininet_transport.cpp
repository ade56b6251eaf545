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
//
// A request that another follows opens the next one ahead while it runs
// (wininet_connection_ahead.h): a new request once its connection is up, a
// request taken from those opened ahead once its body is out. A request
// opened ahead whose body could not follow (the send of its header lines or
// of its body failed, the server answered 408 before it had the body, or over
// TLS the stack sent it without making the connection's TLS) goes again on a
// connection of its own: the server never had it whole. Any other failure
// after its body was written is the request's failure, as on a new
// connection: the server may have taken it.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "http/transport/transport.h"
#include "http/transport/wininet_connection_ahead.h"
#include "http/transport/wininet_exchange.h"
#include "http/transport/wininet_request_handles.h"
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

// Whether a reply's head sets a cookie.
bool SetsCookie(const std::string& head) { return LowerAscii(head).find("\r\nset-cookie") != std::string::npos; }

// Requests opened ahead at most: over TLS the set-up takes two round trips or
// more (TCP's, the handshake's), so the request after the next starts too.
std::size_t MostAhead(const TransportRequest& request) { return request.tls ? 2 : 1; }

class WininetTransport : public Transport {
public:
    WininetTransport()
        : abortEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), generation_(ConnectionAheadGeneration()) {}

    int Perform(const TransportRequest& request, TransportEvents& events) override;

    void Abort() override {
        aborted_.store(true);
        if (abortEvent_.valid()) SetEvent(abortEvent_.get());
    }

private:
    // Why the request must end now, or 0: given up.
    int Stopped() const { return aborted_.load() ? ERROR_INTERNET_OPERATION_CANCELLED : 0; }

    // Waits for the pending call to complete. 0 then, else why the request
    // ended first. Once the request's connection is up, the requests that
    // follow are opened ahead meanwhile.
    int AwaitCompletion(WininetExchange& exchange) {
        for (;;) {
            HANDLE events[] = {exchange.completed(), abortEvent_.get(), exchange.connected()};
            const DWORD woken = WaitForMultipleObjects(aheadPending_ ? 3 : 2, events, FALSE, INFINITE);
            if (woken == WAIT_OBJECT_0 + 2) {
                OpenAhead();
                continue;
            }
            if (woken != WAIT_OBJECT_0) return ERROR_INTERNET_OPERATION_CANCELLED;
            return Stopped();
        }
    }

    // Opens the requests that follow ahead, up to MostAhead, once.
    void OpenAhead();
    int PerformOnNewConnection(const TransportRequest& request, TransportEvents& events);
    // The request on one opened ahead. Clears `sent` when the server never
    // had the request whole and it must go on a new connection.
    int PerformOnHeld(HeldRequest& held, const TransportRequest& request, TransportEvents& events, bool& sent);
    int SendBody(HeldRequest& held);
    int Send(WininetExchange& exchange, HINTERNET request);
    int Receive(WininetExchange& exchange, HINTERNET request, TransportEvents& events);
    int ReadBody(WininetExchange& exchange, HINTERNET request, TransportEvents& events);

    ScopedHandle abortEvent_;
    std::atomic<bool> aborted_{false};
    // Noted when the transport is made, on the caller's thread: a request
    // given up and still running keeps nothing ahead once the caller has
    // closed what was opened ahead.
    const std::uint64_t generation_;
    const TransportRequest* request_ = nullptr;  // the one Perform runs
    bool aheadPending_ = false;                  // it opens the requests that follow, and has not yet
};

// Why the body of a request opened ahead did not go out.
constexpr int kBodyNotSent = -1;

int WininetTransport::Perform(const TransportRequest& request, TransportEvents& events) {
    if (!abortEvent_.valid()) return ERROR_INTERNET_INTERNAL_ERROR;
    if (aborted_.load()) return ERROR_INTERNET_OPERATION_CANCELLED;
    if (request.port <= 0 || request.port > 65535) return ERROR_INTERNET_INVALID_URL;
    request_ = &request;
    aheadPending_ = request.anotherFollows;

    if (std::unique_ptr<HeldRequest> held = TakeHeldRequest(RequestHead::Of(request))) {
        bool sent = true;
        const int result = PerformOnHeld(*held, request, events, sent);
        if (sent) return result;
        held.reset();
        CloseHeldRequests();
    }
    return PerformOnNewConnection(request, events);
}

void WininetTransport::OpenAhead() {
    if (!aheadPending_) return;
    aheadPending_ = false;
    if (!OpensAhead(*request_)) return;
    // Only for a body length that was told: a request opened for a length
    // no request has is closed unsent, and Apache with mod_php runs the
    // script for such a request all the same, with no form.
    const std::vector<std::size_t>& sizes = request_->followingBodySizes;
    const std::size_t most = std::min(MostAhead(*request_), sizes.size());
    for (std::size_t held; (held = HeldRequestCount()) < most;) {
        std::unique_ptr<HeldRequest> opened = HeldRequest::Open(*request_, sizes[held]);
        if (!opened || !KeepHeldRequest(std::move(opened), generation_, most)) return;
    }
}

int WininetTransport::PerformOnNewConnection(const TransportRequest& request, TransportEvents& events) {
    // Declared first, released last: the handles close before the worker
    // lets go of the exchange they report into.
    WininetExchangeRef exchange(WininetExchange::Create());
    if (!exchange.get()) return kTransportNoSession;
    for (const std::string& line : request.headerLines) exchange->headerLines += line + "\r\n";
    exchange->body = request.body;

    const RequestHandles handles(request, *exchange.get());
    if (int failure = handles.Failure()) return failure;
    if (int error = Send(*exchange.get(), handles.request())) return error;
    if (int stop = Stopped()) return stop;
    return Receive(*exchange.get(), handles.request(), events);
}

int WininetTransport::PerformOnHeld(HeldRequest& held, const TransportRequest& request, TransportEvents& events,
                                    bool& sent) {
    WininetExchange& exchange = held.exchange();
    exchange.body = request.body;
    const int written = SendBody(held);
    if (written == kBodyNotSent) {
        sent = false;
        return 0;
    }
    if (written) return written;
    OpenAhead();

    ResetEvent(exchange.completed());
    if (!HttpEndRequestA(held.request(), nullptr, 0, reinterpret_cast<DWORD_PTR>(&exchange))) {
        DWORD error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            if (int stop = AwaitCompletion(exchange)) return stop;
            error = exchange.result() ? 0 : exchange.error();
        }
        // A connection closed before any reply leaves the reply's head
        // missing, which the client names as on a new connection.
        if (error == ERROR_HTTP_HEADER_NOT_FOUND) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        if (error) return AsWininetError(error);
    }
    if (int stop = Stopped()) return stop;
    // The server gave up waiting for the body: it never had the request.
    if (QueryText(held.request(), HTTP_QUERY_STATUS_CODE) == "408") {
        sent = false;
        return 0;
    }
    return Receive(exchange, held.request(), events);
}

// Once the header lines have gone out, the body: 0 when it went whole,
// kBodyNotSent when it did not, else why the request ended.
int WininetTransport::SendBody(HeldRequest& held) {
    WininetExchange& exchange = held.exchange();
    if (held.sendPending()) {
        if (int stop = AwaitCompletion(exchange)) return stop;
        if (!exchange.result()) return kBodyNotSent;
    }
    if (!held.ReadyForBody()) {
        NoteOpenedWithoutTls(held.head());
        return kBodyNotSent;
    }
    for (std::size_t done = 0; done < exchange.body.size();) {
        ResetEvent(exchange.completed());
        exchange.written = 0;
        if (!InternetWriteFile(held.request(), &exchange.body[done], static_cast<DWORD>(exchange.body.size() - done),
                               &exchange.written)) {
            if (GetLastError() != ERROR_IO_PENDING) return kBodyNotSent;
            if (int stop = AwaitCompletion(exchange)) return stop;
            if (!exchange.result()) return kBodyNotSent;
        }
        if (exchange.written == 0) return kBodyNotSent;
        done += exchange.written;
    }
    return 0;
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

int WininetTransport::Receive(WininetExchange& exchange, HINTERNET request, TransportEvents& events) {
    std::string head = QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF);
    // The block ends with its last header line; the empty line that closes
    // the head is not a header line.
    while (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) head.resize(head.size() - 2);
    // A connection closed before any reply leaves no status line; some
    // WinINet builds report that as a reply all the same.
    if (head.compare(0, 5, "HTTP/") != 0) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    if (SetsCookie(head)) NoteCookieSet();
    events.OnHeaders(head);

    return ReadBody(exchange, request, events);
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

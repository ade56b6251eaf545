// The transport over libcurl: HTTP/1.0, one connection per request, the
// client's own header lines and nothing of libcurl's beyond User-Agent, Host
// and Content-Length; cookies and TLS sessions in one store shared by every
// request of the process, easy handles kept between requests (curl_handle.h),
// the options every transfer shares (curl_exchange.h), and, when the client
// says that another request follows, the next request's TCP connection set up
// while one runs (curl_connection_ahead.h), or over TLS the next two
// requests' transfers started and held once connected (curl_held_transfer.h).
// Failures are told as the nearest WinINet error number.
#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "http/http_errors.h"
#include "http/transport/curl_connection_ahead.h"
#include "http/transport/curl_exchange.h"
#include "http/transport/curl_handle.h"
#include "http/transport/curl_held_transfer.h"
#include "http/transport/curl_header_lines.h"
#include "http/transport/transport.h"

namespace vask {

namespace {

bool Contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

int CertificateError(const char* detail) {
    if (Contains(detail, "expired") || Contains(detail, "not yet valid")) return kErrorCertDateInvalid;
    if (Contains(detail, "subject") || Contains(detail, "does not match")) return kErrorCertCommonNameInvalid;
    return kErrorInvalidCaCert;
}

int WinInetNumber(CURLcode code, const char* detail) {
    switch (code) {
        case CURLE_OK: return 0;
        case CURLE_FAILED_INIT: return kTransportNoSession;
        case CURLE_UNSUPPORTED_PROTOCOL:
            // libcurl also names a reply without an HTTP status line so.
            if (Contains(detail, "HTTP/0.9")) return kErrorInvalidServerResponse;
            return kErrorUnrecognizedScheme;
        case CURLE_URL_MALFORMAT: return kErrorInvalidUrl;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST: return kErrorNameNotResolved;
        case CURLE_COULDNT_CONNECT: return kErrorCannotConnect;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_GOT_NOTHING: return kErrorInvalidServerResponse;
        case CURLE_OPERATION_TIMEDOUT: return kErrorTimeout;
        case CURLE_PARTIAL_FILE:
        case CURLE_SEND_ERROR: return kErrorConnectionAborted;
        case CURLE_RECV_ERROR: return kErrorConnectionReset;
        case CURLE_PEER_FAILED_VERIFICATION: return CertificateError(detail);
        case CURLE_SSL_CACERT_BADFILE: return kErrorInvalidCaCert;
        case CURLE_SSL_CONNECT_ERROR: return kErrorSecureChannel;
        case CURLE_ABORTED_BY_CALLBACK:
        case CURLE_WRITE_ERROR: return kErrorOperationCanceled;
        default: return kErrorInternal;
    }
}

// A tunnel through a proxy that the proxy refused with 407.
bool ProxyAskedForCredentials(CURL* curl) {
    long status = 0;
    return curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &status) == CURLE_OK && status == 407;
}

// The socket of one request: the connection kept ahead for it, when there is
// a usable one, else a new one that libcurl connects. Once its own connection
// is up, a request that another follows opens that one's connection beside it.
struct Sockets {
    const TransportRequest& request;
    std::uint64_t generation;
    std::uint64_t heldGeneration;
    curl_socket_t taken = CURL_SOCKET_BAD;
    bool openedAhead = false;

    static curl_socket_t Open(void* user, curlsocktype purpose, curl_sockaddr* address) {
        auto& self = *static_cast<Sockets*>(user);
        if (purpose == CURLSOCKTYPE_IPCXN) {
            const int kept = TakeConnectionAhead(&address->addr, address->addrlen);
            if (kept >= 0) return self.taken = kept;
        }
        return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    // libcurl 7.88 calls connect() on such a socket all the same (later
    // versions do not); Linux answers that first call on a connection set up
    // in the background with success, so both work alike.
    static int Options(void* user, curl_socket_t socket, curlsocktype) {
        const auto& self = *static_cast<Sockets*>(user);
        return socket == self.taken ? CURL_SOCKOPT_ALREADY_CONNECTED : CURL_SOCKOPT_OK;
    }

    // Called once the connection is up (TCP, and TLS over https), before the
    // request goes out, with the peer's numeric address. A POST over TLS whose
    // followers' body lengths are told has their transfers started and held
    // (curl_held_transfer.h); any other request that another follows opens
    // that one's TCP connection.
    static int Connected(void* user, char* peerIp, char*, int peerPort, int) {
        auto& self = *static_cast<Sockets*>(user);
        if (self.request.anotherFollows && !self.openedAhead) {
            self.openedAhead = true;
            if (MayHoldTransfers(self.request) && !self.request.followingBodySizes.empty())
                HoldTransfersAhead(self.request, self.heldGeneration);
            else
                OpenConnectionAhead(peerIp, peerPort, self.generation);
        }
        return CURL_PREREQFUNC_OK;
    }
};

class CurlTransport : public Transport {
public:
    CurlTransport() : generation_(ConnectionAheadGeneration()), heldGeneration_(HeldTransferGeneration()) {}

    int Perform(const TransportRequest& request, TransportEvents& events) override {
        if (aborted_) return kErrorOperationCanceled;
        if (!InitialiseCurl()) return kTransportNoSession;
        if (MayHoldTransfers(request)) {
            HeldOutcome outcome;
            if (SendOnHeldTransfer(request, events, aborted_, heldGeneration_, outcome))
                return WinInetNumber(outcome.code, outcome.detail.c_str());
            if (aborted_) return kErrorOperationCanceled;
        }
        const CurlHandle handle;
        CURL* const curl = handle.get();
        if (!curl) return kTransportNoSession;
        CurlRequestText text;
        if (!text.Make(request)) return kTransportNoRequest;

        CurlReplySink sink;
        sink.events = &events;
        Sockets sockets{request, generation_, heldGeneration_};
        char detail[CURL_ERROR_SIZE] = "";
        SetExchangeOptions(curl, request, text, detail, sink);
        if (request.method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        } else {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Sockets::Open);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &sockets);
        curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &Sockets::Options);
        curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &sockets);
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Sockets::Connected);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, &sockets);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &aborted_);

        if (aborted_) return kErrorOperationCanceled;
        const CURLcode code = curl_easy_perform(curl);
        sink.End(code);
        if (code != CURLE_OK && ProxyAskedForCredentials(curl)) return kTransportProxyAsksForCredentials;
        return WinInetNumber(code, detail);
    }

    void Abort() override { aborted_ = true; }

private:
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
    }

    // Noted when the request is made, on the caller's thread: a request
    // given up and still running keeps nothing ahead once the caller has
    // closed what was opened ahead.
    const std::uint64_t generation_;
    const std::uint64_t heldGeneration_;
    std::atomic<bool> aborted_{false};
};

}  // namespace

std::vector<std::string> CurlHeaderLines(const TransportRequest& request) {
    std::vector<std::string> lines = request.headerLines;
    // No Accept and no Expect of libcurl's own; over TLS the request keeps
    // out of caches on the way, as WinINet's flag does it.
    lines.push_back("Accept:");
    lines.push_back("Expect:");
    if (request.tls) lines.push_back("Pragma: no-cache");
    return lines;
}

std::unique_ptr<Transport> MakeTransport() {
    InitialiseCurl();
    return std::make_unique<CurlTransport>();
}

void PrepareTransport() { InitialiseCurl(); }

}  // namespace vask

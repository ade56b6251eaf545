// The transport over libcurl: HTTP/1.0, one connection per request, the
// client's own header lines and nothing of libcurl's beyond User-Agent, Host
// and Content-Length; cookies and TLS sessions in one store shared by every
// request of the process, easy handles kept between requests (curl_handle.h),
// and the next request's connection set up while one runs when the client says
// that another follows (curl_connection_ahead.h).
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
#include "http/transport/curl_handle.h"
#include "http/transport/curl_header_lines.h"
#include "http/transport/transport.h"

namespace vask {

namespace {

constexpr const char* kTrustedCertificates = "/etc/ssl/certs";

// Never freed, like the share itself: a given-up request may still use them
// while the process ends.
std::mutex* ShareLocks() {
    static std::mutex* const locks = new std::mutex[CURL_LOCK_DATA_LAST];
    return locks;
}

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { ShareLocks()[data].lock(); }

void UnlockShare(CURL*, curl_lock_data data, void*) { ShareLocks()[data].unlock(); }

// Made once and never freed: a request given up by its client may still be
// running when the process ends. A TLS session is resumed only with the
// host and port it was made with, under the same verification settings.
CURLSH* ProcessShare() {
    static CURLSH* const share = [] {
        CURLSH* s = curl_share_init();
        if (s) {
            curl_share_setopt(s, CURLSHOPT_LOCKFUNC, &LockShare);
            curl_share_setopt(s, CURLSHOPT_UNLOCKFUNC, &UnlockShare);
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
        return s;
    }();
    return share;
}

bool InitialiseCurl() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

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

// The socket of one request: the connection kept ahead for it, when there is
// a usable one, else a new one that libcurl connects. Once its own connection
// is up, a request that another follows opens that one's connection beside it.
struct Sockets {
    bool anotherFollows;
    std::uint64_t generation;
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
    // request goes out, with the peer's numeric address.
    static int Connected(void* user, char* peerIp, char*, int peerPort, int) {
        auto& self = *static_cast<Sockets*>(user);
        if (self.anotherFollows && !self.openedAhead) {
            self.openedAhead = true;
            OpenConnectionAhead(peerIp, peerPort, self.generation);
        }
        return CURL_PREREQFUNC_OK;
    }
};

class CurlTransport : public Transport {
public:
    CurlTransport() : generation_(ConnectionAheadGeneration()) {}

    int Perform(const TransportRequest& request, TransportEvents& events) override {
        if (!InitialiseCurl()) return kTransportNoSession;
        const CurlHandle handle;
        CURL* const curl = handle.get();
        if (!curl) return kTransportNoSession;
        struct Cleanup {
            curl_slist* headers = nullptr;
            ~Cleanup() { curl_slist_free_all(headers); }
        } cleanup;

        for (const auto& line : CurlHeaderLines(request)) {
            if (!Append(cleanup.headers, line)) return kTransportNoRequest;
        }

        const std::string host =
            request.host.find(':') != std::string::npos ? "[" + request.host + "]" : request.host;
        const std::string url = std::string(request.tls ? "https" : "http") + "://" + host + ":" +
                                std::to_string(request.port) + request.target;

        Events sink{events, {}, false};
        Sockets sockets{request.anotherFollows, generation_};
        char detail[CURL_ERROR_SIZE] = "";
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects come back as replies: the client checks a target
        // before it sends anything there.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        // Every request on a connection of its own: a server that ends an HTTP/1.0 exchange by closing must
        // not be taken for a failed connection to be retried.
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cleanup.headers);
        curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kBodyBlockSize));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // The trust anchors are the hashed certificate folder that Debian's
        // update-ca-certificates writes (a link per CA, named by its
        // subject's hash): OpenSSL reads the one issuer it looks for when a
        // chain is verified, instead of parsing the whole bundle (some 140
        // certificates, more CPU than a handshake) for the first HTTPS
        // request. A CA added or removed there counts from the next
        // connection on.
        curl_easy_setopt(curl, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        curl_easy_setopt(curl, CURLOPT_CAPATH, kTrustedCertificates);
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
        if (CURLSH* share = ProcessShare()) curl_easy_setopt(curl, CURLOPT_SHARE, share);
        if (request.method == "POST") {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        } else {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBodyBlock);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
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
        if (code == CURLE_OK && !sink.blockDone && !sink.block.empty()) events.OnHeaders(sink.block);
        return WinInetNumber(code, detail);
    }

    void Abort() override { aborted_ = true; }

private:
    struct Events {
        TransportEvents& events;
        std::string block;  // the header lines of the reply being read
        bool blockDone;
    };

    static bool Append(curl_slist*& list, const std::string& line) {
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (!longer) return false;
        list = longer;
        return true;
    }

    static size_t OnHeaderLine(char* data, size_t, size_t size, void* user) {
        auto& sink = *static_cast<Events*>(user);
        std::string line(data, size);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (sink.blockDone) {
            sink.block.clear();
            sink.blockDone = false;
        }
        if (line.empty()) {
            sink.blockDone = true;
            sink.events.OnHeaders(sink.block);
        } else {
            sink.block += line + "\r\n";
        }
        return size;
    }

    static size_t OnBodyBlock(char* data, size_t, size_t size, void* user) {
        auto& sink = *static_cast<Events*>(user);
        for (size_t done = 0; done < size;) {
            const size_t block = std::min(kBodyBlockSize, size - done);
            if (!sink.events.OnBody(data + done, block)) return 0;
            done += block;
        }
        return size;
    }

    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
    }

    // Noted when the request is made, on the caller's thread: a request
    // given up and still running keeps nothing ahead once the caller has
    // closed what was opened ahead.
    const std::uint64_t generation_;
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

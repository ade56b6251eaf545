#include "http/transport/curl_exchange.h"

#include <algorithm>
#include <mutex>

#include "http/transport/curl_header_lines.h"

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

}  // namespace

bool InitialiseCurl() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

bool CurlRequestText::Make(const TransportRequest& request) {
    for (const auto& line : CurlHeaderLines(request)) {
        curl_slist* longer = curl_slist_append(headers_, line.c_str());
        if (!longer) return false;
        headers_ = longer;
    }
    const std::string host =
        request.host.find(':') != std::string::npos ? "[" + request.host + "]" : request.host;
    url_ = std::string(request.tls ? "https" : "http") + "://" + host + ":" + std::to_string(request.port) +
           request.target;
    return true;
}

size_t CurlReplySink::OnHeaderLine(char* data, size_t, size_t size, void* user) {
    auto& sink = *static_cast<CurlReplySink*>(user);
    // A transfer held ahead has no request yet: whatever reaches it before
    // one takes it is nobody's reply.
    TransportEvents* const events = sink.events.load();
    if (!events) return size;
    std::string line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (sink.blockDone) {
        sink.block.clear();
        sink.blockDone = false;
    }
    if (line.empty()) {
        sink.blockDone = true;
        events->OnHeaders(sink.block);
    } else {
        sink.block += line + "\r\n";
    }
    return size;
}

size_t CurlReplySink::OnBodyBlock(char* data, size_t, size_t size, void* user) {
    auto& sink = *static_cast<CurlReplySink*>(user);
    TransportEvents* const events = sink.events.load();
    if (!events) return 0;  // ends the transfer
    for (size_t done = 0; done < size;) {
        const size_t block = std::min(kBodyBlockSize, size - done);
        if (!events->OnBody(data + done, block)) return 0;
        done += block;
    }
    return size;
}

void CurlReplySink::End(CURLcode code) {
    TransportEvents* const told = events.load();
    if (told && code == CURLE_OK && !blockDone && !block.empty()) told->OnHeaders(block);
}

void SetExchangeOptions(CURL* curl, const TransportRequest& request, const CurlRequestText& text, char* detail,
                        CurlReplySink& sink) {
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl, CURLOPT_URL, text.url().c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects come back as replies: the client checks a target
    // before it sends anything there.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // No application protocol in the TLS handshake: an HTTP/1.0 request would
    // announce "http/1.0", which servers that speak HTTP/1.1 and h2 (Apache's
    // mod_ssl among them) refuse with a fatal alert. Without the extension
    // every server takes HTTP/1.x, as it does from WinINet.
    curl_easy_setopt(curl, CURLOPT_SSL_ENABLE_ALPN, 0L);
    // A proxy's answer to CONNECT is the proxy's, not the reply: only the
    // server's header lines reach the sink.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Every request on a connection of its own: a server that ends an HTTP/1.0 exchange by closing must
    // not be taken for a failed connection to be retried.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, text.headers());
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
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CurlReplySink::OnHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlReplySink::OnBodyBlock);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
}

}  // namespace vask

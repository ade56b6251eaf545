#pragma once
// What every libcurl transfer of the transport sets up alike, whether it runs
// on the request's own thread or was started ahead and held: the request's
// address and header list, the options of the exchange (HTTP/1.0, one
// connection per request, TLS verification, the process's cookies and TLS
// sessions), and the sink that hands the reply on as header blocks and body
// blocks. The body, the sockets and the progress check are each caller's.
#include <curl/curl.h>

#include <atomic>
#include <string>

#include "http/transport/transport.h"

namespace vask {

// Whether libcurl could be set up for the process; once.
bool InitialiseCurl();

// The text libcurl points at while the transfer runs.
class CurlRequestText {
public:
    CurlRequestText() = default;
    ~CurlRequestText() { curl_slist_free_all(headers_); }
    CurlRequestText(const CurlRequestText&) = delete;
    CurlRequestText& operator=(const CurlRequestText&) = delete;

    // False when the header list could not be made.
    bool Make(const TransportRequest& request);
    const std::string& url() const { return url_; }
    curl_slist* headers() const { return headers_; }

private:
    std::string url_;
    curl_slist* headers_ = nullptr;
};

// The reply as the client is told it: each header block once its blank line
// came, the body in blocks of at most kBodyBlockSize.
struct CurlReplySink {
    // Set by the request that takes a held transfer, while libcurl's thread
    // may already run the transfer's callbacks.
    std::atomic<TransportEvents*> events{nullptr};
    std::string block;  // the header lines of the reply being read
    bool blockDone = false;

    static size_t OnHeaderLine(char* data, size_t, size_t size, void* user);
    static size_t OnBodyBlock(char* data, size_t, size_t size, void* user);
    // A transfer that ended well with header lines but no blank line after
    // them still tells them.
    void End(CURLcode code);
};

// Sets every option of `request`'s transfer but its body, its sockets and
// its progress check.
void SetExchangeOptions(CURL* curl, const TransportRequest& request, const CurlRequestText& text, char* detail,
                        CurlReplySink& sink);

}  // namespace vask

#pragma once
// Easy handles kept between the requests of the process. A handle keeps what
// it learnt on its requests, such as the DNS cache. TLS sessions are kept in
// the process's share, so any handle may resume them.
#include <curl/curl.h>

namespace vask {

// One easy handle for one request: an idle one of the process, or a new one.
// Options are back at libcurl's defaults; the handle goes back to the idle
// ones, its options reset again, when this ends.
class CurlHandle {
public:
    CurlHandle();
    ~CurlHandle();
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    // Null when libcurl gave no handle.
    CURL* get() const { return curl_; }

private:
    CURL* curl_;
};

}  // namespace vask

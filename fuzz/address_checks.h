#pragma once
// What must hold for any split of a request address: only http and https,
// and nothing that could reach the request line or another host.
#include <string>

#include "check.h"
#include "http/http_errors.h"
#include "http/request_address.h"

namespace vask::fuzz {

inline bool HasBlankOrControl(const std::string& text) {
    for (unsigned char c : text)
        if (c <= 32 || c == 127) return true;
    return false;
}

inline void CheckAddressSplit(const std::string& url, const AddressSplit& split) {
    const RequestAddress& a = split.address;
    const bool hasScheme = url.find("://") != std::string::npos;
    FUZZ_CHECK(a.url == (hasScheme ? url : "http://" + url));
    if (split.error != 0) {
        FUZZ_CHECK(split.error == kErrorUnrecognizedScheme || split.error == kErrorInvalidUrl);
        return;
    }
    FUZZ_CHECK(a.scheme == "http" || a.scheme == "https");
    FUZZ_CHECK(!HasBlankOrControl(a.url));
    FUZZ_CHECK(!a.host.empty());
    FUZZ_CHECK(a.host.find_first_of("/?#@") == std::string::npos);
    FUZZ_CHECK(a.port >= 1 && a.port <= 65535);
    FUZZ_CHECK(a.tls == (a.scheme == "https" || a.port == 443));
    FUZZ_CHECK(!a.path.empty() && a.path[0] == '/');
    FUZZ_CHECK(a.path.find_first_of("?#") == std::string::npos);
    FUZZ_CHECK(a.query.find('#') == std::string::npos);
    FUZZ_CHECK(!HasBlankOrControl(a.host + a.path + a.query));
    // The host is what stands between "://" and the path, user information
    // and port left out.
    const std::string rest = a.url.substr(a.url.find("://") + 3);
    FUZZ_CHECK(rest.find(a.host) != std::string::npos);
}

}  // namespace vask::fuzz

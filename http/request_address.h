#pragma once
// Splitting the address of a request into what the transport needs.
#include <string>

namespace vask {

struct RequestAddress {
    std::string url;     // the address, with "http://" put in front when it held no "://"
    std::string scheme;  // "http" or "https"
    std::string host;    // without brackets for an IPv6 literal
    int port = 80;
    std::string path;    // "/" when the address has none
    std::string query;   // after '?', without it; empty when there is none
    bool tls = false;    // https, or port 443
};

struct AddressSplit {
    RequestAddress address;
    // 0 when split; else kErrorUnrecognizedScheme for any scheme but http and
    // https, or kErrorInvalidUrl for an address that can't be split.
    int error = 0;
};

// Only http and https are spoken: the link chooses the address, and no other
// scheme may reach the stack. Control characters and blanks are refused, so
// that nothing of the address can add lines to the request.
AddressSplit SplitRequestAddress(const std::string& url);

}  // namespace vask

/*
 * Cuts an address into scheme, host, port, path and query and decides whether the connection uses
 * TLS. The checks run in a fixed order, and the first that fails stores its error number and
 * returns at once, so the parts not yet reached keep their defaults; url is filled even then.
 * Apart from the lower-cased scheme, the parts are plain substrings: nothing is percent-decoded.
 */
#include "http/request_address.h"

#include "base/ascii.h"
#include "http/http_errors.h"

namespace vask {

namespace {

bool HasBlankOrControl(const std::string& text) {
    for (unsigned char c : text) {
        if (c <= 32 || c == 127) return true;
    }
    return false;
}

}  // namespace

AddressSplit SplitRequestAddress(const std::string& url) {
    AddressSplit split;
    RequestAddress& a = split.address;
    a.url = url.find("://") == std::string::npos ? "http://" + url : url;

    const auto schemeEnd = a.url.find("://");
    a.scheme = LowerAscii(a.url.substr(0, schemeEnd));
    if (a.scheme != "http" && a.scheme != "https") {
        split.error = kErrorUnrecognizedScheme;
        return split;
    }
    if (HasBlankOrControl(a.url)) {
        split.error = kErrorInvalidUrl;
        return split;
    }

    const std::string rest = a.url.substr(schemeEnd + 3);
    // The authority ends at the first of the three marks, so "h?x=1" gives the host "h" and the
    // query "x=1" with no slash needed.
    const auto authorityEnd = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, authorityEnd);
    std::string tail = authorityEnd == std::string::npos ? std::string() : rest.substr(authorityEnd);
    const auto fragment = tail.find('#');
    // The fragment goes first: a '?' behind the '#' would otherwise be taken for the start of a
    // query.
    if (fragment != std::string::npos) tail.erase(fragment);
    const auto queryStart = tail.find('?');
    a.path = tail.substr(0, queryStart);
    if (queryStart != std::string::npos) a.query = tail.substr(queryStart + 1);
    if (a.path.empty()) a.path = "/";

    // User information is never sent: the client sets no Authorization.
    const auto at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);

    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) {
            split.error = kErrorInvalidUrl;
            return split;
        }
        a.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                split.error = kErrorInvalidUrl;
                return split;
            }
            portText = after.substr(1);
            // A colon with nothing after it must not pass for a missing port; the dash fails the
            // digit test below and so ends in kErrorInvalidUrl.
            if (portText.empty()) portText = "-";
        }
    } else {
        const auto colon = authority.find(':');
        a.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) portText = "-";
        }
    }
    if (a.host.empty()) {
        split.error = kErrorInvalidUrl;
        return split;
    }

    a.port = a.scheme == "https" ? 443 : 80;
    if (!portText.empty()) {
        // Five digits at most keep the number at 99999 or less, so the int can't overflow before
        // the range test.
        if (portText.size() > 5) {
            split.error = kErrorInvalidUrl;
            return split;
        }
        int port = 0;
        for (char c : portText) {
            if (!IsAsciiDigit(c)) {
                split.error = kErrorInvalidUrl;
                return split;
            }
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) {
            split.error = kErrorInvalidUrl;
            return split;
        }
        a.port = port;
    }
    a.tls = a.scheme == "https" || a.port == 443;
    return split;
}

}  // namespace vask

/*
 * Finds the redirect in a reply, works out its target and decides whether to follow it. RedirectOf
 * reads status and Location, ResolveLocation makes the address absolute, and DecideRedirect splits
 * that address and applies the rules, stopping at the first refusal. Nothing is sent here and no
 * state is kept, so the caller counts the redirects already followed.
 */
#include "http/redirect.h"

#include <cstddef>
#include <vector>

#include "base/ascii.h"
#include "http/http_errors.h"
#include "http/reply_headers.h"

namespace vask {
namespace {

bool IsFollowedStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A scheme ends at the first ":" if every byte before it may be in one.
bool HasScheme(const std::string& address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = address[i];
        const char lower = LowerAscii(c);
        const bool letter = lower >= 'a' && lower <= 'z';
        // A digit, "+", "-" or "." counts only after the first character. A "/" fails the test, so
        // "/a:b" is a path and not a scheme.
        if (!(letter || (i > 0 && (IsAsciiDigit(c) || c == '+' || c == '-' || c == '.')))) return false;
    }
    return true;
}

// An IPv6 host is held without brackets; they are put back so that its colons can't be confused
// with the one before the port.
std::string Authority(const RequestAddress& base) {
    const std::string host = base.host.find(':') != std::string::npos ? "[" + base.host + "]" : base.host;
    return host + ":" + std::to_string(base.port);
}

}  // namespace

std::optional<Redirect> RedirectOf(const std::string& headerBlock) {
    const int status = ReplyStatus(headerBlock);
    if (!IsFollowedStatus(status)) return std::nullopt;

    // The first Location line counts, even when it is empty.
    const std::vector<std::string> locations = HeaderValues(headerBlock, "Location");
    if (locations.empty()) return std::nullopt;
    const std::string location = TrimmedAsciiBlanks(locations.front());
    if (location.empty()) return std::nullopt;
    return Redirect{status, location};
}

std::string ResolveLocation(const RequestAddress& base, const std::string& location) {
    std::string target = location.substr(0, location.find('#'));
    if (HasScheme(target)) return target;
    // This has to come before the test for a single "/", which would take the host for a path.
    if (target.compare(0, 2, "//") == 0) return base.scheme + ":" + target;
    const std::string origin = base.scheme + "://" + Authority(base);
    if (!target.empty() && target[0] == '/') return origin + target;
    // Relative: beside the base's last path segment; "?q" alone keeps the path.
    if (!target.empty() && target[0] == '?') return origin + base.path + target;
    if (target.empty()) return origin + base.path + (base.query.empty() ? "" : "?" + base.query);
    // With the base path "/a/b.php", "c.php" gives "/a/c.php". A path without "/" makes rfind
    // return npos, and npos + 1 wraps to 0, so nothing is kept of it.
    return origin + base.path.substr(0, base.path.rfind('/') + 1) + target;
}

// 307 and 308 repeat the request with its method and body, so they drop nothing.
bool DropsTheBody(const std::string& method, int status) {
    return method == "POST" && (status == 301 || status == 302 || status == 303);
}

RedirectDecision DecideRedirect(const RequestAddress& from, const std::string& method, const Redirect& redirect,
                                int followedBefore, const RedirectCheck& check) {
    RedirectDecision decision;
    if (followedBefore >= kMaxRedirects) {
        decision.stackError = kErrorRedirectFailed;
        return decision;
    }
    const AddressSplit next = SplitRequestAddress(ResolveLocation(from, redirect.location));
    // Set before any later refusal, so that the caller can name the host. It stays at its default
    // when the limit above refuses.
    decision.target = next.address;
    if (next.error != 0) {
        decision.stackError = next.error;
        return decision;
    }
    if (from.tls && !next.address.tls) {
        decision.stackError = kErrorHttpsToHttpOnRedirect;
        decision.refusal = HttpErrorText(kRedirectFromHttpsToHttp);
        return decision;
    }
    if (DropsTheBody(method, redirect.status)) {
        decision.refusal = HttpErrorText(kRedirectDropsTheBody, {std::to_string(redirect.status)});
        return decision;
    }
    // An empty function means no further rule, and the redirect is followed.
    if (check) decision.refusal = check(next.address.scheme, next.address.host, next.address.port);
    return decision;
}

}  // namespace vask

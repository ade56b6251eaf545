#include "app/server_address.h"

#include <cstddef>

#include "base/ascii.h"
#include "base/user_texts.h"

namespace vask {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Four decimal numbers of 0 to 255 joined by dots, without leading zeros
// (which some systems read as octal).
bool IsIpv4Address(const std::string& text) {
    int parts = 0;
    std::size_t i = 0;
    for (;;) {
        const std::size_t start = i;
        int value = 0;
        while (i < text.size() && IsDigit(text[i]) && i - start < 3) value = value * 10 + (text[i++] - '0');
        const std::size_t length = i - start;
        if (length == 0 || value > 255 || (length > 1 && text[start] == '0')) return false;
        ++parts;
        if (i == text.size()) return parts == 4;
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
}

// Groups of one to four hexadecimal digits joined by ":", with at most one
// "::" standing for the groups left out, and optionally a dotted IPv4 address
// in place of the last two groups. No zone.
bool IsIpv6Address(const std::string& text) {
    int groups = 0;
    bool elided = false;
    std::size_t i = 0;
    if (text.compare(0, 2, "::") == 0) {
        elided = true;
        i = 2;
        if (i == text.size()) return true;
    } else if (!text.empty() && text[0] == ':') {
        return false;
    }
    for (;;) {
        const std::size_t start = i;
        while (i < text.size() && IsHexDigit(text[i])) ++i;
        if (i < text.size() && text[i] == '.') {
            // The dotted IPv4 tail: the rest of the text, in place of two groups.
            if (!IsIpv4Address(text.substr(start))) return false;
            groups += 2;
            break;
        }
        const std::size_t length = i - start;
        if (length == 0 || length > 4) return false;
        ++groups;
        if (i == text.size()) break;
        if (text[i] != ':') return false;
        ++i;
        if (i < text.size() && text[i] == ':') {
            if (elided) return false;
            elided = true;
            ++i;
            if (i == text.size()) break;
        } else if (i == text.size()) {
            return false;
        }
    }
    return elided ? groups <= 7 : groups == 8;
}

bool IsHostName(const std::string& text) {
    if (text.empty() || text.size() > 253) return false;
    bool digitsAndDotsOnly = true;
    std::size_t label = 0;
    for (const char c : text) {
        if (c == '.') {
            if (label == 0) return false;
            label = 0;
            continue;
        }
        if (!IsLetter(c) && !IsDigit(c) && c != '-' && c != '_') return false;
        if (!IsDigit(c)) digitsAndDotsOnly = false;
        if (++label > 63) return false;
    }
    if (label == 0) return false;
    // All digits: what the system would read as an address, so it must be one.
    return !digitsAndDotsOnly || IsIpv4Address(text);
}

}  // namespace

bool IsServerProtocol(const std::string& protocol) {
    return EqualsIgnoringAsciiCase(protocol, "http:") || EqualsIgnoringAsciiCase(protocol, "https:");
}

bool IsPlainHost(const std::string& host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return IsIpv6Address(host.substr(1, host.size() - 2));
    return IsHostName(host);
}

std::string ServerRefusal(const LaunchParams& params) {
    if (!IsServerProtocol(params.protocol))
        return texts::ProtocolRefused(params.protocol);
    if (!IsPlainHost(params.host))
        return texts::HostRefused(params.host);
    return std::string();
}

}  // namespace vask

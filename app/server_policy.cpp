/*
 * Turns the administrator's text into a ServerPolicy and judges links and redirects by it.
 * PolicyFromSource picks the parser by the source's form; a policy file is first reduced to its
 * one value, which then goes through the same list parser as a bare value. What cannot be read or
 * parsed becomes a Broken policy, which CheckPolicy never allows. CheckPolicy alone compares a
 * host with the list, and PolicyRefusal, RefuseLink and RedirectRefusal put its verdict into
 * words.
 */
#include "app/server_policy.h"

#include <cstddef>

#include "app/server_address.h"
#include "base/ascii.h"
#include "base/user_texts.h"

namespace vask {
namespace {

constexpr char kHttpsOnly[] = "https://";

// The host of an entry, and whether it is allowed over https only.
struct Entry {
    std::string host;
    bool httpsOnly = false;
};

Entry EntryOf(const std::string& text) {
    // sizeof counts the terminating NUL, so this is 8. It needs kHttpsOnly to be an array: for a
    // pointer it would give the pointer's size.
    const std::size_t prefix = sizeof kHttpsOnly - 1;
    if (text.size() > prefix && EqualsIgnoringAsciiCase(text.substr(0, prefix), kHttpsOnly))
        return Entry{text.substr(prefix), true};
    return Entry{text, false};
}

// Links carry "https:" while CheckPolicy compares with "https"; with the colon left on, an
// https-only entry would refuse an https link too.
std::string WithoutColon(const std::string& protocol) {
    return !protocol.empty() && protocol.back() == ':' ? protocol.substr(0, protocol.size() - 1) : protocol;
}

// Starts from a fresh policy, so entries parsed before the fault are dropped: one bad entry
// disables the whole list rather than shortening it.
ServerPolicy Broken(const std::string& where, const std::string& problem) {
    ServerPolicy policy;
    policy.state = ServerPolicy::State::Broken;
    policy.where = where;
    policy.problem = problem;
    return policy;
}

}  // namespace

ServerPolicy PolicyFromAllowedServers(const std::string& value, const std::string& where) {
    ServerPolicy policy;
    policy.state = ServerPolicy::State::List;
    policy.where = where;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = value.find(';', start);
        // For the last entry the count stays npos, which takes the rest of the value. "a; b" gives
        // "a", then " b" trimmed to "b".
        const std::string entry = TrimmedAsciiBlanks(value.substr(start, end == std::string::npos ? end : end - start));
        if (!entry.empty()) {
            if (!IsPlainHost(EntryOf(entry).host))
                return Broken(where, texts::PolicyEntryNotAHost(entry));
            policy.hosts.push_back(entry);
        }
        if (end == std::string::npos) break;
        // After a trailing ";" start equals the value's size, which substr accepts: it yields one
        // more empty entry, skipped above.
        start = end + 1;
    }
    if (policy.hosts.empty()) return Broken(where, texts::kPolicyNamesNoServer);
    return policy;
}

ServerPolicy PolicyFromFile(const std::string& text, const std::string& path) {
    std::string value;
    bool found = false;
    std::size_t start = 0;
    // Counts blank and comment lines too, since continue still runs the increment, so the number
    // in a message is the line's place in the file.
    for (int number = 1; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = TrimmedAsciiBlanks(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;

        const std::size_t equals = line.find('=');
        const bool isAllowedServers =
            equals != std::string::npos && EqualsIgnoringAsciiCase(TrimmedAsciiBlanks(line.substr(0, equals)), "AllowedServers");
        if (!isAllowedServers)
            return Broken(path, texts::PolicyLineNotUnderstood(number));
        // A second line breaks the policy even when it repeats the same value; neither line wins.
        if (found) return Broken(path, texts::PolicyLineRepeats(number));
        found = true;
        value = line.substr(equals + 1);
    }
    // Kept apart from an empty value: "AllowedServers=" sets found and is then reported as naming
    // no server, not as a missing line.
    if (!found) return Broken(path, texts::kPolicyHasNoLine);
    return PolicyFromAllowedServers(value, path);
}

namespace {

// Why the policy could not be read, as the administrator's message says it.
std::string UnreadableReason(const PolicySource& source) {
    switch (source.problem) {
        case PolicySource::Problem::SystemError: return source.reason;
        case PolicySource::Problem::NotAFile: return texts::kPolicyNotAFile;
        case PolicySource::Problem::TooLarge: return texts::kPolicyTooLarge;
        case PolicySource::Problem::NotAString: return texts::kPolicyNotAString;
    }
    return source.reason;
}

}  // namespace

ServerPolicy UnreadablePolicy(const std::string& where, const std::string& reason) {
    return Broken(where, texts::PolicyUnreadable(reason));
}

// Only Form::None yields the unrestricted default policy; an unreadable source leaves the switch
// and becomes Broken.
ServerPolicy PolicyFromSource(const PolicySource& source) {
    switch (source.form) {
        case PolicySource::Form::None:
            return ServerPolicy();
        case PolicySource::Form::AllowedServers:
            return PolicyFromAllowedServers(source.text, source.where);
        case PolicySource::Form::File:
            return PolicyFromFile(source.text, source.where);
        case PolicySource::Form::Unreadable:
            break;
    }
    return UnreadablePolicy(source.where, UnreadableReason(source));
}

PolicyVerdict CheckPolicy(const ServerPolicy& policy, const std::string& scheme, const std::string& host) {
    switch (policy.state) {
        case ServerPolicy::State::None:
            return PolicyVerdict::Allowed;
        case ServerPolicy::State::Broken:
            return PolicyVerdict::Broken;
        case ServerPolicy::State::List:
            break;
    }
    PolicyVerdict verdict = PolicyVerdict::NotListed;
    for (const std::string& text : policy.hosts) {
        const Entry entry = EntryOf(text);
        if (!EqualsIgnoringAsciiCase(entry.host, host)) continue;
        if (!entry.httpsOnly || EqualsIgnoringAsciiCase(scheme, "https")) return PolicyVerdict::Allowed;
        verdict = PolicyVerdict::HttpsOnly;
    }
    return verdict;
}

std::string PolicyRefusal(const ServerPolicy& policy, const std::string& protocol, const std::string& host) {
    switch (CheckPolicy(policy, WithoutColon(protocol), host)) {
        case PolicyVerdict::Allowed:
            return std::string();
        case PolicyVerdict::Broken:
            return texts::PolicyCannotBeApplied(policy.where, policy.problem);
        case PolicyVerdict::NotListed:
            return texts::HostNotAllowed(host, policy.where);
        case PolicyVerdict::HttpsOnly:
            return texts::HostHttpsOnly(host, policy.where, protocol);
    }
    return std::string();
}

std::optional<LinkRefusal> RefuseLink(const ServerPolicy& policy, const LaunchParams& params) {
    const std::string& host = params.host;
    if (policy.state == ServerPolicy::State::Broken)
        return LinkRefusal{PolicyRefusal(policy, params.protocol, host), host,
                           "the administrator's server policy (" + policy.where + ") cannot be applied"};
    // This check and the next hold without a policy too, where CheckPolicy allows every host.
    // ServerRefusal tests protocol before host as well, so its message names the same value as the
    // log.
    if (!IsServerProtocol(params.protocol))
        return LinkRefusal{ServerRefusal(params), params.protocol, "the protocol is not http: or https:"};
    if (!IsPlainHost(host))
        return LinkRefusal{ServerRefusal(params), host, "the host is not a plain host name or IP address"};
    switch (CheckPolicy(policy, WithoutColon(params.protocol), host)) {
        case PolicyVerdict::Allowed:
        case PolicyVerdict::Broken:  // refused above
            return std::nullopt;
        case PolicyVerdict::NotListed:
            return LinkRefusal{PolicyRefusal(policy, params.protocol, host), host,
                               "the host is not among the servers the administrator allows (" + policy.where + ")"};
        case PolicyVerdict::HttpsOnly:
            return LinkRefusal{PolicyRefusal(policy, params.protocol, host), host,
                               "the administrator allows this host over https only (" + policy.where + ")"};
    }
    return std::nullopt;
}

std::string RedirectRefusal(const ServerPolicy& policy, const std::string& scheme, const std::string& host,
                            int port) {
    // An address splits an IPv6 host out of its brackets; links and policies
    // write it in them.
    const std::string named = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (!IsPlainHost(named)) return "it is not a plain host name or address";
    switch (CheckPolicy(policy, scheme, named)) {
        case PolicyVerdict::Allowed: {
            const int own = EqualsIgnoringAsciiCase(scheme, "https") ? 443 : 80;
            // Without a list any port passes. With "pacs" listed, https on 443 may be followed,
            // but https on 8443 is refused.
            if (policy.state != ServerPolicy::State::List || port == own) return std::string();
            return "the administrator allows it on port " + std::to_string(own) +
                   " only, and the redirect leads to port " + std::to_string(port) + " (" + policy.where + ")";
        }
        case PolicyVerdict::Broken:
            return "the administrator's server policy (" + policy.where + ") cannot be applied";
        case PolicyVerdict::NotListed:
            return "it is not among the servers the administrator allows (" + policy.where + ")";
        case PolicyVerdict::HttpsOnly:
            return "the administrator allows it over https only (" + policy.where + ")";
    }
    return std::string();
}

}  // namespace vask

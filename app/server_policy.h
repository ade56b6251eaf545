#pragma once
// The administrator's policy of allowed servers: a list of the hosts that
// links may name, each over http and https or over https only. Without a
// policy every plain server may be named. A policy that is there but cannot
// be read or understood allows none, as its administrator meant to restrict.
#include <optional>
#include <string>
#include <vector>

#include "app/launch_link.h"
#include "platform/policy_source.h"

namespace vask {

struct ServerPolicy {
    enum class State {
        None,    // no policy: links are not restricted
        List,    // only the hosts listed
        Broken,  // there but unusable: no link is opened
    };
    State state = State::None;
    // List: the entries as the administrator wrote them, each a plain host
    // (http and https) or "https://" and a plain host (https only).
    std::vector<std::string> hosts;
    std::string where;    // where the policy lives, for messages
    std::string problem;  // Broken: what is wrong with it
};

// The value AllowedServers: entries separated by ";", blanks around them
// ignored, empty entries skipped. A value naming no host, or an entry that is
// neither a plain host nor "https://" (any letter case) and a plain host,
// breaks the policy.
ServerPolicy PolicyFromAllowedServers(const std::string& value, const std::string& where);

// A policy file: lines "AllowedServers=<value>" (exactly one such line),
// comment lines starting with "#", and blank lines; blanks at the start and
// end of lines and around the name are ignored, the name's letter case too.
// Any other line, or no AllowedServers line, breaks the policy.
ServerPolicy PolicyFromFile(const std::string& text, const std::string& path);

// A policy that could not be read.
ServerPolicy UnreadablePolicy(const std::string& where, const std::string& reason);

// The policy that the system's source holds.
ServerPolicy PolicyFromSource(const PolicySource& source);

// What the policy says of a server reached by scheme ("http" or "https", any
// letter case) at host. Hosts compare exactly, ASCII letters in any case.
enum class PolicyVerdict { Allowed, Broken, NotListed, HttpsOnly };
PolicyVerdict CheckPolicy(const ServerPolicy& policy, const std::string& scheme, const std::string& host);

// Why the policy forbids opening a link to protocol ("http:" or "https:")
// and host: the message for the user; empty when it allows it.
std::string PolicyRefusal(const ServerPolicy& policy, const std::string& protocol, const std::string& host);

// Why a link may open nothing: the user's message and, for the system's log,
// the value at fault and why, in English. Checked in this order: a policy
// that cannot be applied, the link's protocol and host, the policy's list.
struct LinkRefusal {
    std::string message;
    std::string value;
    std::string why;
};
std::optional<LinkRefusal> RefuseLink(const ServerPolicy& policy, const LaunchParams& params);

// Why no request may follow a redirect to scheme, host and port: the target
// must be a plain host, and one the policy allows; under a list, on its
// scheme's own port too, as links carry no port and the list names none.
// Empty when it may be followed.
std::string RedirectRefusal(const ServerPolicy& policy, const std::string& scheme, const std::string& host,
                            int port);

}  // namespace vask

#pragma once
// Where the administrator's policy of allowed servers lives on this system,
// read as it stands; the program makes sense of it (app/server_policy).
// Windows: HKEY_LOCAL_MACHINE\SOFTWARE\Policies\vask, REG_SZ AllowedServers;
// Linux: the file /etc/vask/policy.conf. One implementation per OS.
#include <cstddef>
#include <string>

namespace vask {

struct PolicySource {
    enum class Form {
        None,            // nothing there: links are not restricted
        AllowedServers,  // the value AllowedServers itself
        File,            // a policy file's whole content
        Unreadable,      // there, but it could not be read
    };
    // Unreadable: why, as the system found it.
    enum class Problem {
        SystemError,  // the system's own words in `reason`
        NotAFile,     // a folder, a FIFO or a device stands there
        TooLarge,     // more than kLargestPolicy bytes
        NotAString,   // a registry value of another type than REG_SZ
    };
    Form form = Form::None;
    std::string text;    // AllowedServers or File: what was read
    std::string where;   // where the policy lives, for messages
    Problem problem = Problem::SystemError;
    std::string reason;  // Unreadable with SystemError: the system's words
};

// A policy larger than this is no list an administrator wrote: it is not read.
constexpr std::size_t kLargestPolicy = 1u << 20;

// Reads the policy; never throws.
PolicySource ReadPolicySource();

}  // namespace vask

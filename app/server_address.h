#pragma once
// Which servers a link may send recordings to. The link is written by
// whoever wrote the page; it may choose the server, but only a plain http or
// https server: no port, path, query or user name may ride along in the
// protocol or the host.
#include <string>

#include "app/launch_link.h"

namespace vask {

// "http:" or "https:", ASCII letters in any case.
bool IsServerProtocol(const std::string& protocol);

// A host name (labels of ASCII letters, digits, "-" and "_" joined by single
// dots), a dotted IPv4 address, or an IPv6 address in brackets. A name made of
// digits and dots alone must be a dotted IPv4 address.
bool IsPlainHost(const std::string& host);

// Why the link may not be opened, since neither the viewer's address nor the
// upload's may lead anywhere but to a plain server: the message for the user,
// naming the value at fault; empty when protocol and host are plain.
std::string ServerRefusal(const LaunchParams& params);

}  // namespace vask

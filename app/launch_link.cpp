#include "app/launch_link.h"

namespace vask {

std::string TakeArgument1(const std::string&, LeadBytePredicate) { return {}; }

LaunchParams ParseLaunchLink(const std::string&, LeadBytePredicate) { return {}; }

}  // namespace vask

#include "platform/link_scheme.h"

#include <stdexcept>

namespace vask {

void RegisterLinkScheme() { throw std::runtime_error("Failed to set data for ''"); }

}  // namespace vask

#include "platform/text.h"

namespace vask {

std::string NativeToUtf8(const std::string& text) { return text; }

std::string UnicodeToNative(const std::u32string&) { return {}; }

}  // namespace vask

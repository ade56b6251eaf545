// The Windows test programs start no helper programs: the TLS peer is a
// Linux openssl, which a Windows program can't start and stop reliably.
#include "support/child_process.h"

namespace vask::test {

bool CanStartPrograms() { return false; }

int RunProgram(const std::vector<std::string>&) { return -1; }

BackgroundProgram::BackgroundProgram(const std::vector<std::string>&) {}

BackgroundProgram::~BackgroundProgram() {}

}  // namespace vask::test

#include "platform/state_folder_for_tests.h"

#include <mutex>
#include <utility>

namespace vask {
namespace {

// A test's own threads may look while another places it.
std::mutex placing;
std::optional<std::string> placed;

}  // namespace

StateFolderForTests::StateFolderForTests(std::string folder) {
    const std::lock_guard<std::mutex> hold(placing);
    replaced_ = std::exchange(placed, std::move(folder));
}

StateFolderForTests::~StateFolderForTests() {
    const std::lock_guard<std::mutex> hold(placing);
    placed = std::move(replaced_);
}

std::optional<std::string> StateFolderSetByTest() {
    const std::lock_guard<std::mutex> hold(placing);
    return placed;
}

}  // namespace vask

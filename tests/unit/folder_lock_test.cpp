// The upload lock of a dictation folder: one holder at a time, per folder,
// however the folder's path is spelt.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "support/lock_holder.h"
#include "platform/folder_lock.h"
#include "support/scratch_folder.h"

namespace vask::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

TEST(FolderLock, FreeFolderIsTakenAtOnce) {
    const ScratchFolder scratch;
    FolderLock lock(scratch.Path().string());
    const auto start = Clock::now();
    EXPECT_TRUE(lock.TryFor(milliseconds(5000)));
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
    EXPECT_TRUE(lock.TryFor(milliseconds(0)));  // still ours
}

TEST(FolderLock, HeldFolderWaitsOneStepThenIsTakenOnceFree) {
    const ScratchFolder scratch;
    LockHolder other(scratch.Path().string());
    FolderLock lock(scratch.Path().string());

    const auto start = Clock::now();
    EXPECT_FALSE(lock.TryFor(milliseconds(200)));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, milliseconds(190));
    EXPECT_LT(waited, milliseconds(2000));

    other.Release();
    EXPECT_TRUE(lock.TryFor(milliseconds(2000)));
}

// Another holder of one path of the scratch folder ("" the folder itself),
// kept or let go, and a lock of another path tried for a while.
struct HolderCase {
    const char* name;
    const char* held;
    bool holderLetGo;
    const char* locked;
    int tryMs;
    bool taken;
};
void PrintTo(const HolderCase& c, std::ostream* out) { *out << c.name; }

class FolderLockHolder : public ::testing::TestWithParam<HolderCase> {};

// `relative`'s parts, split at '/', each appended to `base` in turn.
fs::path At(const fs::path& base, const std::string& relative) {
    fs::path path = base;
    for (std::size_t start = 0; start < relative.size();) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        path /= relative.substr(start, slash - start);
        start = slash + 1;
    }
    return path;
}

TEST_P(FolderLockHolder, DecidesWhetherTheLockIsTaken) {
    const HolderCase& c = GetParam();
    const ScratchFolder scratch;
    fs::create_directories(scratch.Path() / "Dictation" / "sub");
    fs::create_directory(scratch.Path() / "one");
    fs::create_directory(scratch.Path() / "two");
    LockHolder other(At(scratch.Path(), c.held).string());
    if (c.holderLetGo) other.Release();
    FolderLock lock(At(scratch.Path(), c.locked).string());
    EXPECT_EQ(lock.TryFor(milliseconds(c.tryMs)), c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    FolderLock, FolderLockHolder,
    ::testing::Values(HolderCase{"OtherSpellingOfTheFolderIsTheSameFolder", "Dictation", false, "Dictation/sub/..", 50, false},
                      HolderCase{"OtherFoldersAreFree", "one", false, "two", 0, true},
                      HolderCase{"TakenAgainAfterItsHolderLetGo", "", true, "", 0, true}),
    [](const ::testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vask::test

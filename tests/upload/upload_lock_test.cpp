// The upload lock of a dictation folder: one holder at a time, per folder,
// however the folder's path is spelt.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "lock_holder.h"
#include "platform/upload_lock.h"
#include "scratch_folder.h"

namespace vask::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The second TryFor shows that asking again while holding the lock succeeds, even with no time to
// wait.
TEST(UploadLock, FreeFolderIsTakenAtOnce) {
    const ScratchFolder scratch;
    UploadLock lock(scratch.Path().string());
    const auto start = Clock::now();
    EXPECT_TRUE(lock.TryFor(milliseconds(5000)));
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
    EXPECT_TRUE(lock.TryFor(milliseconds(0)));  // still ours
}

// A failed TryFor leaves the lock object usable: the same one takes the folder after Release. The
// lower bound of 190 ms for a wait of 200 allows for timers that end slightly early.
TEST(UploadLock, HeldFolderWaitsOneStepThenIsTakenOnceFree) {
    const ScratchFolder scratch;
    LockHolder other(scratch.Path().string());
    UploadLock lock(scratch.Path().string());

    const auto start = Clock::now();
    EXPECT_FALSE(lock.TryFor(milliseconds(200)));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, milliseconds(190));
    EXPECT_LT(waited, milliseconds(2000));

    other.Release();
    EXPECT_TRUE(lock.TryFor(milliseconds(2000)));
}

// "Dictation/sub/.." leads back to "Dictation", so a lock keyed on the text of the path would
// wrongly be free here. The folder sub is made because the system may need it to resolve the "..".
TEST(UploadLock, OtherSpellingOfTheFolderIsTheSameFolder) {
    const ScratchFolder scratch;
    fs::create_directory(scratch.Path() / "Dictation");
    fs::create_directory(scratch.Path() / "Dictation" / "sub");
    LockHolder other((scratch.Path() / "Dictation").string());
    UploadLock lock((scratch.Path() / "Dictation" / "sub" / "..").string());
    EXPECT_FALSE(lock.TryFor(milliseconds(50)));
}

// Both folders share a parent, so the lock must not cover more than the folder named.
TEST(UploadLock, OtherFoldersAreFree) {
    const ScratchFolder scratch;
    fs::create_directory(scratch.Path() / "one");
    fs::create_directory(scratch.Path() / "two");
    LockHolder other((scratch.Path() / "one").string());
    UploadLock lock((scratch.Path() / "two").string());
    EXPECT_TRUE(lock.TryFor(milliseconds(0)));
}

// The holder goes at the end of its block. With a wait of 0 the folder must be free already, so
// nothing it leaves behind may count as held.
TEST(UploadLock, TakenAgainAfterItsHolderLetGo) {
    const ScratchFolder scratch;
    { LockHolder first(scratch.Path().string()); }
    UploadLock lock(scratch.Path().string());
    EXPECT_TRUE(lock.TryFor(milliseconds(0)));
}

}  // namespace
}  // namespace vask::testing

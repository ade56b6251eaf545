#pragma once
// A folder held by one process at a time: the dictation folder while its
// batch sends (two processes sending the same recording interleave its
// chunks on the server and both delete it), the account's chunk folder while
// stray chunk files are removed, and each open viewer's entry while its run
// lasts. The hold belongs to the process and dies with it, so a crashed or
// killed vask never blocks the next one. One implementation per OS.
#include <chrono>
#include <memory>
#include <string>

namespace vask {

class FolderLock {
public:
    // Prepares the exclusion of folder, not yet holding it. Throws
    // std::runtime_error with the system's reason when it can't be made.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();  // lets go, if held
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Waits at most step for the folder to be free; true once this process
    // holds it. Throws std::runtime_error when the system fails to tell.
    bool TryFor(std::chrono::milliseconds step);

private:
    struct Exclusion;  // the system's object that excludes the others
    std::string folder_;
    std::unique_ptr<Exclusion> exclusion_;
    bool held_ = false;
};

}  // namespace vask

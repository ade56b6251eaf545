#pragma once
// Only one process at a time sends the recordings of a dictation folder:
// two processes sending the same recording interleave its chunks on the
// server and both delete it. The exclusion belongs to the process and dies
// with it, so a crashed or killed vask never blocks the next one. One
// implementation per OS.
#include <chrono>
#include <memory>
#include <string>

namespace vask {

class UploadLock {
public:
    // Prepares the exclusion of folder, not yet holding it. Throws
    // std::runtime_error with the system's reason when it can't be made.
    explicit UploadLock(const std::string& folder);
    ~UploadLock();  // lets go, if held
    UploadLock(const UploadLock&) = delete;
    UploadLock& operator=(const UploadLock&) = delete;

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

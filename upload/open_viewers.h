#pragma once
// The viewers of this account that are open now, each run's entry in the
// account's folder of records: a folder per run, held locked (FolderLock)
// while its viewer is open, so that an entry whose run died is known as
// such and removed. An entry is made under a name the other runs pass over,
// and takes its own name only once it is locked and written: no run ever
// meets a living run's entry unlocked.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vask {

class FolderLock;

struct OpenViewer {
    std::string userId;
    std::string serverBase;
    std::int64_t started = 0;  // on the scale of RecordingStamp::modified
};

// When this run's own viewer was open: from before it started until after
// it exited, on the scale of RecordingStamp::modified.
struct ViewerWindow {
    std::int64_t opened = 0;
    std::int64_t closed = 0;
};

// This run's entry, from before its viewer starts until the run has noted
// what the viewer made.
class ViewerEntry {
public:
    // Throws std::runtime_error when it can't be made. `beforeLocked` runs
    // once the entry's folder is made, before it is locked (for tests of a
    // run that looks at the open viewers at that moment).
    ViewerEntry(const std::string& userId, const std::string& serverBase,
                const std::function<void()>& beforeLocked = nullptr);
    ~ViewerEntry();  // removes the entry
    ViewerEntry(const ViewerEntry&) = delete;
    ViewerEntry& operator=(const ViewerEntry&) = delete;

    const OpenViewer& Viewer() const { return viewer_; }
    // The time now, on the scale of the recordings' modification times (a
    // file made in the entry for it). Throws std::runtime_error when it
    // can't be made.
    std::int64_t Now() const;
    const std::string& Folder() const { return folder_; }

private:
    void Enter(const std::string& making, const std::string& named, const std::string& userId,
               const std::string& serverBase, const std::function<void()>& beforeLocked);

    std::string folder_;
    std::unique_ptr<FolderLock> lock_;
    OpenViewer viewer_;
};

// The open viewers of the account's other runs (all but the entry in
// `except`, when given). Entries of runs that ended are removed, and so are
// entries that a run that died left half made. Throws
// std::runtime_error when the folder can't be read.
std::vector<OpenViewer> OtherOpenViewers(const std::string& except = "");

}  // namespace vask

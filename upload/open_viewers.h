#pragma once
// The viewers of this account that are open now, each run's entry in the
// account's folder of records: a folder per run, held locked (FolderLock)
// while its viewer is open, so that an entry whose run died is known as
// such and removed.
#include <cstdint>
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

// This run's entry, from before its viewer starts until the run has noted
// what the viewer made.
class ViewerEntry {
public:
    // Throws std::runtime_error when it can't be made.
    ViewerEntry(const std::string& userId, const std::string& serverBase);
    ~ViewerEntry();  // removes the entry
    ViewerEntry(const ViewerEntry&) = delete;
    ViewerEntry& operator=(const ViewerEntry&) = delete;

    const OpenViewer& Viewer() const { return viewer_; }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    std::unique_ptr<FolderLock> lock_;
    OpenViewer viewer_;
};

// The open viewers of the account's other runs (all but the entry in
// `except`, when given). Entries of runs that ended are removed. Throws
// std::runtime_error when the folder can't be read.
std::vector<OpenViewer> OtherOpenViewers(const std::string& except = "");

}  // namespace vask

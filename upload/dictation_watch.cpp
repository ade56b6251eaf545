/*
 * Compares the folder's recordings with a remembered snapshot, seen_, and notes an owner for those
 * that are new or changed. The constructor fills the snapshot without noting anything, so what was
 * there before the viewer is not taken for its work; each Step then looks again. An exception ends
 * up in error_, and from then on Step does nothing.
 */
#include "upload/dictation_watch.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

#include "platform/recording_file.h"
#include "platform/system.h"
#include "upload/recording_pattern.h"
#include "upload/recording_fate.h"

namespace vask {

DictationWatch::DictationWatch(std::string folder, std::string userId, std::string serverBase)
    : folder_(std::move(folder)), owner_{"", std::move(userId), std::move(serverBase)} {
    try {
        owners_ = std::make_unique<RecordingOwners>(folder_);
        entry_ = std::make_unique<ViewerEntry>(owner_.userId, owner_.serverBase);
    } catch (const std::exception& e) {
        error_ = e.what();
        return;
    }
    Look(false);
}

DictationWatch::~DictationWatch() = default;

void DictationWatch::Step() {
    // When making the entry threw, owners_ is set but entry_ is null; the test of error_ keeps
    // Look from using it.
    if (owners_ && error_.empty()) Look(true);
}

std::optional<ViewerWindow> DictationWatch::Window() const {
    // Depends on entry_ alone, so a look that failed still leaves a window to report.
    if (!entry_) return std::nullopt;
    try {
        return ViewerWindow{entry_->Viewer().started, entry_->Now()};
    } catch (const std::exception&) {
        // Without the time of its end, the window stays open: a change of
        // another account's file after the viewer exited is taken for one
        // made while it was open, never the other way round.
        return ViewerWindow{entry_->Viewer().started, std::numeric_limits<std::int64_t>::max()};
    }
}

void DictationWatch::Look(bool note) {
    try {
        // Looked up once a look, and only when something is to be noted.
        std::vector<OpenViewer> others;
        bool othersKnown = false;
        for (const std::string& name : FindFiles(folder_, kRecordingPattern)) {
            const auto stamp =
                OwnRecordingStamp(RecordingFile(folder_ + PathSeparator() + name, WritersCheck::Skip).Facts());
            if (!stamp) continue;
            const auto known = seen_.find(name);
            if (known != seen_.end() && known->second.key == stamp->key && known->second.size == stamp->size &&
                known->second.modified == stamp->modified)
                continue;
            if (note) {
                if (!othersKnown) {
                    others = OtherOpenViewers(entry_->Folder());
                    othersKnown = true;
                }
                OwnerRecord owner = owner_;
                owner.name = name;
                // A viewer started after the recording's last change cannot have made it: with
                // modified at 500, another user's viewer started at 400 makes it ambiguous, one
                // started at 600 does not. The same user on the same server never does.
                for (const OpenViewer& other : others)
                    if ((other.userId != owner_.userId || !SameServer(other.serverBase, owner_.serverBase)) &&
                        other.started <= stamp->modified)
                        owner.ambiguous = true;
                owners_->Note(*stamp, owner);
            }
            seen_[name] = *stamp;
        }
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

}  // namespace vask

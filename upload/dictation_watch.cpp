#include "upload/dictation_watch.h"

#include <exception>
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
    if (owners_ && error_.empty()) Look(true);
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

#include "upload/batch_outcome.h"

namespace vask {
namespace {

// What keeps a recording for a reason of its own ends by itself: another
// program that still writes it, another run's viewer still open.
bool WaitingCuresStay(StayReason reason) {
    switch (reason) {
        case StayReason::BeingWritten:
        case StayReason::WriterArrived:
        case StayReason::LeftForItsViewer:
            return true;
        case StayReason::TooLarge:
        case StayReason::Unreadable:
        case StayReason::NameCannotTravel:
        case StayReason::OtherAccount:
        case StayReason::OwnerUnknown:
        case StayReason::MoreThanOneLink:
        case StayReason::Link:
        case StayReason::WaitsForItsServer:
        case StayReason::Ambiguous:
        case StayReason::IdentityUnknown:
        case StayReason::SentButKept:
        case StayReason::SentNotDeleted:
        case StayReason::StaysHidden:
        case StayReason::Fifo:
        case StayReason::OtherAccountChangedIt:
            return false;
    }
    return false;
}

bool FailureCurable(RecordingEnd end) { return end == RecordingEnd::RequestFailed || end == RecordingEnd::Refused; }

}  // namespace

bool WaitingCanCure(const RecordingOutcome& recording) {
    switch (recording.end) {
        case RecordingEnd::Sent:
        case RecordingEnd::SentButKept:
        case RecordingEnd::RedirectRefused:
            return false;
        case RecordingEnd::Stays:
            return WaitingCuresStay(recording.reason);
        case RecordingEnd::RequestFailed:
        case RecordingEnd::Refused:
            return true;
        // Those it did not come to go later only when a request can carry their names.
        case RecordingEnd::NotTried:
            return FailureCurable(recording.behind) && NameCanTravel(recording.name);
        case RecordingEnd::FolderBusy:
            return NameCanTravel(recording.name);
    }
    return false;
}

const RecordingOutcome* BatchOutcome::Failed() const {
    for (const RecordingOutcome& recording : recordings)
        if (recording.end == RecordingEnd::RequestFailed || recording.end == RecordingEnd::Refused ||
            recording.end == RecordingEnd::RedirectRefused)
            return &recording;
    return nullptr;
}

}  // namespace vask

#pragma once
// What the batch looks for in the folder where the viewer leaves dictations.

namespace vask {

// The viewer's recordings in that folder, by name without regard to case.
constexpr const char* kRecordingPattern = "*.mp3";

}  // namespace vask

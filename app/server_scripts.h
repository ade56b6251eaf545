#pragma once
// The server's scripts, below the base that the link gives (protocol + "//" + host).

namespace vask {

// The list of a study's files, which the viewer opens.
constexpr const char* kFileListScript = "/vask/filelistprovider.php";
// Where the recordings go, chunk by chunk.
constexpr const char* kUploadScript = "/vask/upload.php";

}  // namespace vask

#include "upload/upload_big_file.h"

namespace vask {

bool UploadBigFile(Application&, const std::string&, const std::string&, const std::string&) { return false; }

}  // namespace vask

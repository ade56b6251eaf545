#include "app/form1.h"

namespace vask {

void TForm1::UploadDictations(const std::string&, const std::string&) { host_.Close(); }

}  // namespace vask

#include "upload/make_temp_file_name.h"

namespace vask {

std::string MakeTempFileName() { return {}; }

}  // namespace vask

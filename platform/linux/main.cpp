#include <string>

namespace vask {
void SetCommandLineArgument1(const std::string& argument);
}

int main(int argc, char** argv) {
    vask::SetCommandLineArgument1(argc > 1 ? argv[1] : "");
    return 0;
}

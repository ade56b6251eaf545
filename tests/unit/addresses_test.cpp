#include <gtest/gtest.h>

#include "app/addresses.h"

namespace vask {
namespace {

TEST(Addresses, EmptyValuesLeaveTheirPlacesEmpty) {
    LaunchParams params;
    params.host = "imgserver";
    EXPECT_EQ(FileListAddress(params), "//imgserver/vask/filelistprovider.php?rec=&uid=");
    EXPECT_EQ(ServerBase(params), "//imgserver");
}

TEST(Addresses, WorkedExample) {
    LaunchParams params;
    params.host = "imgserver";
    params.protocol = "https:";
    params.rec = "778";
    params.uid = "4.7.19";
    EXPECT_EQ(FileListAddress(params), "https://imgserver/vask/filelistprovider.php?rec=778&uid=4.7.19");
    EXPECT_EQ(ViewerParameters(FileListAddress(params)),
              "\"https://imgserver/vask/filelistprovider.php?rec=778&uid=4.7.19\"");
    EXPECT_EQ(ServerBase(params), "https://imgserver");
}

TEST(Addresses, EmptyHostGivesThreeSlashes) {
    LaunchParams params;
    params.protocol = "http:";
    EXPECT_EQ(FileListAddress(params).rfind("http:///vask/", 0), 0u);
}

TEST(Addresses, ViewerPathKeepsTheDoubledSeparator) {
    const std::string sep(1, PathSeparator());
    const std::string dir = "prog" + sep;
    EXPECT_EQ(ViewerPath(dir), "prog" + sep + sep + "bin" + sep + "vaskviewer" + ExecutableSuffix());
}

}  // namespace
}  // namespace vask

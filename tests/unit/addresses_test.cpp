#include <gtest/gtest.h>

#include "app/addresses.h"

namespace vask {
namespace {

bool NoLeadBytes(unsigned char) { return false; }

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

TEST(Addresses, AllValuesEmpty) {
    const LaunchParams params;
    EXPECT_EQ(FileListAddress(params), "///vask/filelistprovider.php?rec=&uid=");
    EXPECT_EQ(ViewerParameters(FileListAddress(params)), "\"///vask/filelistprovider.php?rec=&uid=\"");
    EXPECT_EQ(ServerBase(params), "//");
}

TEST(Addresses, ValuesReachTheAddressUnchanged) {
    const LaunchParams params = ParseLaunchLink("vask://my host:81/o?protocol=x:&rec=1%202+3&uid=a=b", NoLeadBytes);
    EXPECT_EQ(FileListAddress(params), "x://my host/vask/filelistprovider.php?rec=1%202+3&uid=a=b");
    EXPECT_EQ(ServerBase(params), "x://my host");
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

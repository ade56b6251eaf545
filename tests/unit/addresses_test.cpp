/*
 * Checks the strings built from a launch link's values: the file list address, the viewer's
 * parameters, the server base and the viewer's path. One parameterized test runs over a table of
 * cases, and two plain tests cover an empty host and the path's separators.
 */
#include <gtest/gtest.h>

#include "app/addresses.h"
#include "support/lead_bytes.h"

namespace vask {
namespace {

using test::NoLeadBytes;

LaunchParams Params(const char* protocol, const char* host, const char* rec, const char* uid) {
    LaunchParams params;
    params.protocol = protocol;
    params.host = host;
    params.rec = rec;
    params.uid = uid;
    return params;
}

// The addresses made of one link's values.
struct AddressCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters and
    // digits.
    const char* name;
    LaunchParams params;
    const char* fileList;
    const char* viewerParameters;  // nullptr: not checked
    const char* serverBase;
};
// GoogleTest finds this by argument lookup and prints the name instead of the struct's bytes.
void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, AreMadeOfTheLinksValues) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(FileListAddress(c.params), c.fileList);
    if (c.viewerParameters) {
        EXPECT_EQ(ViewerParameters(FileListAddress(c.params)), c.viewerParameters);
    }
    EXPECT_EQ(ServerBase(c.params), c.serverBase);
}

// The last case goes through ParseLaunchLink: host "my host:81" loses its port but keeps the
// space, "%20" and "+" stay undecoded, and uid keeps everything after its first "=", giving "a=b".
// An empty protocol leaves an address that starts with "//".
INSTANTIATE_TEST_SUITE_P(
    Links, Addresses,
    ::testing::Values(
        AddressCase{"EmptyValuesLeaveTheirPlacesEmpty", Params("", "imgserver", "", ""),
                    "//imgserver/vask/filelistprovider.php?rec=&uid=", nullptr, "//imgserver"},
        AddressCase{"WorkedExample", Params("https:", "imgserver", "778", "4.7.19"),
                    "https://imgserver/vask/filelistprovider.php?rec=778&uid=4.7.19",
                    "\"https://imgserver/vask/filelistprovider.php?rec=778&uid=4.7.19\"", "https://imgserver"},
        AddressCase{"AllValuesEmpty", LaunchParams(), "///vask/filelistprovider.php?rec=&uid=",
                    "\"///vask/filelistprovider.php?rec=&uid=\"", "//"},
        AddressCase{"ValuesReachTheAddressUnchanged",
                    ParseLaunchLink("vask://my host:81/o?protocol=x:&rec=1%202+3&uid=a=b", NoLeadBytes),
                    "x://my host/vask/filelistprovider.php?rec=1%202+3&uid=a=b", nullptr, "x://my host"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST(AddressesOf, EmptyHostGivesThreeSlashes) {
    LaunchParams params;
    params.protocol = "http:";
    // rfind from position 0 can match only at the start, so this is a prefix check. "http:", "//",
    // the empty host and "/vask/" make the three slashes.
    EXPECT_EQ(FileListAddress(params).rfind("http:///vask/", 0), 0u);
}

TEST(AddressesOf, ViewerPathKeepsTheDoubledSeparator) {
    const std::string sep(1, PathSeparator());
    const std::string dir = "prog" + sep;
    // The folder already ends in a separator and ViewerPath adds its own: with "/" this is
    // "prog//bin/vaskviewer" plus the suffix.
    EXPECT_EQ(ViewerPath(dir), "prog" + sep + sep + "bin" + sep + "vaskviewer" + ExecutableSuffix());
}

}  // namespace
}  // namespace vask

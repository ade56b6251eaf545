#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launch_link.h"
#include "support/lead_bytes.h"

namespace vask {
namespace {

using test::NoLeadBytes;
// Like a double-byte code page: 0x81-0x9F lead, any byte may follow.
bool LeadBytes81To9F(unsigned char byte) { return byte >= 0x81 && byte <= 0x9F; }

struct Expected {
    bool hasPath;
    std::string host, userid, protocol, rec, uid;
};

std::string Show(bool hasPath, const std::string& host, const std::string& userid, const std::string& protocol,
                 const std::string& rec, const std::string& uid) {
    return std::string("hasPath=") + (hasPath ? "true" : "false") + " host=[" + host + "] userid=[" + userid +
           "] protocol=[" + protocol + "] rec=[" + rec + "] uid=[" + uid + "]";
}
std::string Show(const LaunchParams& p) { return Show(p.hasPath, p.host, p.userid, p.protocol, p.rec, p.uid); }
std::string Show(const Expected& e) { return Show(e.hasPath, e.host, e.userid, e.protocol, e.rec, e.uid); }

struct LinkCase {
    std::string link;
    Expected expected;
};

void ExpectParses(const std::vector<LinkCase>& cases, LeadBytePredicate isLeadByte) {
    for (const LinkCase& c : cases) {
        SCOPED_TRACE("link: " + c.link);
        EXPECT_EQ(Show(ParseLaunchLink(c.link, isLeadByte)), Show(c.expected));
    }
}

const std::string k248(248, 'a');
const std::string k300(300, 'b');

TEST(ParseLaunchLink, Links) {
    ExpectParses(
        {
            {"vask://imgserver/open?userid=reader7&protocol=https:&rec=778&uid=4.7.19",
             {true, "imgserver", "reader7", "https:", "778", "4.7.19"}},
            {"", {false, "", "", "", "", ""}},
            // No "://": a path only where a "/" stands before the query mark.
            {"vask:open", {false, "", "", "", "", ""}},
            {"abc?x=1/2", {false, "", "", "", "", ""}},
            {"vask:/open?userid=7#top", {true, "", "7", "", "", ""}},
            {"vask:\\open?userid=7", {true, "", "7", "", "", ""}},
            {"D:\\cases\\x.txt", {true, "", "", "", "", ""}},
            {"vask:open=1&userid=7", {false, "", "7", "", "", ""}},
            // Every link with "://" has a path; the scheme is not examined.
            {"vask://", {true, "", "", "", "", ""}},
            {"VASK://imgserver/open?rec=1", {true, "imgserver", "", "", "1", ""}},
            {"http://imgserver/open?rec=1", {true, "imgserver", "", "", "1", ""}},
            {"vask://imgserver/open", {true, "imgserver", "", "", "", ""}},
            {"vask://imgserver/a/b/open?rec=1", {true, "imgserver", "", "", "1", ""}},
            // Port and user name dropped; the first "@" counts.
            {"vask://imgserver:81/open?rec=1", {true, "imgserver", "", "", "1", ""}},
            {"vask://user:pw@imgserver:81/open?rec=1", {true, "imgserver", "", "", "1", ""}},
            {"vask://a@b@imgserver/open", {true, "b@imgserver", "", "", "", ""}},
            // No "/" after the host: the rest, and so the query, is empty.
            {"vask://imgserver?userid=7&rec=1", {true, "imgserver?userid=7&rec=1", "", "", "", ""}},
            {"vask://imgserver:81?userid=7", {true, "imgserver", "", "", "", ""}},
            // No "?" but an "=": the query starts at the first "=".
            {"vask://imgserver/open/userid=7&rec=1", {true, "imgserver", "", "", "1", ""}},
            // "#": cut, unless it stands in the last path segment other than
            // as the byte before the query mark.
            {"vask://imgserver/open?userid=7#top", {true, "imgserver", "7", "", "", ""}},
            {"vask://imgserver/a#b?userid=7#top", {true, "imgserver", "7#top", "", "", ""}},
            {"vask://imgserver/x/a#b?userid=7#top", {true, "imgserver", "7#top", "", "", ""}},
            {"vask://imgserver/a#?userid=7#top", {true, "imgserver", "7", "", "", ""}},
            {"vask://imgserver/a#b/open?userid=7#top", {true, "imgserver", "7", "", "", ""}},
            {"vask://imgserver/open?rec=1#&userid=7", {true, "imgserver", "", "", "1", ""}},
            {"vask:a#b?userid=7#top", {false, "", "7", "", "", ""}},
            // "|" separates as "&" does; empty items vanish.
            {"vask://h/o?userid=a|b&rec=1", {true, "h", "a", "", "1", ""}},
            {"vask://h/o?userid=7&&|rec=1&", {true, "h", "7", "", "1", ""}},
            {"vask://h/o?&userid=7", {true, "h", "7", "", "", ""}},
            // Names: any case, first wins, value after the first "=".
            {"vask://h/o?USERID=x&UserId=y", {true, "h", "x", "", "", ""}},
            {"vask://h/o?rec=1&rec=2&Rec=3", {true, "h", "", "", "1", ""}},
            {"vask://h/o?rec=&uid&rec=5", {true, "h", "", "", "", ""}},
            {"vask://h/o?uid=a=b&=c", {true, "h", "", "", "", "a=b"}},
            {"vask://h/o?uid=4&rec=3&protocol=http:&userid=u", {true, "h", "u", "http:", "3", "4"}},
            // Nothing decoded; backslashes become "/" everywhere.
            {"vask://h/o?uid=1%2E2+3", {true, "h", "", "", "", "1%2E2+3"}},
            {"vask:\\\\imgserver\\open?uid=a\\b", {true, "imgserver", "", "", "", "a/b"}},
            // Blanks (a quoted link) end items; blanks beside a "|" belong to it.
            {"vask://h/o?userid=a b&rec=1", {true, "h", "a", "", "1", ""}},
            {"vask://h/o?userid=a\tb=2 &  rec=1", {true, "h", "a", "", "1", ""}},
            {"vask://h/o? userid=7", {true, "h", "7", "", "", ""}},
            {"vask://my host/o?rec=1", {true, "my host", "", "", "1", ""}},
            // The first item keeps 255 bytes after the query mark; others all.
            {"vask://h/o?userid=" + k300, {true, "h", k300.substr(0, 248), "", "", ""}},
            {"vask://h/o?userid=" + k248 + "&rec=1", {true, "h", k248, "", "1", ""}},
            {"vask://h/o?userid=" + k248 + "c", {true, "h", k248, "", "", ""}},
            {"vask://h/o?rec=1&userid=" + k300, {true, "h", k300, "", "1", ""}},
            {"vask://h/o?&userid=" + k300, {true, "h", k300, "", "", ""}},
            {"vask://h/o? userid=" + k300, {true, "h", k300, "", "", ""}},
            // Bytes from 128 up are ordinary characters.
            {"vask://h/o?userid=\xE9\xFC", {true, "h", "\xE9\xFC", "", "", ""}},
        },
        NoLeadBytes);
}

// A separator byte that is the second byte of a double-byte character is part
// of that character.
TEST(ParseLaunchLink, SecondBytesOfDoubleByteCharactersAreNoSeparators) {
    ExpectParses(
        {
            {"vask://h/o?uid=\x81\\x\\y", {true, "h", "", "", "", "\x81\\x/y"}},
            {"vask://h\x81/x/o?rec=1", {true, "h\x81/x", "", "", "1", ""}},
            {"vask://u\x81@h/o", {true, "u\x81@h", "", "", "", ""}},
            {"vask://h\x81:x:81/o", {true, "h\x81:x", "", "", "", ""}},
            {"vask\x81://h/o?rec=1", {true, "", "", "", "1", ""}},
            {"vask:x\x81/?rec=1", {false, "", "", "", "1", ""}},
            {"vask://h/o?userid=a\x81&rec=1", {true, "h", "a\x81&rec=1", "", "", ""}},
            {"vask://h/o?userid=a\x81|&rec=1", {true, "h", "a\x81|", "", "1", ""}},
            {"vask://h/o?rec\x81=1&uid=\x81=2", {true, "h", "", "", "", "\x81=2"}},
            {"vask://h/a\x81?b?userid=7", {true, "h", "7", "", "", ""}},
            {"vask://h/a#b\x81/?userid=7#top", {true, "h", "7#top", "", "", ""}},
            {"vask://h/o?userid=7\x81#x", {true, "h", "7\x81#x", "", "", ""}},
            {"vask://h/o?userid=7\x81 x", {true, "h", "7\x81 x", "", "", ""}},
            // A lone lead byte at the end cannot swallow the closing separator.
            {"vask://h/o?rec=1&userid=7\x81", {true, "h", "7\x81", "", "1", ""}},
            // The 255-byte cut never keeps half of a character.
            {"vask://h/o?userid=" + std::string(247, 'a') + "\x81\x40z",
             {true, "h", std::string(247, 'a'), "", "", ""}},
            {"vask://h/o?userid=" + std::string(246, 'a') + "\x81\x40z",
             {true, "h", std::string(246, 'a') + "\x81\x40", "", "", ""}},
        },
        LeadBytes81To9F);
}

TEST(ParseLaunchLink, SameLinksWithoutLeadBytes) {
    ExpectParses(
        {
            {"vask://h/o?uid=\x81\\x\\y", {true, "h", "", "", "", "\x81/x/y"}},
            {"vask://h/o?userid=a\x81&rec=1", {true, "h", "a\x81", "", "1", ""}},
            {"vask://h/a\x81?b?userid=7", {true, "h", "", "", "", ""}},
            {"vask\x81://h/o?rec=1", {true, "h", "", "", "1", ""}},
            {"vask://h/a#b\x81/?userid=7#top", {true, "h", "7", "", "", ""}},
            {"vask://h/o?userid=" + std::string(247, 'a') + "\x81\x40z",
             {true, "h", std::string(247, 'a') + "\x81", "", "", ""}},
        },
        NoLeadBytes);
}

}  // namespace
}  // namespace vask

/*
 * Pins down the text of event lines: how field values are escaped and shortened, what each
 * catalogue entry must hold, and how number, text and fields are joined.
 */
#include "platform/events.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vask {
namespace {

// Control bytes, 0x7F included, become \x and two uppercase hex digits, while bytes from 0x80 up
// pass unchanged. The value with a zero byte needs its length given, or the string would end at
// "a".
TEST(EscapedFieldValue, EscapesBackslashQuoteAndControlBytesOnly) {
    const struct {
        std::string value;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {"plain text: 1/2 %1", "plain text: 1/2 %1"},
        {"C:\\vask\\", "C:\\\\vask\\\\"},
        {"say \"END\"", "say \\\"END\\\""},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\r\n\t\x1f\x7f", "\\x0D\\x0A\\x09\\x1F\\x7F"},
        {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapedFieldValue(c.value), c.escaped) << c.value;
}

TEST(EscapedExcerpt, CutsTheEscapedValueWithinItsBytes) {
    EXPECT_EQ(EscapedExcerpt(std::string(200, 'x'), 200), std::string(200, 'x'));
    // The marker takes 5 of the 200 bytes, which leaves 195 for the value. Below, "\r" would need
    // 4 bytes after 193, so the cut falls before it.
    EXPECT_EQ(EscapedExcerpt(std::string(201, 'x'), 200), std::string(195, 'x') + "[...]");
    // An escape is never cut in two.
    EXPECT_EQ(EscapedExcerpt(std::string(193, 'x') + "\r\n" + std::string(100, 'y'), 200),
              std::string(193, 'x') + "[...]");
    std::string quotes;
    // Each escaped quote takes 2 bytes: 97 of them make 194, and one more would pass 195.
    for (int i = 0; i < 97; ++i) quotes += "\\\"";
    EXPECT_EQ(EscapedExcerpt(std::string(300, '"'), 200), quotes + "[...]");
    for (std::size_t size = 0; size < 600; size += 7)
        EXPECT_LE(EscapedExcerpt(std::string(size, '\n') + std::string(size, '\\'), 200).size(), 200u);
}

TEST(EventCatalogue, NumbersAreUniqueAndEveryEntryHasTextAndFields) {
    std::set<int> ids;
    for (const EventEntry& entry : EventCatalogue()) {
        // insert gives false in second when the number is already in the set.
        EXPECT_TRUE(ids.insert(static_cast<int>(entry.id)).second) << static_cast<int>(entry.id);
        EXPECT_NE(std::string(entry.text), "");
        EXPECT_NE(std::string(entry.fieldNames), "");
        EXPECT_EQ(std::string(entry.text).find(';'), std::string::npos) << entry.text;
    }
}

TEST(EventLine, TextNumberAndFieldsInTheCatalogueOrder) {
    // Takes values that are already escaped and only wraps them in quotes, so the backslashes are
    // not doubled.
    const std::string fields = EventFields(EventId::RecordingLeft, {"a \\\"b\\\".mp3", "why"});
    EXPECT_EQ(fields, "file=\"a \\\"b\\\".mp3\" why=\"why\"");
    EXPECT_EQ(EventLine(EventId::RecordingLeft, fields),
              "A recording was left in the dictation folder (event 202): " + fields);
}

}  // namespace
}  // namespace vask

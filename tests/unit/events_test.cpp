/*
 * Pins how untrusted values become one event line for the log. A value is escaped first, under
 * rules that depend on which log reader will show it, and an excerpt is cut only from the escaped
 * form, so the size limit counts escaped bytes. Fields are then quoted and named from the
 * catalogue, and the line puts the event's text and number before them. The catalogue itself is
 * checked for unique numbers and filled entries.
 */
#include "platform/events.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vask {
namespace {

TEST(EscapedFieldValue, EscapesBackslashQuoteAndControlBytesOnly) {
    const struct {
        // A std::string, not a char pointer, because one case holds a NUL byte and needs its
        // explicit length of 3.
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
    // Default rules switch both reader checks off, so a lone 0xFF and "%1" pass unchanged here.
    for (const auto& c : cases) EXPECT_EQ(EscapedFieldValue(c.value, LogReaderRules{}), c.escaped) << c.value;
}

// What the log's reader would misread: for the journal, bytes that are no
// UTF-8, C1 controls and bidirectional controls (a user name that shows
// reversed); for Event Viewer, the '%' of an insertion it would expand.
TEST(EscapedFieldValue, WhatItsReaderWouldMisreadIsEscaped) {
    // The first flag covers the bytes the journal misreads, the second the percent sign. With the
    // second, "%1" becomes "\x25" followed by the untouched "1".
    const LogReaderRules journal{true, false};
    const LogReaderRules eventViewer{false, true};
    const struct {
        const char* name;
        LogReaderRules rules;
        std::string value;
        std::string escaped;
    } cases[] = {
        {"override", journal, "dr\xe2\x80\xaegnp.exe", "dr\\xE2\\x80\\xAEgnp.exe"},
        {"isolates", journal, "\xe2\x81\xa6x\xe2\x81\xa9", "\\xE2\\x81\\xA6x\\xE2\\x81\\xA9"},
        {"embedding", journal, "\xe2\x80\xaa", "\\xE2\\x80\\xAA"},
        {"C1 control", journal, "a\xc2\x85" "b", "a\\xC2\\x85b"},
        {"not UTF-8", journal, "\xff\xc3 \xe2\x80", "\\xFF\\xC3 \\xE2\\x80"},
        {"overlong", journal, "\xc0\xaf", "\\xC0\\xAF"},
        {"letters kept", journal, "caf\xc3\xa9 \xe2\x80\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x80\xa9 \xf0\x9f\x98\x80"},
        {"percent kept", journal, "%1 %%1", "%1 %%1"},
        {"insertion", eventViewer, "%1", "\\x251"},
        {"parameter", eventViewer, "%%1", "\\x25\\x251"},
        {"ANSI letters kept", eventViewer, "caf\xe9 \x85", "caf\xe9 \x85"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapedFieldValue(c.value, c.rules), c.escaped) << c.name;
    // An escape of several bytes is never cut in two.
    EXPECT_EQ(EscapedExcerpt(std::string(190, 'x') + "\xe2\x80\xae", 200, journal), std::string(190, 'x') + "[...]");
}

TEST(EscapedExcerpt, CutsTheEscapedValueWithinItsBytes) {
    EXPECT_EQ(EscapedExcerpt(std::string(200, 'x'), 200, LogReaderRules{}), std::string(200, 'x'));
    // The marker counts towards the limit: 195 bytes and the 5 of "[...]" make 200.
    EXPECT_EQ(EscapedExcerpt(std::string(201, 'x'), 200, LogReaderRules{}), std::string(195, 'x') + "[...]");
    // An escape is never cut in two.
    EXPECT_EQ(EscapedExcerpt(std::string(193, 'x') + "\r\n" + std::string(100, 'y'), 200, LogReaderRules{}),
              std::string(193, 'x') + "[...]");
    // Each quote escapes to 2 bytes. 97 of them take 194 of the 195 bytes left beside the marker;
    // a 98th would need 196, so the result is 199 bytes long.
    std::string quotes;
    for (int i = 0; i < 97; ++i) quotes += "\\\"";
    EXPECT_EQ(EscapedExcerpt(std::string(300, '"'), 200, LogReaderRules{}), quotes + "[...]");
    // Newlines escape to 4 bytes and backslashes to 2, so the cut starts at size 35 (210 bytes),
    // among the backslashes, and from size 49 falls among the newlines.
    for (std::size_t size = 0; size < 600; size += 7)
        EXPECT_LE(EscapedExcerpt(std::string(size, '\n') + std::string(size, '\\'), 200, LogReaderRules{}).size(), 200u);
}

TEST(EventCatalogue, NumbersAreUniqueAndEveryEntryHasTextAndFields) {
    std::set<int> ids;
    for (const EventEntry& entry : EventCatalogue()) {
        // insert reports false for a number already in the set, which exposes a duplicate.
        EXPECT_TRUE(ids.insert(static_cast<int>(entry.id)).second) << static_cast<int>(entry.id);
        EXPECT_NE(std::string(entry.text), "");
        EXPECT_NE(std::string(entry.fieldNames), "");
        EXPECT_EQ(std::string(entry.text).find(';'), std::string::npos) << entry.text;
    }
}

TEST(EventLine, TextNumberAndFieldsInTheCatalogueOrder) {
    // Values are matched to field names by position and must arrive escaped: the quotes around b
    // come out with the same single backslash.
    const std::string fields = EventFields(EventId::RecordingLeft, {"a \\\"b\\\".mp3", "why"});
    EXPECT_EQ(fields, "file=\"a \\\"b\\\".mp3\" why=\"why\"");
    EXPECT_EQ(EventLine(EventId::RecordingLeft, fields),
              "A recording was left in the dictation folder (event 202): " + fields);
}

}  // namespace
}  // namespace vask

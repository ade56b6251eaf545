#include "app/launch_link.h"

#include "base/ascii.h"
#include "platform/command_line.h"

#include <algorithm>
#include <vector>

namespace vask {
namespace {

constexpr size_t npos = std::string::npos;

// The query split keeps at most this many bytes of its first item.
constexpr size_t kFirstItemLimit = 255;

// A byte text that knows which bytes are the second byte of a double-byte
// character: no separator or blank is ever matched on one of those.
struct Chars {
    std::string bytes;
    std::vector<bool> trail;

    static Chars Of(const std::string& text, LeadBytePredicate isLeadByte) {
        Chars chars{text, std::vector<bool>(text.size(), false)};
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if (isLeadByte(static_cast<unsigned char>(text[i]))) chars.trail[++i] = true;
        return chars;
    }

    size_t size() const { return bytes.size(); }
    bool Is(size_t i, char c) const { return bytes[i] == c && !trail[i]; }
    bool IsBlankAt(size_t i) const { return IsCommandLineBlank(static_cast<unsigned char>(bytes[i])) && !trail[i]; }

    // First c in [from, to), or npos.
    size_t Find(char c, size_t from = 0, size_t to = npos) const {
        for (size_t i = from; i < std::min(to, size()); ++i)
            if (Is(i, c)) return i;
        return npos;
    }

    // Last c in [from, to), or npos.
    size_t FindLast(char c, size_t from, size_t to) const {
        for (size_t i = std::min(to, size()); i > from; --i)
            if (Is(i - 1, c)) return i - 1;
        return npos;
    }

    size_t FindSchemeEnd() const {
        for (size_t i = 0; i + 2 < size(); ++i)
            if (Is(i, ':') && Is(i + 1, '/') && Is(i + 2, '/')) return i;
        return npos;
    }

    void Replace(char from, char to) {
        for (size_t i = 0; i < size(); ++i)
            if (Is(i, from)) bytes[i] = to;
    }

    // [from, to); from must be where a character starts.
    Chars Slice(size_t from, size_t to) const {
        to = std::min(to, size());
        return Chars{bytes.substr(from, to - from),
                     std::vector<bool>(trail.begin() + static_cast<std::ptrdiff_t>(from),
                                       trail.begin() + static_cast<std::ptrdiff_t>(to))};
    }
};

struct LinkSplit {
    bool hasPath = false;
    std::string host;
    Chars query;
};

// The first "?" in [from, to); without one, the first "=".
size_t FindQueryMark(const Chars& link, size_t from, size_t to) {
    const size_t mark = link.Find('?', from, to);
    return mark != npos ? mark : link.Find('=', from, to);
}

LinkSplit SplitLink(Chars link) {
    LinkSplit split;
    if (link.size() == 0) return split;
    link.Replace('\\', '/');
    const size_t end = link.size();

    const size_t scheme = link.FindSchemeEnd();
    if (scheme == npos) {
        const size_t mark = FindQueryMark(link, 0, end);
        split.hasPath = link.FindLast('/', 0, mark == npos ? end : mark) != npos;
        if (mark != npos) split.query = link.Slice(mark, link.Find('#', mark));
        return split;
    }

    const size_t authority = scheme + 3;
    const size_t slash = link.Find('/', authority);
    const size_t authorityEnd = slash == npos ? end : slash;
    const size_t rest = slash == npos ? end : slash + 1;

    const size_t at = link.Find('@', authority, authorityEnd);
    const size_t hostStart = at == npos ? authority : at + 1;
    const size_t port = link.Find(':', hostStart, authorityEnd);
    split.host = link.bytes.substr(hostStart, (port == npos ? authorityEnd : port) - hostStart);
    split.hasPath = true;  // "/" at least

    const size_t mark = FindQueryMark(link, rest, end);
    if (mark == npos) return split;
    // A "#" inside the last path segment, other than right before the query
    // mark, makes the fragment part of the query.
    const size_t lastSlash = link.FindLast('/', rest, mark);
    const size_t segment = lastSlash == npos ? rest : lastSlash + 1;
    const size_t segmentHash = link.Find('#', segment, mark);
    const bool keepWhole = segmentHash != npos && segmentHash + 1 < mark;
    split.query = link.Slice(mark, keepWhole ? end : link.Find('#', mark));
    return split;
}

// "&" and "|" separate items, runs of blanks do too, and blanks beside a "|"
// belong to it. The query mark is dropped from the first item, which keeps at
// most 255 bytes; empty items are left out.
std::vector<Chars> ParameterItems(const Chars& query) {
    Chars t = query;
    t.Replace('&', '|');
    t.bytes.push_back('|');  // always a separator, even after a lone lead byte
    t.trail.push_back(false);
    const size_t end = t.size();

    std::vector<Chars> items;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < end && t.IsBlankAt(i)) ++i;
    };
    skipBlanks();
    while (i < end) {
        const size_t start = i;
        while (i < end && !t.Is(i, '|') && !t.IsBlankAt(i)) ++i;
        items.push_back(t.Slice(start, i));
        skipBlanks();
        if (i < end && t.Is(i, '|')) {
            if (i + 1 == end) items.push_back(Chars{});
            ++i;
            skipBlanks();
        }
    }

    Chars& first = items.front();
    if (first.size() > 0) {
        size_t keep = std::min(first.size() - 1, kFirstItemLimit);
        // Never keep half of a double-byte character.
        if (1 + keep < first.size() && first.trail[1 + keep]) --keep;
        first = first.Slice(1, 1 + keep);
    }

    items.erase(std::remove_if(items.begin(), items.end(), [](const Chars& item) { return item.size() == 0; }),
                items.end());
    return items;
}

std::string Lookup(const std::vector<Chars>& items, const std::string& name) {
    for (const Chars& item : items) {
        const size_t equals = item.Find('=');
        if (equals != npos && EqualsIgnoringAsciiCase(item.bytes.substr(0, equals), name))
            return item.bytes.substr(equals + 1);
    }
    return {};
}

}  // namespace

LaunchParams ParseLaunchLink(const std::string& link, LeadBytePredicate isLeadByte) {
    const LinkSplit split = SplitLink(Chars::Of(link, isLeadByte));
    const std::vector<Chars> items = ParameterItems(split.query);
    LaunchParams params;
    params.hasPath = split.hasPath;
    params.host = split.host;
    params.userid = Lookup(items, "userid");
    params.protocol = Lookup(items, "protocol");
    params.rec = Lookup(items, "rec");
    params.uid = Lookup(items, "uid");
    return params;
}

}  // namespace vask

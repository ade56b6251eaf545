#pragma once
// The first stage of a reply body: the gzip that the upload script may send.
#include <cstddef>
#include <string>

namespace vask {

// The most a reply body, or the text decoded from a compressed one, may hold.
constexpr std::size_t kMaxReplyBytes = 64u * 1024u * 1024u;

struct Decompressed {
    std::string body;
    bool tooLarge = false;  // the decoded text would pass the limit
};

// A body that begins with 1F 8B 08 00 00 00 00 00 is decoded: the bytes from
// offset 8 on as a zlib stream, then the whole body as gzip members (the
// other order when the lower-case address holds ".asp"); the second only
// when the first gave no byte, and empty when neither did. A damaged stream,
// one that breaks off or holds bad data, gives no byte. Any other body is
// returned unchanged.
// The body is taken by value, so that a caller done with it can move it in.
Decompressed DecompressReplyBody(std::string body, const std::string& url, std::size_t limit = kMaxReplyBytes);

}  // namespace vask

/*
 * Decodes a reply body to Unicode by the charset found in its header block. The decoders push
 * single code points into a callback, which gathers them into pieces for the caller; a false from
 * the caller travels back through the callback and ends the decoding early. The whole-text
 * function just joins these pieces.
 */
#include "http/reply_charset.h"

#include <algorithm>
#include <cstddef>

namespace vask {

namespace {

// Each decoder hands every code point of `bytes` to `emit`, until it returns
// false.
template <typename Emit>
void DecodeUtf8(const std::string& bytes, Emit&& emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            if (!emit(lead)) return;
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t least = 0;
        // 0xC0 and 0xC1 could only start overlong forms, so they count as bad bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, cp = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, cp = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, cp = lead & 0x07, least = 0x10000;
        } else {
            if (!emit(0xFFFD)) return;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool good = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= n || (p[j] & 0xC0) != 0x80) {
                good = false;
                break;
            }
            cp = (cp << 6) | (p[j] & 0x3F);
        }
        // Rejects cut-off sequences, overlong forms, surrogates and values above 0x10FFFF. E0 80
        // 80 decodes to 0, below its least 0x800, and becomes one U+FFFD.
        if (!good || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            if (!emit(0xFFFD)) return;
            // A broken sequence resumes at the byte that broke it: E2 82 41 gives U+FFFD and then
            // "A".
            i = good ? j : std::max(j, i + 1);
            continue;
        }
        if (!emit(cp)) return;
        i = j;
    }
}

template <typename Emit>
void DecodeUtf16Le(const std::string& bytes, Emit&& emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // An odd last byte is dropped.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t unit = p[2 * i] | (p[2 * i + 1] << 8);
        // A zero unit ends the text, unlike in the other decoders, which pass it on.
        if (unit == 0) return;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char32_t low = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                if (!emit(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00))) return;
                ++i;
                continue;
            }
        }
        if (!emit(unit >= 0xD800 && unit <= 0xDFFF ? char32_t(0xFFFD) : unit)) return;
    }
}

template <typename Emit>
void DecodeByCharset(const std::string& headerBlock, const std::string& body, Emit&& emit) {
    // The search covers the whole block and respects case; utf-8 wins when both are present.
    if (headerBlock.find("charset=utf-8") != std::string::npos) {
        DecodeUtf8(body, emit);
    } else if (headerBlock.find("charset=utf-16") != std::string::npos) {
        DecodeUtf16Le(body, emit);
    } else {
        // Each byte becomes the code point of the same number; unsigned keeps 0x80 and above from
        // turning negative.
        for (unsigned char c : body)
            if (!emit(c)) return;
    }
}

}  // namespace

// The piece is reused after each call, so the receiver must copy what it keeps.
void DecodeReplyCharsetInPieces(const std::string& headerBlock, const std::string& body,
                                const std::function<bool(const std::u32string& piece)>& take) {
    constexpr std::size_t kPiece = 4096;
    std::u32string piece;
    piece.reserve(kPiece);
    bool taking = true;
    DecodeByCharset(headerBlock, body, [&](char32_t c) {
        piece.push_back(c);
        if (piece.size() < kPiece) return true;
        taking = take(piece);
        piece.clear();
        return taking;
    });
    // The last, shorter piece; its result no longer matters.
    if (taking && !piece.empty()) take(piece);
}

std::u32string DecodeReplyCharset(const std::string& headerBlock, const std::string& body) {
    std::u32string text;
    DecodeReplyCharsetInPieces(headerBlock, body, [&text](const std::u32string& piece) {
        text += piece;
        return true;
    });
    return text;
}

}  // namespace vask

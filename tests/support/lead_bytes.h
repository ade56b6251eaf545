#pragma once
// Lead-byte rules for the parsers that take one: a single-byte code page,
// where no byte starts a two-byte character.
namespace vask::test {

inline bool NoLeadBytes(unsigned char) { return false; }

}  // namespace vask::test

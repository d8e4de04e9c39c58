// The data of GB18030 that Windows lacks: Wine 8 has no code page 54936, so the program carries
// the part of the mapping that goes beyond code page 936 itself.
#pragma once

#include <array>
#include <cstdint>

namespace quorvel::gb18030 {

// Code points first .. first + count - 1 are the four-byte sequences of linear index
// linear .. linear + count - 1, counted from 81 30 81 30.
struct FourByteRun {
    std::uint16_t first;
    std::uint32_t linear;
    std::uint16_t count;
};

// A two-byte character of GB18030 that code page 936 under Windows (or Wine) gives another
// character, or none; the bytes as a number, lead byte first.
struct TwoByteCharacter {
    std::uint16_t codePoint;
    std::uint16_t bytes;
};

extern const std::array<FourByteRun, 210> kFourByteRuns;
extern const std::array<TwoByteCharacter, 100> kTwoByteBeyond936;

}  // namespace quorvel::gb18030

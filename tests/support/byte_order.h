// Numbers read from file formats' bytes: little-endian (the .ico directory) and big-endian (PNG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvel::test {

// The count bytes at `at`, least significant first.
inline std::uint32_t little(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// The four bytes at `at`, most significant first.
inline std::uint32_t big(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

}  // namespace quorvel::test

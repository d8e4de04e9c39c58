// What the fuzz targets share: the input as the program's text, a well-formed GBK text made from
// it, and a check that stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/text.h"

namespace quorvel::fuzz {

// Every text the program handles ends at its first zero byte, as the input does here.
inline Text inputText(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    return bytesToText(Bytes(bytes, bytes + size));
}

// A broken property is a finding: libFuzzer keeps the input that broke it.
inline void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz: broken: %s\n", property);
        std::abort();
    }
}

// A GBK text read character by character, as a person reads it: each character's bytes.
using Characters = std::vector<Text>;

inline Text joined(const Characters& characters) {
    Text text;
    for (const Text& character : characters) {
        text += character;
    }
    return text;
}

// The input's ASCII bytes and whole two-byte characters (a lead byte 0x81 to 0xFE, a second byte
// 0x40 to 0xFE but 0x7F); any other byte is left out, and so are the ASCII bytes that `keep`
// refuses (given the input and the byte's offset).
template <typename Keep>
Characters wellFormedGbk(const Text& input, Keep keep) {
    Characters characters;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        const auto next = i + 1 < input.size() ? static_cast<unsigned char>(input[i + 1]) : 0;
        if (byte < 0x80) {
            if (keep(input, i)) {
                characters.push_back(Text(1, input[i]));
            }
        } else if (byte >= 0x81 && byte <= 0xFE && next >= 0x40 && next <= 0xFE && next != 0x7F) {
            characters.push_back(input.substr(i, 2));
            ++i;
        }
    }
    return characters;
}

}  // namespace quorvel::fuzz

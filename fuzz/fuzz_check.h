// What the fuzz targets share: the input as the program's text, and a check that stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

}  // namespace quorvel::fuzz

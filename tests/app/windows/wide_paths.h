// Files and programs of the Windows process tests by their paths in GB18030, as the program's
// texts and this build's literals hold them: through the wide-character functions, so that a
// folder's name may hold any character.
#pragma once

#include <windows.h>

#include <string>

#include "platform/windows/wide_text.h"

namespace quorvel::test {

inline std::string readPath(const std::string& path) {
    // Beside any other program that has it open, an editor writing it included.
    const HANDLE file = ::CreateFileW(wideFromText(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string bytes;
    char chunk[4096];
    DWORD read = 0;
    while (file != INVALID_HANDLE_VALUE && ::ReadFile(file, chunk, sizeof chunk, &read, nullptr) &&
           read > 0) {
        bytes.append(chunk, read);
    }
    ::CloseHandle(file);
    return bytes;
}
inline bool pathIsThere(const std::string& path) {
    return ::GetFileAttributesW(wideFromText(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
inline void writePath(const std::string& path, const std::string& bytes) {
    const HANDLE file = ::CreateFileW(wideFromText(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

}  // namespace quorvel::test

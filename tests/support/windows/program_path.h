// The Windows form of a path that the build gives by its host name. Wine: the host's root is
// drive Z:.
#pragma once

#include <string>

namespace quorvel::test {

inline std::wstring programPath(std::string path) {
    if (!path.empty() && path[0] == '/') {
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
        path = "Z:" + path;
    }
    return std::wstring(path.begin(), path.end());
}

}  // namespace quorvel::test

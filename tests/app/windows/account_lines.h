// The account file that the Windows process tests start from, and the row that a test adds.
#pragma once

#include <string>

namespace quorvel::test {

inline const std::string kFile = "user|pass|home.example.net|\r\n";
inline const std::string kAdded = "neu|pw|new.example.net|\r\n";

}  // namespace quorvel::test

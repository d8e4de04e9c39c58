// Rows whose bytes a save must keep exactly, and the file they make: every front end's main-window
// test saves these on its own toolkit's list.
#pragma once

#include <vector>

#include "support/cells.h"

namespace quorvel::test {

// Two-byte characters, the single bytes 0x80 and 0xFF (not GBK), an empty IP; the status column
// is never saved.
inline const std::vector<Cells> kRowsToSave{
    {"用户甲", "密码甲", "a.example.org", "10.0.0.1", "更新成功!"},
    {"\xFF\x80"
     "abc",
     "p", "b.example.org", "", "x"},
};
inline const Text kSavedRows =
    "用户甲|密码甲|a.example.org|10.0.0.1\r\n"
    "\xFF\x80"
    "abc|p|b.example.org|\r\n";

}  // namespace quorvel::test

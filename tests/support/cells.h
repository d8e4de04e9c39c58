// A list row as the tests write and read it: its cells in column order.
#pragma once

#include <array>

#include "accounts/account_row.h"

namespace quorvel::test {

using Cells = std::array<Text, kAccountColumnCount>;

}  // namespace quorvel::test

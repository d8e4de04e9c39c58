// How long a test waits for what must happen before it takes the wait for a hang.
#pragma once

namespace quorvel::test {

// Generous: a limit only turns a hang into a failure, it never decides a passing verdict.
inline constexpr int kLimitMs = 60000;

}  // namespace quorvel::test

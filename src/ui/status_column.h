// The texts that the list's status column must show whole, which set its width on every front end.
#pragma once

#include <vector>

#include "platform/text.h"

namespace quorvel {

// One of each text the status column can hold, each with its widest variable part: the verdicts
// of an update, the run's own texts, and the address shown when a row is added.
std::vector<Text> statusColumnTexts();

}  // namespace quorvel

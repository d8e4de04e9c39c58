// The machine's public address as the program learnt it at start-up, shared by the start-up lookup
// and the commands that show it.
#pragma once

#include "platform/text.h"

namespace quorvel {

// The machine's public address as the IP-echo endpoint gave it at start-up; empty until then.
extern Text publicIpText;

}  // namespace quorvel

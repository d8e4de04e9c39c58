// The Basic credentials of a request as its Authorization header carries them, built by the
// program itself on every platform, so that each client sends the same bytes.
#pragma once

#include "platform/text.h"

namespace quorvel {

// The bytes in base64 (the standard alphabet, with "=" padding), taken as they stand.
Text base64Of(const Text& bytes);

// The Authorization header's value: "Basic " and the base64 of "user:password". The texts keep
// their own bytes (GBK for Chinese), as the provider has always received them.
Text basicAuthorization(const Text& userName, const Text& password);

}  // namespace quorvel

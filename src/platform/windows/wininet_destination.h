// Where a URL leads as WinINet reads it: the core's splitter decides what may be fetched and whose
// credentials go along, WinINet's canonicaliser and cracker give the host, port and target.
#pragma once

#include <optional>

#include "platform/redirect.h"
#include "platform/url.h"

namespace quorvel::wininet {

// Where the URL leads, or nothing for a URL that must not be fetched: the core's splitter refuses
// control bytes (which could split the request), other schemes and parts over their limits.
// Credentials given apart take the place of the URL's user information.
std::optional<Destination> destinationOf(const Text& url,
                                         const std::optional<Credentials>& credentials = {});

}  // namespace quorvel::wininet

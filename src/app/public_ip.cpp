// The storage of the public address that the start-up lookup fills.
#include "app/public_ip.h"

namespace quorvel {

Text publicIpText;

}  // namespace quorvel

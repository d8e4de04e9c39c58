// Fuzzes the headless run's state file reader. Any content gives either nothing or records that
// are written back to a content that reads as the same records; the echo's address is either
// nothing or a text that is itself one public address.
#include "ddns/ip_address.h"
#include "ddns/update_state.h"
#include "fuzz_support.h"

using namespace quorvel;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text text = fuzz::inputText(data, size);
    const UpdateState state = parseUpdateState(text);
    require(parseUpdateState(updateStateText(state)) == state,
            "what was read is written back and read again unchanged");
    for (const AccountRecord& record : state) {
        require(record.time >= 0, "a time is never negative");
    }

    const std::optional<Text> address = publicAddressIn(text);
    if (address) {
        const std::optional<IpAddress> parsed = parseIpAddress(*address);
        require(parsed && isPublicAddress(*parsed), "an echoed address is one public address");
        require(address->find_first_not_of("0123456789abcdefABCDEF.:") == Text::npos,
                "an address holds only address characters");
    }
    return 0;
}

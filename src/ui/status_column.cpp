// The status column's texts.
#include "ui/status_column.h"

#include "ddns/update_request.h"

namespace quorvel {

std::vector<Text> statusColumnTexts() {
    return {kStatusUpdated, kStatusInSync, kStatusFailed, "255.255.255.255"};
}

}  // namespace quorvel

// The status column's texts.
#include "ui/status_column.h"

#include "ddns/status_text.h"

namespace quorvel {

std::vector<Text> statusColumnTexts() {
    std::vector<Text> texts = statusTextSamples();
    // A row added shows its IP, or the public address: at most a dotted address of 15 characters.
    texts.push_back("255.255.255.255");
    return texts;
}

}  // namespace quorvel

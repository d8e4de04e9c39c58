// A desktop that keeps the notices it is shown, for the tests of what the runs tell the user.
#pragma once

#include <vector>

#include "platform/desktop_notice.h"

namespace quorvel::test {

class RecordingNotifier final : public DesktopNotifier {
  public:
    bool show(const DesktopNotice& notice) override {
        shown.push_back(notice);
        return true;
    }
    std::vector<DesktopNotice> shown;
};

}  // namespace quorvel::test

// The headless run's lines on the terminal, in its encoding (UTF-8).
#pragma once

#include "app/headless_update.h"

namespace quorvel {

class TerminalOutput final : public HeadlessOutput {
  public:
    void printLine(const Text& line) override;
    void printError(const Text& line) override;
    bool lostALine() const override { return lost_; }

  private:
    bool lost_ = false;
};

}  // namespace quorvel

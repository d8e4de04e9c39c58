// One window per account file: a named mutex keyed by the file's full path marks the process whose
// window has the file open, and a window property lets a second start find that window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/text.h"

namespace quorvel {

// A hash of the file's full path, the same for every spelling that names the same file here
// (relative or full, any case of its ASCII letters).
std::uint64_t accountFileKey(const Text& accountFile);

// The claim of this process on an account file, for as long as it lives. The system releases it
// when the process ends, killed or not, so a claim never outlives its process.
class AccountFileClaim {
  public:
    AccountFileClaim() = default;
    ~AccountFileClaim();
    AccountFileClaim(const AccountFileClaim&) = delete;
    AccountFileClaim& operator=(const AccountFileClaim&) = delete;

    // Whether this process holds the file now; false when another living process does. A claim
    // that the system cannot make counts as made: it never keeps a user from the accounts.
    bool claim(const Text& accountFile);

  private:
    HANDLE mutex_ = nullptr;
};

// Marks the main window as the one that has the account file open.
void markWindowOfAccountFile(HWND window, const Text& accountFile);
// The message that asks a marked window to come to the front (wParam, lParam: 0).
UINT comeToFrontMessage();
// Asks the window of another process that has the account file open to come to the front,
// waiting a little for a window that is still being made; false when none was found.
bool bringWindowOfAccountFileToFront(const Text& accountFile);

}  // namespace quorvel

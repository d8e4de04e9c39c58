// The named mutex Local\Quorvel-<key> and the window property Quorvel.AccountFile that carries the
// key; the window that is asked to come to the front does so itself, with the right to the
// foreground that the second start hands it.
#include "ui/windows/account_file_claim.h"

#include <cstdio>
#include <string>

#include "platform/windows/wide_text.h"
#include "ui/windows/main_window.h"

namespace quorvel {

namespace {

constexpr char kKeyProperty[] = "Quorvel.AccountFile";
// How long a second start looks for the first one's window, which exists from the first start's
// first moments on: only a start that is still making it needs the time.
constexpr DWORD kWindowSearchMs = 5000;
constexpr DWORD kSearchStepMs = 50;

// Wide, so that two folders whose names differ only in characters outside the ANSI code page
// are two files.
Text fullPathOf(const Text& path) {
    const std::wstring wide = wideFromText(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return path;
        }
        if (length < full.size()) {
            full.resize(length);
            return textFromWide(full);
        }
        full.resize(length);  // the size it needs, its terminating zero included
    }
}

struct Search {
    std::uint64_t key;
    HWND found;
};

BOOL CALLBACK findMarkedWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    const auto key = reinterpret_cast<std::uintptr_t>(GetPropA(window, kKeyProperty));
    if (owner != GetCurrentProcessId() && lstrcmpA(name, kMainWindowClass) == 0 &&
        key == search->key) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::uint64_t accountFileKey(const Text& accountFile) {
    // FNV-1a over the full path; Windows compares names without regard to case. Only a byte that
    // is a character of its own is folded: the second byte of a two-byte character may look like
    // a letter.
    constexpr std::uint64_t kOffsetBasis = 14695981039346656037ULL;
    constexpr std::uint64_t kPrime = 1099511628211ULL;
    const Text path = fullPathOf(accountFile);
    std::uint64_t hash = kOffsetBasis;
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t length = characterLength(path, at);
        for (std::size_t i = 0; i < length; ++i) {
            char byte = path[at + i];
            if (length == 1 && byte >= 'a' && byte <= 'z') {
                byte = static_cast<char>(byte - 'a' + 'A');
            }
            hash = (hash ^ static_cast<unsigned char>(byte)) * kPrime;
        }
        at += length;
    }
    return hash;
}

AccountFileClaim::~AccountFileClaim() {
    if (mutex_ != nullptr) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

bool AccountFileClaim::claim(const Text& accountFile) {
    char name[64] = {};
    std::snprintf(name, sizeof name, "Local\\Quorvel-%016llx",
                  static_cast<unsigned long long>(accountFileKey(accountFile)));
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    if (mutex == nullptr) {
        return true;
    }
    // Owned by a process that was killed, the mutex is abandoned, and the wait hands it over.
    const DWORD wait = WaitForSingleObject(mutex, 0);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        mutex_ = mutex;
        return true;
    }
    CloseHandle(mutex);
    return wait == WAIT_FAILED;
}

void markWindowOfAccountFile(HWND window, const Text& accountFile) {
    const auto key = static_cast<std::uintptr_t>(accountFileKey(accountFile));
    SetPropA(window, kKeyProperty, reinterpret_cast<HANDLE>(key));
}

UINT comeToFrontMessage() {
    static const UINT message = RegisterWindowMessageA("Quorvel.ComeToFront");
    return message;
}

bool bringWindowOfAccountFileToFront(const Text& accountFile) {
    Search search{accountFileKey(accountFile), nullptr};
    for (DWORD waited = 0;; waited += kSearchStepMs) {
        EnumWindows(findMarkedWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr || waited >= kWindowSearchMs) {
            break;
        }
        Sleep(kSearchStepMs);
    }
    if (search.found == nullptr) {
        return false;
    }
    DWORD owner = 0;
    GetWindowThreadProcessId(search.found, &owner);
    // The program that the user just started may give the foreground away; the window's own
    // process takes it when asked.
    AllowSetForegroundWindow(owner);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(search.found, comeToFrontMessage(), 0, 0, SMTO_ABORTIFHUNG, kWindowSearchMs,
                        &result);
    return true;
}

}  // namespace quorvel

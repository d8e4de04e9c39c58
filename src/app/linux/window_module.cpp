// Finds and loads the window's module: beside the executable (a build folder, a copy on a stick),
// or where the install puts it.
#include "app/linux/window_module.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "app/program.h"
#include "platform/file_system.h"
#include "platform/linux/encoding.h"
#include "platform/linux/termination_signals.h"
#include "platform/process.h"

namespace quorvel {

namespace {

std::vector<std::string> moduleCandidates() {
    const std::string folder = runDirectory();
    return {folder + "/" + kWindowModuleName,
            folder + "/" + QUORVEL_WINDOW_MODULE_FOLDER + "/" + kWindowModuleName};
}

// The core's texts end their lines as Windows does; a terminal, the journal and a notification
// show a CR as a stray character, so every line ends with LF alone.
std::string withLfLineEnds(std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text;
}

// xmessage draws with a core X font in Latin-1: no Chinese, and a line as long as it is given. Its
// text is English, of ASCII alone (any other byte, say of a folder's name, becomes "?"), in lines
// of at most kXmessageColumns, broken at spaces where there are any.
constexpr std::size_t kXmessageColumns = 60;

std::string xmessageText(const std::string& english) {
    std::string ascii;
    for (const char byte : english) {
        const auto code = static_cast<unsigned char>(byte);
        ascii += code == '\n' || (code >= 0x20 && code < 0x7F) ? byte : '?';
    }
    std::string wrapped;
    std::size_t column = 0;
    std::size_t start = 0;
    while (start < ascii.size()) {
        std::size_t end = ascii.find_first_of(" \n", start);
        if (end == std::string::npos) {
            end = ascii.size();
        }
        std::string word = ascii.substr(start, end - start);
        while (!word.empty()) {
            if (column > 0 && column + 1 + word.size() > kXmessageColumns) {
                wrapped += '\n';
                column = 0;
            } else if (column > 0) {
                wrapped += ' ';
                ++column;
            }
            const std::size_t piece = std::min(word.size(), kXmessageColumns);
            wrapped += word.substr(0, piece);
            column += piece;
            word.erase(0, piece);
        }
        if (end < ascii.size() && ascii[end] == '\n') {
            wrapped += '\n';
            column = 0;
        }
        start = end + 1;
    }
    return wrapped;
}

// Shows the notice with the first of the desktop's own tools that is there, and waits for it: a
// notification (notify-send) with the Chinese text, else a small X window with an OK button
// (xmessage) with the English one.
void showWithoutToolkit(const std::string& chinese, const std::string& english) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        return;
    }
    const std::vector<std::vector<std::string>> tools = {
        {"notify-send", "--app-name=Quorvel", "--urgency=critical", "Quorvel", chinese},
        {"xmessage", "-center", xmessageText(english)},
    };
    for (const std::vector<std::string>& tool : tools) {
        std::vector<char*> argv;
        for (const std::string& word : tool) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        pid_t child = 0;
        if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                return;
            }
        }
    }
}

// Why the module cannot run, in the window's Chinese (UTF-8, as the system's own texts such as
// dlerror and file names come) and in English for a tool that cannot draw Chinese.
struct LoadFailure {
    std::string chinese;
    std::string english;
};

[[noreturn]] void reportLoadFailure(const LoadFailure& failure) {
    const std::string report = withLfLineEnds(textToUtf8(fatalErrorText(kMainWindowFailedMessage)) +
                                              failure.chinese + "\n");
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    showWithoutToolkit(report, "Quorvel cannot open its window.\n\n" + failure.english + "\n");
    endProcessAtOnce(1);
}

}  // namespace

int runWindowModule(int argc, char** argv) {
    // The loading takes a while; a logout or a kill meanwhile ends the start-up at once, as it
    // does later until the window shows. The module takes the signals over with its own handler.
    endAtOnceOnTermination();
    for (const std::string& path : moduleCandidates()) {
        if (::access(path.c_str(), F_OK) != 0) {
            continue;
        }
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const std::string reason = ::dlerror();
            reportLoadFailure({reason, reason});
        }
        const auto* buildId = static_cast<const char*>(::dlsym(module, kWindowBuildIdName));
        if (buildId == nullptr || std::strcmp(buildId, QUORVEL_BUILD_ID) != 0) {
            reportLoadFailure({path + textToUtf8(": 不是这个程序同一次构建的窗口模块"),
                               path + " is the window module of another build of this program."});
        }
        const auto entry = reinterpret_cast<WindowEntry>(::dlsym(module, kWindowEntryName));
        if (entry == nullptr) {
            const std::string reason = ::dlerror();
            reportLoadFailure({reason, reason});
        }
        // The module stays loaded until the process ends: Qt's exit routines live in it.
        return entry(argc, argv);
    }
    // An installed copy without it is the headless package alone: the window has a package of
    // its own.
    const bool installed = programCopy() == ProgramCopy::Installed;
    reportLoadFailure({std::string(kWindowModuleName) + textToUtf8(" 既不在程序旁边, 也不在 ") +
                           QUORVEL_WINDOW_MODULE_FOLDER + textToUtf8(" 中") +
                           (installed ? textToUtf8("; 要打开窗口, 请安装 quorvel 软件包") : ""),
                       std::string("The window's module ") + kWindowModuleName +
                           " is neither beside the program nor in " + QUORVEL_WINDOW_MODULE_FOLDER +
                           "." +
                           (installed ? " To open the window, install the package quorvel." : "")});
}

}  // namespace quorvel

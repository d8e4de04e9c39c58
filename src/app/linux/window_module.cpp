// Finds and loads the window's module: beside the executable (a build folder, a copy on a stick),
// or where the install puts it.
#include "app/linux/window_module.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Shows the text with the first of the desktop's own tools that is there, and waits for it: a
// notification (notify-send), else a small X window with an OK button (xmessage).
void showWithoutToolkit(const std::string& text) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        return;
    }
    const std::vector<std::vector<std::string>> tools = {
        {"notify-send", "--app-name=Quorvel", "--urgency=critical", "Quorvel", text},
        {"xmessage", "-center", text},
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

// The reason in UTF-8, as the system's own texts (dlerror, file names) come.
[[noreturn]] void reportLoadFailure(const std::string& reason) {
    const std::string report = textToUtf8(fatalErrorText(kMainWindowFailedMessage)) + reason + "\n";
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    showWithoutToolkit(report);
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
            reportLoadFailure(::dlerror());
        }
        const auto* buildId = static_cast<const char*>(::dlsym(module, kWindowBuildIdName));
        if (buildId == nullptr || std::strcmp(buildId, QUORVEL_BUILD_ID) != 0) {
            reportLoadFailure(path + textToUtf8(": 不是这个程序同一次构建的窗口模块"));
        }
        const auto entry = reinterpret_cast<WindowEntry>(::dlsym(module, kWindowEntryName));
        if (entry == nullptr) {
            reportLoadFailure(::dlerror());
        }
        // The module stays loaded until the process ends: Qt's exit routines live in it.
        return entry(argc, argv);
    }
    // An installed copy without it is the headless package alone: the window has a package of
    // its own.
    reportLoadFailure(std::string(kWindowModuleName) + textToUtf8(" 既不在程序旁边, 也不在 ") +
                      QUORVEL_WINDOW_MODULE_FOLDER + textToUtf8(" 中") +
                      (programCopy() == ProgramCopy::Installed
                           ? textToUtf8("; 要打开窗口, 请安装 quorvel 软件包")
                           : ""));
}

}  // namespace quorvel

// Finds and loads the window's module: beside the executable (a build folder, a copy on a stick),
// or where the install puts it.
#include "app/linux/window_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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

[[noreturn]] void reportLoadFailure(const std::string& reason) {
    const std::string report = textToUtf8(fatalErrorText(kMainWindowFailedMessage)) + reason + "\n";
    std::fputs(report.c_str(), stderr);
    endProcessAtOnce(-1);
}

}  // namespace

int runWindowModule(int argc, char** argv) {
    // The loading takes a while; a logout or a kill meanwhile ends the start-up at once, as it
    // does later until the window shows. The module takes the signals over with its own handler.
    handleTerminationSignals();
    for (const std::string& path : moduleCandidates()) {
        if (::access(path.c_str(), F_OK) != 0) {
            continue;
        }
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            reportLoadFailure(::dlerror());
        }
        const auto entry = reinterpret_cast<WindowEntry>(::dlsym(module, kWindowEntryName));
        if (entry == nullptr) {
            reportLoadFailure(::dlerror());
        }
        // The module stays loaded until the process ends: Qt's exit routines live in it.
        return entry(argc, argv);
    }
    reportLoadFailure(std::string(kWindowModuleName) + " is neither beside the program nor in " +
                      QUORVEL_WINDOW_MODULE_FOLDER);
}

}  // namespace quorvel

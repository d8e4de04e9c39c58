// The program's entry on Windows: the Win32 window system around the portable start-up and
// shutdown.
#include <windows.h>

#include "app/program.h"
#include "ui/windows/win32_window_system.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    quorvel::installWin32MessageBoxes();
    int exitCode = 0;
    {
        quorvel::Win32WindowSystem windowSystem;
        exitCode = quorvel::startProgram(windowSystem);
    }
    return quorvel::finishProgram(exitCode);
}

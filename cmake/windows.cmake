# The Windows build: Win32, WinINet and kernel32 threads beneath the core; the window, list view and
# message boxes of Win32. Texts go through the ANSI ("A") functions in the system's code page,
# except at the widgets, the file system and the command line, which take UTF-16 converted from
# GBK and GB18030 (platform/windows/wide_text).

enable_language(RC)
# Win7 and later, ANSI function names; no min/max macros in the way of the standard library.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX WIN32_LEAN_AND_MEAN)

# The platform beneath the core: files, processes, the connectivity test, threads, HTTP by WinINet.
add_library(quorvel_platform_windows STATIC
    src/platform/windows/file_system.cpp
    src/platform/windows/file_save.cpp
    src/platform/windows/gb18030_tables.cpp
    src/platform/windows/wide_text.cpp
    src/platform/windows/process.cpp
    src/platform/windows/local_time.cpp
    src/platform/windows/connectivity.cpp
    src/platform/windows/wininet_session.cpp
    src/platform/windows/wininet_destination.cpp
    src/platform/windows/wininet_exchange.cpp
    src/platform/windows/wininet_probe.cpp
    src/platform/windows/threads.cpp
    src/platform/windows/file_lock.cpp
    src/platform/windows/default_route_addresses.cpp
)
target_include_directories(quorvel_platform_windows PUBLIC src)
# shell32 and ole32: the user's roaming settings folder (SHGetKnownFolderPath, CoTaskMemFree).
target_link_libraries(quorvel_platform_windows PUBLIC wininet shell32 ole32 uuid)
# iphlpapi: the default route's interfaces and their addresses (GetIpForwardTable2, GetAdaptersAddresses).
target_link_libraries(quorvel_platform_windows PUBLIC iphlpapi)
quorvel_warnings(quorvel_platform_windows)

# The core on this platform. The two call each other (the core the platform's functions, the HTTP
# client the core's URL splitter), so a static link searches them as one group.
add_library(quorvel_runtime INTERFACE)
target_link_libraries(quorvel_runtime
    INTERFACE "$<LINK_GROUP:RESCAN,quorvel_core,quorvel_platform_windows>")

# The Win32 front end: the main window, the list view and the window system.
add_library(quorvel_win32 STATIC
    src/platform/windows/list_view_account_list.cpp
    src/ui/windows/account_file_claim.cpp
    src/ui/windows/controls.cpp
    src/ui/windows/focus_ring.cpp
    src/ui/windows/dpi_scaling.cpp
    src/ui/windows/list_find.cpp
    src/ui/windows/list_popup.cpp
    src/ui/windows/main_window.cpp
    src/ui/windows/main_window_dpi.cpp
    src/ui/windows/message_boxes.cpp
    src/ui/windows/win32_window_system.cpp
)
target_link_libraries(quorvel_win32 PUBLIC quorvel_runtime comctl32 gdi32 user32)
quorvel_warnings(quorvel_win32)

# One GUI-subsystem program: with arguments it runs without a window on its parent's console.
add_executable(quorvel WIN32 src/app/windows/main.cpp src/app/windows/console_output.cpp
    src/app/windows/console_input.cpp
    src/app/windows/console_stop.cpp
    src/app/windows/quorvel.rc)
target_link_libraries(quorvel PRIVATE quorvel_win32)
# The resource compiler names no dependencies: a changed manifest or icon must rebuild the script.
set_source_files_properties(src/app/windows/quorvel.rc PROPERTIES OBJECT_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/src/app/windows/quorvel.manifest;${CMAKE_CURRENT_SOURCE_DIR}/src/ui/windows/quorvel.ico")
target_compile_definitions(quorvel PRIVATE QUORVEL_VERSION="${PROJECT_VERSION}")
quorvel_warnings(quorvel)
# The file that users copy: the windows preset builds it without debug information (Release), and
# the link leaves out the symbol table as well: 0.4 MB instead of 1.0 MB. The test programs keep
# their symbol table.
target_link_options(quorvel PRIVATE $<$<NOT:$<CONFIG:Debug>>:-s>)

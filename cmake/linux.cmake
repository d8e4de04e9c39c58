# The Linux build: POSIX, libcurl and std::thread beneath the core; Qt Widgets for the window.

# The platform beneath the core: files, processes, the connectivity test, threads, HTTP by libcurl,
# the desktop's notifications by sd-bus.
find_package(CURL REQUIRED)
find_package(Threads REQUIRED)
# libsystemd's sd-bus, for the desktop's notifications on the session bus.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
add_library(quorvel_platform_linux STATIC
    src/platform/linux/encoding.cpp
    src/platform/linux/window_claim_files.cpp
    src/platform/linux/file_system.cpp
    src/platform/linux/file_save.cpp
    src/platform/linux/process.cpp
    src/platform/linux/local_time.cpp
    src/platform/linux/standard_streams.cpp
    src/platform/linux/connectivity.cpp
    src/platform/linux/http_curl.cpp
    src/platform/linux/termination_signals.cpp
    src/platform/linux/termination_watch.cpp
    src/platform/linux/watch_events.cpp
    src/platform/linux/watch_claim.cpp
    src/platform/linux/threads.cpp
    src/platform/linux/session_bus_notifier.cpp
    src/platform/linux/file_lock.cpp
    src/platform/linux/default_route_addresses.cpp
)
target_include_directories(quorvel_platform_linux PUBLIC src)
target_link_libraries(quorvel_platform_linux PUBLIC CURL::libcurl PkgConfig::SYSTEMD Threads::Threads)
quorvel_warnings(quorvel_platform_linux)

# The core on this platform. The two call each other (the core the platform's functions, the HTTP
# client the core's URL splitter), so a static link searches them as one group.
add_library(quorvel_runtime INTERFACE)
target_link_libraries(quorvel_runtime
    INTERFACE "$<LINK_GROUP:RESCAN,quorvel_core,quorvel_platform_linux>")

# The Qt front end: the main window, the account list's view, message boxes and the UI thread.
find_package(Qt6 REQUIRED COMPONENTS Widgets Network Test)
set(CMAKE_AUTOMOC ON)
add_library(quorvel_qt_front STATIC
    src/platform/linux/gbk.cpp
    src/platform/linux/ui_thread.cpp
    src/platform/linux/account_table_model.cpp
    src/platform/linux/list_view_account_list.cpp
    src/ui/linux/window_icon.cpp
    src/ui/linux/single_line_box.cpp
    src/ui/linux/focus_ring.cpp
    src/ui/linux/main_window.cpp
    src/ui/linux/status_column_fit.cpp
    src/ui/linux/qt_message_boxes.cpp
    src/ui/linux/qt_translations.cpp
    src/ui/linux/account_file_claim.cpp
    src/ui/linux/qt_window_system.cpp
)
target_link_libraries(quorvel_qt_front PUBLIC Qt6::Widgets Qt6::Network)
target_include_directories(quorvel_qt_front PUBLIC src)
quorvel_warnings(quorvel_qt_front)
# The front end with the core beneath it, for the tests and tools that are programs of their own.
add_library(quorvel_qt INTERFACE)
target_link_libraries(quorvel_qt INTERFACE quorvel_qt_front quorvel_runtime)

# The program is an executable without Qt, which runs the unattended update itself and loads the
# window from a module of its own, so a scheduler's run starts in milliseconds.
include(GNUInstallDirs)
set(QUORVEL_WINDOW_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/quorvel)
# The build's identity, which the program and its module both carry, so that the program never calls
# into a module of another version, configuration or source: the version, the build type and
# sanitizers, and a digest of the sources as they stood when the build was configured.
file(GLOB_RECURSE QUORVEL_ID_SOURCES ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)
set(QUORVEL_ID_DIGESTS "")
foreach(source IN LISTS QUORVEL_ID_SOURCES)
    file(SHA256 ${source} digest)
    string(APPEND QUORVEL_ID_DIGESTS ${digest})
endforeach()
string(SHA256 QUORVEL_ID_DIGEST "${QUORVEL_ID_DIGESTS}")
string(SUBSTRING ${QUORVEL_ID_DIGEST} 0 16 QUORVEL_ID_DIGEST)
set(QUORVEL_BUILD_ID
    "${PROJECT_VERSION}-${CMAKE_BUILD_TYPE}-${QUORVEL_SANITIZE}-${QUORVEL_ID_DIGEST}")
file(RELATIVE_PATH QUORVEL_WINDOW_MODULE_FROM_BIN
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${QUORVEL_WINDOW_MODULE_DIR})
add_library(quorvel_window MODULE src/app/linux/window_main.cpp)
set_target_properties(quorvel_window PROPERTIES
    PREFIX "" OUTPUT_NAME quorvel-window CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# The module holds the front end alone: the core's functions and state are the program's, which
# exports them, so that both use one set of globals (the exit routines, the public address, the
# signal handling, which copy of the program runs).
target_link_libraries(quorvel_window PRIVATE quorvel_qt_front)
target_link_options(quorvel_window PRIVATE "LINKER:--exclude-libs,ALL")
target_compile_definitions(quorvel_window PRIVATE QUORVEL_BUILD_ID="${QUORVEL_BUILD_ID}")
quorvel_warnings(quorvel_window)

# The program, built twice from the same sources: as the build folder keeps it, a portable copy
# whose files lie beside it, and as an install puts it in place (build/<preset>/installed/quorvel),
# whose files lie in the user's settings folder. The build tells them apart, not a test of which
# folders can be written.
function(quorvel_program target installed)
    add_executable(${target}
        src/app/linux/main.cpp src/app/linux/terminal_output.cpp src/app/linux/terminal_input.cpp
        src/app/linux/window_module.cpp src/app/linux/watch_main.cpp)
    # The whole core, exported, so that the window's module finds every function it calls here.
    target_link_libraries(${target} PRIVATE
        "$<LINK_LIBRARY:WHOLE_ARCHIVE,quorvel_core,quorvel_platform_linux>" CURL::libcurl
        PkgConfig::SYSTEMD Threads::Threads ${CMAKE_DL_LIBS})
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    target_compile_definitions(${target} PRIVATE QUORVEL_VERSION="${PROJECT_VERSION}"
        QUORVEL_WINDOW_MODULE_FOLDER="${QUORVEL_WINDOW_MODULE_FROM_BIN}"
        QUORVEL_INSTALLED_COPY=${installed} QUORVEL_BUILD_ID="${QUORVEL_BUILD_ID}")
    # Whatever builds the program builds its window too.
    add_dependencies(${target} quorvel_window)
    quorvel_warnings(${target})
endfunction()
quorvel_program(quorvel false)
quorvel_program(quorvel_installed true)
set_target_properties(quorvel_installed PROPERTIES
    OUTPUT_NAME quorvel RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/installed)

# Writes the icon above into the Windows build's icon file (run by hand when the icon changes).
add_executable(windows_icon EXCLUDE_FROM_ALL tools/windows_icon.cpp)
target_link_libraries(windows_icon PRIVATE quorvel_qt)
quorvel_warnings(windows_icon)

include(cmake/install.cmake)

# The Windows build's tests, cross-compiled and run under Wine (scripts/wine-session.sh prepares
# it; CMAKE_CROSSCOMPILING_EMULATOR runs each program). GoogleTest is built from Debian's sources
# with the same compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# Tests are listed when ctest runs, under Wine, not at build time.
function(quorvel_windows_tests target)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    quorvel_warnings(${target})
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${ARGN})
endfunction()

# The portable core with Windows files, threads and process control.
add_executable(core_tests
    ${QUORVEL_CORE_TEST_SOURCES}
    platform/windows/file_system_test.cpp
    platform/windows/file_folders_test.cpp
    platform/windows/threads_test.cpp
    platform/windows/wide_text_test.cpp
    platform/windows/default_route_addresses_test.cpp
)
target_link_libraries(core_tests PRIVATE quorvel_runtime GTest::gmock GTest::gtest_main)
quorvel_windows_tests(core_tests)

# The dynamic-DNS client on WinINet against the loopback test provider.
add_executable(ddns_tests
    ${QUORVEL_DDNS_TEST_SOURCES}
    platform/windows/http_wininet_test.cpp
)
target_link_libraries(ddns_tests PRIVATE quorvel_runtime ws2_32 GTest::gmock GTest::gtest_main)
quorvel_windows_tests(ddns_tests)

# The Win32 front end: the list view's operations, the main window, and the batch run on them.
add_executable(windows_tests
    ${QUORVEL_FRONT_END_TEST_SOURCES}
    ddns/windows/update_run_test.cpp
    platform/windows/list_view_account_list_test.cpp
    ui/windows/main_window_controls_test.cpp
    ui/windows/main_window_looks_test.cpp
    ui/windows/main_window_start_test.cpp
    ui/windows/main_window_closing_test.cpp
    ui/windows/main_window_keys_test.cpp
    ui/windows/main_window_entry_boxes_test.cpp
    ui/windows/main_window_popup_menu_test.cpp
    ui/windows/main_window_popup_keys_test.cpp
    ui/windows/main_window_commands_test.cpp
    ui/windows/main_window_dpi_test.cpp
    ui/windows/main_window_find_test.cpp
    ui/windows/manifest_test.cpp
    ui/windows/account_file_claim_test.cpp
    ui/windows/win32_window_system_test.cpp
    ui/windows/message_boxes_test.cpp
    ui/windows/windows_tests.rc
)
target_link_libraries(windows_tests PRIVATE quorvel_win32 ws2_32 GTest::gmock GTest::gtest_main)
# The manifest's test reads quorvel.exe's own resource.
target_compile_definitions(windows_tests PRIVATE QUORVEL_EXECUTABLE="$<TARGET_FILE:quorvel>")
add_dependencies(windows_tests quorvel)
set_source_files_properties(ui/windows/windows_tests.rc PROPERTIES OBJECT_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/app/windows/quorvel.manifest;${PROJECT_SOURCE_DIR}/src/ui/windows/quorvel.ico")
quorvel_windows_tests(windows_tests)

# The icon that quorvel.exe carries, read from the file as Explorer reads it.
add_executable(windows_icon_tests ui/windows/program_icon_test.cpp)
target_compile_definitions(windows_icon_tests PRIVATE QUORVEL_EXECUTABLE="$<TARGET_FILE:quorvel>")
target_include_directories(windows_icon_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
add_dependencies(windows_icon_tests quorvel)
target_link_libraries(windows_icon_tests PRIVATE gdi32 user32 GTest::gtest_main)
quorvel_windows_tests(windows_icon_tests)

# The whole program as a process: a copy of quorvel.exe in a folder with a crafted peizhi.ini, its
# window driven from here, and its headless run.
add_executable(quorvel_process_test app/windows/quorvel_process_test.cpp
    app/windows/account_file_process_test.cpp app/windows/closing_process_test.cpp
    app/windows/window_process_test.cpp
    app/windows/headless_process_test.cpp app/windows/files_folder_process_test.cpp
    app/windows/explorer_start_process_test.cpp app/windows/account_commands_process_test.cpp
    support/loopback_http_server.cpp)
target_compile_definitions(quorvel_process_test PRIVATE QUORVEL_EXECUTABLE="$<TARGET_FILE:quorvel>"
    QUORVEL_VERSION="${PROJECT_VERSION}")
add_dependencies(quorvel_process_test quorvel)
target_link_libraries(quorvel_process_test PRIVATE quorvel_win32 ws2_32 GTest::gtest_main)
quorvel_windows_tests(quorvel_process_test)

# The program at other system DPIs: quorvel.exe and a probe of the window started at each DPI.
# The probe is this program itself, so it carries the program's manifest too.
add_executable(windows_dpi_tests ui/windows/dpi_process_test.cpp support/loopback_http_server.cpp
    ui/windows/windows_tests.rc)
target_compile_definitions(windows_dpi_tests PRIVATE QUORVEL_EXECUTABLE="$<TARGET_FILE:quorvel>")
add_dependencies(windows_dpi_tests quorvel)
target_link_libraries(windows_dpi_tests PRIVATE quorvel_win32 ws2_32 GTest::gtest_main)
quorvel_windows_tests(windows_dpi_tests)

# Precompiled headers for the test programs: the test framework's and the standard library's
# headers (and, for the window's tests, Qt's) take more than half of a test file's compile time,
# and every file of a program parses the same ones. Each program parses them once instead.
# A build through a compiler cache (ccache) goes without: the cache does not take precompiled
# headers without settings of its own, and caching already saves the time.
option(QUORVEL_PRECOMPILED_HEADERS "Precompile the test programs' common headers" ON)

set(QUORVEL_TEST_COMMON_HEADERS
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <filesystem> <functional> <map> <memory>
    <optional> <string> <thread> <vector>)
set(QUORVEL_TEST_QT_HEADERS <QApplication> <QTableView> <QTest>)

# quorvel_test_headers(TARGET [QT]): the common headers of TARGET, with Qt's when QT is given.
# Call it after the target's sources are all listed.
function(quorvel_test_headers target)
    if(NOT QUORVEL_PRECOMPILED_HEADERS OR CMAKE_CXX_COMPILER_LAUNCHER)
        return()
    endif()
    # A program of a file or two would parse the headers once either way.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources source_count)
    if(source_count LESS 3)
        return()
    endif()
    set(headers ${QUORVEL_TEST_COMMON_HEADERS})
    if("QT" IN_LIST ARGN)
        list(APPEND headers ${QUORVEL_TEST_QT_HEADERS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Read by cpack before it packages (through file(GENERATE), which writes the window module's path):
# the window's package's dependencies from dpkg-shlibdeps, run here on the module itself. CPack's
# own run of it would also give that package an ldconfig call, since the module lies beneath
# /usr/lib; but the module is dlopen()ed by its path and nothing the dynamic linker searches. To
# them come the window's own needs beyond libraries (cmake/install.cmake).
if(CPACK_GENERATOR STREQUAL "DEB")
    set(quorvel_shlibdeps_folder "$<TARGET_FILE_DIR:quorvel_window>/cpack-shlibdeps")
    # dpkg-shlibdeps reads a debian/control in its working folder; an empty one serves.
    file(WRITE "${quorvel_shlibdeps_folder}/debian/control" "")
    execute_process(
        COMMAND dpkg-shlibdeps -O "$<TARGET_FILE:quorvel_window>"
        WORKING_DIRECTORY "${quorvel_shlibdeps_folder}"
        OUTPUT_VARIABLE quorvel_shlibdeps RESULT_VARIABLE quorvel_shlibdeps_result
        ERROR_VARIABLE quorvel_shlibdeps_error)
    if(NOT quorvel_shlibdeps_result EQUAL 0 OR
       NOT quorvel_shlibdeps MATCHES "shlibs:Depends=([^\n]+)")
        message(FATAL_ERROR "dpkg-shlibdeps on the window's module failed: "
                            "${quorvel_shlibdeps_error}${quorvel_shlibdeps}")
    endif()
    set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_QUORVEL_WINDOW_RUNTIME_DEPENDS}")
endif()

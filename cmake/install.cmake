# What `cmake --install` puts on a Linux system, and the two Debian packages that cpack makes of
# it: quorvel-nox (the program, its manual page, its notes and the systemd units of the unattended
# run; no Qt, no X) and quorvel (the window's module, its desktop entry and icons, on top of the
# first).
# Nothing else (no tests, no test libraries) is installed.
include(GNUInstallDirs)

# The icon is drawn in code; the build writes it out as PNG files and as SVG (from the same shapes),
# so the installed icon is always the one the window shows and no image file in the repository can
# fall behind the code.
add_executable(linux_icons tools/linux_icons.cpp)
target_link_libraries(linux_icons PRIVATE quorvel_qt)
quorvel_warnings(linux_icons)
set(QUORVEL_ICON_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor)
set(QUORVEL_ICONS
    ${QUORVEL_ICON_FOLDER}/16x16/apps/quorvel.png
    ${QUORVEL_ICON_FOLDER}/32x32/apps/quorvel.png
    ${QUORVEL_ICON_FOLDER}/48x48/apps/quorvel.png
    ${QUORVEL_ICON_FOLDER}/256x256/apps/quorvel.png
    ${QUORVEL_ICON_FOLDER}/scalable/apps/quorvel.svg)
add_custom_command(OUTPUT ${QUORVEL_ICONS}
    # Qt keeps some memory until the process ends; a sanitized build must not fail on it.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:linux_icons>
            ${QUORVEL_ICON_FOLDER}
    DEPENDS linux_icons
    COMMENT "Drawing the program's icon into PNG files")
add_custom_target(quorvel_icons ALL DEPENDS ${QUORVEL_ICONS})

# The manual page and the Debian changelog are installed compressed, as Debian wants them: at the
# highest level, without the file's name and time, so that each build gives the same bytes.
find_program(QUORVEL_GZIP gzip REQUIRED)
set(QUORVEL_DIST_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/dist)
set(QUORVEL_MANUAL ${QUORVEL_DIST_FOLDER}/quorvel.1.gz)
set(QUORVEL_DEBIAN_CHANGELOG ${QUORVEL_DIST_FOLDER}/changelog.Debian.gz)
function(quorvel_gzip source output)
    get_filename_component(plain ${output} NAME_WLE)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${QUORVEL_DIST_FOLDER}/${plain}
        COMMAND ${QUORVEL_GZIP} -9nf ${QUORVEL_DIST_FOLDER}/${plain}
        DEPENDS ${source}
        COMMENT "Compressing ${plain}")
endfunction()
quorvel_gzip(${CMAKE_CURRENT_SOURCE_DIR}/dist/linux/quorvel.1 ${QUORVEL_MANUAL})
quorvel_gzip(${CMAKE_CURRENT_SOURCE_DIR}/dist/debian/changelog ${QUORVEL_DEBIAN_CHANGELOG})
add_custom_target(quorvel_compressed_docs ALL DEPENDS ${QUORVEL_MANUAL} ${QUORVEL_DEBIAN_CHANGELOG})

# The headless package: the program that install rules install (built with its files in the user's
# settings folder), its manual page, and the systemd units (the user's, and for /usr the system's
# template that runs as a named user), whose services name the program by its full path for the
# prefix that the install is given (cmake/install-units.cmake.in).
install(TARGETS quorvel_installed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT headless)
install(FILES ${QUORVEL_MANUAL} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT headless)
configure_file(cmake/install-units.cmake.in install-units.cmake @ONLY)
install(SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/install-units.cmake COMPONENT headless)

# The window's package. The module is loaded with dlopen() by its path, never by the dynamic
# linker's search: it is an ordinary file, not executable, and no ldconfig is run for it.
install(TARGETS quorvel_window LIBRARY DESTINATION ${QUORVEL_WINDOW_MODULE_DIR} COMPONENT window
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES dist/linux/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT window)
install(DIRECTORY ${QUORVEL_ICON_FOLDER} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        COMPONENT window)

# What only a Debian package holds: each package's licence in Debian's machine-readable format, its
# changelog, and its lintian overrides (why, in dist/debian/). A plain `cmake --install` leaves them
# out; cpack installs each component by name, and so takes them.
set(quorvel_components headless window)
set(quorvel_packages quorvel-nox quorvel)
foreach(component package IN ZIP_LISTS quorvel_components quorvel_packages)
    install(FILES dist/debian/copyright ${QUORVEL_DEBIAN_CHANGELOG}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
            COMPONENT ${component} EXCLUDE_FROM_ALL)
    install(FILES dist/debian/${package}.lintian-overrides RENAME ${package}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
            COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
# The headless package's notes on the machine that has no other: the account commands, the file
# format, and the recipes for systemd and cron. Short enough (under 4 kB) to stay uncompressed.
install(FILES dist/debian/README.Debian DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvel-nox
        COMPONENT headless EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Quorvel maintainers <maintainers@users.noreply.c-seed-13cac4b2.example>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvel)
# The install runs with the prefix /usr itself, into a staging folder by DESTDIR, so that the
# service's ExecStart names /usr/bin/quorvel, not the staging folder.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
# CPack strips with a plain strip, which keeps the .comment section (the compiler's name and
# version, some 40 bytes): lintian's info tag binary-has-unneeded-section stays, which only an
# objcopy of our own after CPack's install would remove.
set(CPACK_STRIP_FILES ON)
# Version 1.0-1: the Debian revision 1 of version 1.0, whose changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# One package per component, named as Debian names a program's builds with and without a window.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL headless window)
set(CPACK_DEBIAN_HEADLESS_PACKAGE_NAME quorvel-nox)
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME quorvel)
# The window's package depends on the headless one at exactly its own version.
set(CPACK_COMPONENT_WINDOW_DEPENDS headless)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Each description's first line is its synopsis; no line is longer than 80 characters.
string(CONCAT CPACK_DEBIAN_HEADLESS_DESCRIPTION
    "dynamic-DNS updater for schedulers, without a window\n"
    "Quorvel brings the address records of a list of dynamic-DNS accounts up to\n"
    "date. This package holds the program and its unattended run for schedulers\n"
    "(quorvel --update), which its systemd timers (a user's own, or the system's\n"
    "for a user that the administrator names) or cron start; it needs no display\n"
    "and pulls in no Qt or X library.\n"
    "\n"
    "The package quorvel adds the window.")
string(CONCAT CPACK_DEBIAN_WINDOW_DESCRIPTION
    "dynamic-DNS updater with a window for its account list\n"
    "Quorvel keeps a list of dynamic-DNS accounts and brings the address records\n"
    "of all of them up to date with one click. This package holds the window\n"
    "(Qt 6), its desktop entry and its icons; the program and its unattended run\n"
    "for schedulers are in quorvel-nox.")

# What the window needs beyond its libraries. A Chinese font, or every label is a row of boxes: the
# Qt packages bring none. The alternatives are Debian's fonts that cover GB2312, the first the one
# that Debian's desktops install (the Chinese desktop tasks and fonts-noto name it), so that a
# desktop that has it gets nothing more. And Qt's own translations, for the standard buttons and
# Qt's dialogs in Chinese (ui/linux/qt_translations). cmake/cpack-project.cmake adds them to what
# dpkg-shlibdeps finds (CPack hands every CPACK_ variable to it).
set(QUORVEL_CHINESE_FONT_PACKAGES
    fonts-noto-cjk fonts-wqy-microhei fonts-wqy-zenhei fonts-arphic-uming fonts-arphic-ukai)
list(JOIN QUORVEL_CHINESE_FONT_PACKAGES " | " QUORVEL_CHINESE_FONT_DEPENDS)
set(CPACK_QUORVEL_WINDOW_RUNTIME_DEPENDS "${QUORVEL_CHINESE_FONT_DEPENDS}, qt6-translations-l10n")

# dpkg-shlibdeps names the Debian packages of the libraries that each package's files link, with
# the versions that this build requires: libcurl and the C and C++ runtimes for the program, Qt 6
# for the window. The window's are found by cmake/cpack-project.cmake: CPack's own run would also
# make the window's package call ldconfig, for a module in a folder beneath /usr/lib.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SHLIBDEPS OFF)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/cpack-project.cmake
     INPUT ${CMAKE_CURRENT_SOURCE_DIR}/cmake/cpack-project.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack-project.cmake)
include(CPack)

# What `cmake --install` puts on a Linux system, and the Debian package that cpack makes of it:
# the program and its window's module, its desktop entry, its icon in the hicolor theme and the
# systemd user units of the unattended run. Nothing else (no tests, no test libraries) is installed.
include(GNUInstallDirs)

# The icon is drawn in code; the build writes it out as PNG files, so the installed icon is always
# the one the window shows and no image file in the repository can fall behind the code.
add_executable(linux_icons tools/linux_icons.cpp)
target_link_libraries(linux_icons PRIVATE quorvel_qt)
quorvel_warnings(linux_icons)
set(QUORVEL_ICON_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/icons/hicolor)
set(QUORVEL_ICONS
    ${QUORVEL_ICON_FOLDER}/16x16/apps/quorvel.png
    ${QUORVEL_ICON_FOLDER}/32x32/apps/quorvel.png
    ${QUORVEL_ICON_FOLDER}/48x48/apps/quorvel.png)
add_custom_command(OUTPUT ${QUORVEL_ICONS}
    # Qt keeps some memory until the process ends; a sanitized build must not fail on it.
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:linux_icons>
            ${QUORVEL_ICON_FOLDER}
    DEPENDS linux_icons
    COMMENT "Drawing the program's icon into PNG files")
add_custom_target(quorvel_icons ALL DEPENDS ${QUORVEL_ICONS})

install(TARGETS quorvel_installed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quorvel_window LIBRARY DESTINATION ${QUORVEL_WINDOW_MODULE_DIR})
install(FILES dist/linux/quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${QUORVEL_ICON_FOLDER} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# lib/systemd/user beneath the prefix, where systemd looks for the units of packages.
install(FILES dist/systemd/quorvel-update.service dist/systemd/quorvel-update.timer
        DESTINATION lib/systemd/user)

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps the address records of dynamic-DNS accounts current")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quorvel keeps a list of dynamic-DNS accounts and brings the address records of all of them "
    "up to date with one click, or unattended from a systemd timer or cron with quorvel --update.")
set(CPACK_PACKAGE_CONTACT "Quorvel maintainers <maintainers@users.noreply.c-seed-13cac4b2.example>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvel)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the Debian packages of the libraries the program links (Qt 6 Widgets,
# libcurl and what they need), with the versions that this build requires.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

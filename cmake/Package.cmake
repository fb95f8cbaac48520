# The Debian package of what Install.cmake installs:
#   cpack -G DEB --config build/CPackConfig.cmake   (or: cd build && cpack -G DEB)
# Its dependencies come from the shared libraries the programs link
# (dpkg-shlibdeps, from dpkg-dev); its binaries are stripped.
set(MUROKEY_PACKAGE_MAINTAINER "Murokey developers <developers@murokey.org>" CACHE STRING
    "Maintainer field of the Debian package: Name <address>")

set(CPACK_PACKAGE_NAME murokey)
set(CPACK_PACKAGE_VENDOR "Murokey developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MUROKEY_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "password manager that types logins into other programs")
set(CPACK_PACKAGE_DESCRIPTION
    "Murokey keeps logins, grouped in folders, in one vault file encrypted under a\n"
    "master password. A global hotkey (Ctrl+Alt+F) types the user name and password\n"
    "of the record whose title matches the window in front, and the command\n"
    "murokey --quick-login does the same from a desktop shortcut. It also has a\n"
    "password generator, a strength meter, search, a text report and printing.\n"
    "\n"
    "murokey-cli works on the same vaults from the command line.")
# One string (the pieces hold no semicolon, which would split them).
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MUROKEY_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform, so the program runs as a Wayland client in a
# Wayland session (without it, it falls back to X11 through Xwayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

include(CPack)

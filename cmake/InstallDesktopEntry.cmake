# Run by `cmake --install` (and by cpack): writes the menu entry with Exec
# naming the program where this install puts it, then installs it.
#   In: MUROKEY_DESKTOP_TEMPLATE, MUROKEY_DESKTOP_GENERATED, MUROKEY_BINDIR,
#       MUROKEY_APPLICATIONS_DIR (relative to the prefix), CMAKE_INSTALL_PREFIX.
set(bindir "${MUROKEY_BINDIR}")
if(NOT IS_ABSOLUTE "${bindir}")
  set(bindir "${CMAKE_INSTALL_PREFIX}/${bindir}")
endif()
set(MUROKEY_PROGRAM "${bindir}/murokey")
# Exec is split like a shell line: a path with blanks is quoted; characters
# that would need more than that are refused rather than written wrong.
if(MUROKEY_PROGRAM MATCHES "[\"'`$\\%]")
  message(FATAL_ERROR "the menu entry cannot name ${MUROKEY_PROGRAM}: "
                      "choose a prefix without quotes, backslashes, % or $")
elseif(MUROKEY_PROGRAM MATCHES "[ \t]")
  set(MUROKEY_PROGRAM "\"${MUROKEY_PROGRAM}\"")
endif()
configure_file("${MUROKEY_DESKTOP_TEMPLATE}" "${MUROKEY_DESKTOP_GENERATED}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${MUROKEY_APPLICATIONS_DIR}" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     FILES "${MUROKEY_DESKTOP_GENERATED}")

# Install rules: the programs into bin/, and beside them what a desktop and a
# terminal look for: the menu entry, the icon in the hicolor theme, the
# AppStream metainfo, the manual pages, bash completion for murokey-cli, and
# the copyright and changelog a Debian package carries. Nothing installed is
# read back by the programs (their pictures are compiled in), so an installed
# copy needs neither the source nor the build tree. Included at the end of
# the top-level CMakeLists.txt, once every target exists.
#   cmake --install build --prefix ~/.local
include(GNUInstallDirs)

# Folders created by the install get mode 0755 whatever the umask, as a
# package wants them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(MUROKEY_ASSETS ${PROJECT_SOURCE_DIR}/assets)
set(MUROKEY_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/murokey)
set(MUROKEY_GENERATED ${PROJECT_BINARY_DIR}/install)
# The metainfo names the component; its file name must say the same.
set(MUROKEY_APPSTREAM_ID org.murokey.Murokey)

# The changelog's latest entry is the release being built.
file(STRINGS ${MUROKEY_ASSETS}/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^murokey \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "assets/debian/changelog starts with '${changelog_top}'; "
                      "add an entry for version ${PROJECT_VERSION} at the top")
endif()
# So do the manual pages' headers and the metainfo's latest release: the
# version has one source, project(), and these files must follow it.
foreach(page murokey.1 murokey-cli.1)
  file(STRINGS ${MUROKEY_ASSETS}/man/${page} page_header LIMIT_COUNT 1)
  if(NOT page_header MATCHES "\"Murokey ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "assets/man/${page} starts with '${page_header}'; "
                        "its header must name \"Murokey ${PROJECT_VERSION}\"")
  endif()
endforeach()
file(STRINGS ${MUROKEY_ASSETS}/${MUROKEY_APPSTREAM_ID}.metainfo.xml latest_release
     REGEX "<release " LIMIT_COUNT 1)
if(NOT latest_release MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "the metainfo's latest release is '${latest_release}'; "
                      "add a release ${PROJECT_VERSION} at the top")
endif()

# Manual pages and the changelog, compressed as Debian wants them: gzip -9
# without a name or time stamp inside, so the same input gives the same bytes.
find_program(MUROKEY_GZIP gzip REQUIRED)
set(murokey_compressed "")
function(murokey_compress source target_name out_var)
  set(plain ${MUROKEY_GENERATED}/${target_name})
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${MUROKEY_GZIP} -9nf ${plain}
    DEPENDS ${source}
    COMMENT "Compressing ${target_name}"
    VERBATIM)
  set(${out_var} ${plain}.gz PARENT_SCOPE)
endfunction()

murokey_compress(${MUROKEY_ASSETS}/debian/changelog changelog changelog_gz)
list(APPEND murokey_compressed ${changelog_gz})
install(FILES ${changelog_gz} ${MUROKEY_ASSETS}/debian/copyright DESTINATION ${MUROKEY_DOCDIR})

if(TARGET murokey-cli)
  install(TARGETS murokey-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  murokey_compress(${MUROKEY_ASSETS}/man/murokey-cli.1 murokey-cli.1 cli_man)
  list(APPEND murokey_compressed ${cli_man})
  install(FILES ${cli_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${MUROKEY_ASSETS}/completion/murokey-cli
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
endif()

if(TARGET murokey)
  install(TARGETS murokey RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  murokey_compress(${MUROKEY_ASSETS}/man/murokey.1 murokey.1 program_man)
  list(APPEND murokey_compressed ${program_man})
  install(FILES ${program_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The menu entry names the installed program by its absolute path, written
  # when it is installed (the prefix of `cmake --install --prefix P`, /usr in
  # the package): KWin hands its window list and fake input only to a program
  # whose /proc/PID/exe is the first word of Exec, taken literally.
  install(CODE "
    set(MUROKEY_DESKTOP_TEMPLATE \"${MUROKEY_ASSETS}/murokey.desktop\")
    set(MUROKEY_DESKTOP_GENERATED \"${MUROKEY_GENERATED}/applications/murokey.desktop\")
    set(MUROKEY_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(MUROKEY_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake\")")
  install(FILES ${MUROKEY_ASSETS}/${MUROKEY_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icon: the SVG for any size, and PNGs rendered from it at build time
  # for the sizes desktops ask for.
  install(FILES ${MUROKEY_ASSETS}/murokey.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  set(MUROKEY_ICON_SIZES 16 22 24 32 48 64 128 256)
  find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
  add_executable(murokey_render_icon ${PROJECT_SOURCE_DIR}/cmake/RenderIcon.cpp)
  target_link_libraries(murokey_render_icon PRIVATE Qt6::Gui Qt6::Svg)
  set(icon_pngs "")
  foreach(size IN LISTS MUROKEY_ICON_SIZES)
    list(APPEND icon_pngs ${MUROKEY_GENERATED}/icons/${size}x${size}/murokey.png)
    install(FILES ${MUROKEY_GENERATED}/icons/${size}x${size}/murokey.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_command(OUTPUT ${icon_pngs}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:murokey_render_icon> ${MUROKEY_ASSETS}/murokey.svg
            ${MUROKEY_GENERATED}/icons ${MUROKEY_ICON_SIZES}
    DEPENDS murokey_render_icon ${MUROKEY_ASSETS}/murokey.svg
    COMMENT "Rendering the icon at ${MUROKEY_ICON_SIZES} pixels"
    VERBATIM)
  list(APPEND murokey_compressed ${icon_pngs})
endif()

add_custom_target(murokey_install_files ALL DEPENDS ${murokey_compressed})

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)

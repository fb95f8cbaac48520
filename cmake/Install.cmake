# Install rules: the programs into bin/, and for the desktop program its menu
# entry and its icon where desktops look for them. Included at the end of the
# top-level CMakeLists.txt, once every target exists.
#   cmake --install build --prefix ~/.local
include(GNUInstallDirs)

if(TARGET murokey-cli)
  install(TARGETS murokey-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(TARGET murokey)
  install(TARGETS murokey RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/assets/murokey.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/murokey.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

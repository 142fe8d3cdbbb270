# Installing qxrun like a package: the program, its manual page qxrun(1) made from the texts
# of --help, the bash completion and the sample regions; and a Debian package through CPack.

include(GNUInstallDirs)

add_executable(qxrun-manpage tools/manpage.cpp src/shell/Usage.cpp)
target_include_directories(qxrun-manpage PRIVATE src)
set(QXRUN_MANPAGE ${CMAKE_BINARY_DIR}/qxrun.1)
add_custom_command(
  OUTPUT ${QXRUN_MANPAGE} ${QXRUN_MANPAGE}.gz
  COMMAND qxrun-manpage ${PROJECT_VERSION} ${QXRUN_MANPAGE}
  COMMAND gzip -9nf -k ${QXRUN_MANPAGE}
  DEPENDS qxrun-manpage
  COMMENT "Writing the manual page qxrun.1")
add_custom_target(qxrun-manual ALL DEPENDS ${QXRUN_MANPAGE} ${QXRUN_MANPAGE}.gz)

install(TARGETS qxrun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window and terminal hosts: modules the program loads from its own directory.
install(TARGETS ${QXRUN_HOST_MODULES} LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QXRUN_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES dist/qxrun.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME qxrun)
install(FILES data/AFRICA.NET data/AFRICA.TRA data/AFRICA.CSV data/ASIA.NET data/ASIA.TRA
        DESTINATION ${CMAKE_INSTALL_DATADIR}/qxrun)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qxrun)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "qxrun maintainers <qxrun@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "truck-traffic simulation on a regional road network")
set(CPACK_PACKAGE_DESCRIPTION
    "A fleet of trucks collects tea along a road network; qxrun loads a region's network and\n traffic files, lists the links and plays the traffic back on a map, in a window, in a\n terminal or from a key script, and exports the data for other tools.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the program links come from dpkg-shlibdeps; the screen font is a package
# of its own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-data")
set(CPACK_STRIP_FILES ON)
include(CPack)

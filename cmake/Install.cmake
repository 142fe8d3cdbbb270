# Installing qxrun like a package: the program, its manual page qxrun(1) made from the texts
# of --help, the bash completion and the sample regions; and a Debian package through CPack.

include(GNUInstallDirs)

add_executable(qxrun-manpage tools/manpage.cpp src/app/Usage.cpp src/app/CommandTable.cpp)
target_include_directories(qxrun-manpage PRIVATE src)
set(QXRUN_MANPAGE ${CMAKE_BINARY_DIR}/qxrun.1)
add_custom_command(
  OUTPUT ${QXRUN_MANPAGE} ${QXRUN_MANPAGE}.gz
  COMMAND qxrun-manpage ${PROJECT_VERSION} ${QXRUN_MANPAGE}
  COMMAND gzip -9nf -k ${QXRUN_MANPAGE}
  DEPENDS qxrun-manpage
  COMMENT "Writing the manual page qxrun.1")
add_custom_target(qxrun-manual ALL DEPENDS ${QXRUN_MANPAGE} ${QXRUN_MANPAGE}.gz)

# The bash completion, made from the same command table as the parser and the help.
add_executable(qxrun-completion tools/completion.cpp src/app/Completion.cpp src/app/CommandTable.cpp)
target_include_directories(qxrun-completion PRIVATE src)
set(QXRUN_COMPLETION ${CMAKE_BINARY_DIR}/qxrun.bash-completion)
add_custom_command(
  OUTPUT ${QXRUN_COMPLETION}
  COMMAND qxrun-completion ${QXRUN_COMPLETION}
  DEPENDS qxrun-completion
  COMMENT "Writing the bash completion")
add_custom_target(qxrun-bash-completion ALL DEPENDS ${QXRUN_COMPLETION})

# Every file and directory gets its mode from here, whatever the umask of whoever installs
# or packages: a directory or program that others could write to would let them change what
# runs.
set(QXRUN_PROGRAM_MODE OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                       WORLD_EXECUTE)
set(QXRUN_FILE_MODE OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${QXRUN_PROGRAM_MODE})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${QXRUN_PROGRAM_MODE})

install(TARGETS qxrun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} PERMISSIONS ${QXRUN_PROGRAM_MODE})
# The window and terminal hosts: plug-ins, in the program's own library directory, which is
# the one place it loads them from.
install(TARGETS ${QXRUN_HOST_MODULES} LIBRARY DESTINATION lib/qxrun PERMISSIONS ${QXRUN_FILE_MODE})
install(FILES ${QXRUN_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        PERMISSIONS ${QXRUN_FILE_MODE})
install(FILES ${QXRUN_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME qxrun PERMISSIONS ${QXRUN_FILE_MODE})
# Debian policy's two documents of every package: the copyright and the changelog, gzipped
# without a time stamp so that the package is the same on every build.
set(QXRUN_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.Debian)
configure_file(dist/changelog.Debian.in ${QXRUN_CHANGELOG} @ONLY)
add_custom_command(
  OUTPUT ${QXRUN_CHANGELOG}.gz
  COMMAND gzip -9nf -k ${QXRUN_CHANGELOG}
  DEPENDS ${QXRUN_CHANGELOG}
  COMMENT "Compressing the Debian changelog")
add_custom_target(qxrun-changelog ALL DEPENDS ${QXRUN_CHANGELOG}.gz)
install(FILES dist/copyright ${QXRUN_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qxrun
        PERMISSIONS ${QXRUN_FILE_MODE})
install(FILES data/AFRICA.NET data/AFRICA.TRA data/AFRICA.CSV data/ASIA.NET data/ASIA.TRA
        DESTINATION ${CMAKE_INSTALL_DATADIR}/qxrun PERMISSIONS ${QXRUN_FILE_MODE})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qxrun)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "qxrun maintainers <qxrun@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "truck-traffic simulation on a regional road network")
set(CPACK_PACKAGE_DESCRIPTION
    "A fleet of trucks collects tea along a road network; qxrun loads a region's network and\ntraffic files, lists the links and plays the traffic back on a map, in a window, in a\nterminal or from a key script, and exports the data for other tools.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the program links come from dpkg-shlibdeps; the screen font is a package
# of its own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-data")
set(CPACK_STRIP_FILES ON)
include(CPack)

# Installation: `cmake --install BUILD --prefix PREFIX` (every path below is
# relative to the prefix, so any prefix works, DESTDIR included):
#   lib/kelbra/kelbra, lib/kelbra/kelbra-cli   the programs
#   lib/kelbra/KelbraServer.so                 the folder plug-in library
#   lib/kelbra/Cores/*.so                      the format handler libraries
#   bin/kelbra, bin/kelbra-cli                 links to the programs
#   share/kelbra/help/                         the help page
#   share/applications/kelbra.desktop          the desktop entry with the archive types
#   share/icons/hicolor/64x64/apps/kelbra.png  the program icon
# The programs sit beside their libraries because they look for them in their
# own folder (the resolved /proc/self/exe), as in the build's bin/.
include(GNUInstallDirs)

set(KELBRA_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/kelbra)

foreach(program IN ITEMS kelbra kelbra-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${KELBRA_INSTALL_DIR})
    install(CODE "
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(CREATE_LINK \"../${KELBRA_INSTALL_DIR}/${program}\"
           \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" SYMBOLIC)
      message(STATUS \"Installing: link \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")")
  endif()
endforeach()

if(TARGET KelbraServer)
  install(TARGETS KelbraServer LIBRARY DESTINATION ${KELBRA_INSTALL_DIR})
endif()
get_property(handlers GLOBAL PROPERTY KELBRA_HANDLER_TARGETS)
if(handlers)
  install(TARGETS ${handlers} LIBRARY DESTINATION ${KELBRA_INSTALL_DIR}/Cores)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/src/resources/help/KelbraMobile.htm
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kelbra/help)

install(FILES ${PROJECT_SOURCE_DIR}/src/resources/images/ProgramIcon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME kelbra.png)
# The desktop entry names the program by its installed path, known only at
# install time (InstallDesktopEntry.cmake writes it).
install(CODE "
  set(KELBRA_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/src/resources/desktop/kelbra.desktop.in\")
  set(KELBRA_BIN_SUBDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(KELBRA_APPLICATIONS_SUBDIR \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake)

# Run by `cmake --install`: writes share/applications/kelbra.desktop from its
# template with the installed program's path. The path is quoted only when it
# holds a character that needs quoting, since some launchers (xdg-mime among
# them) take quotes for part of the name. Escapes follow the desktop entry
# specification: inside the quotes " ` $ \ take a backslash, then every
# backslash of the value is doubled as in any string value; % is doubled.
set(program "${CMAKE_INSTALL_PREFIX}/${KELBRA_BIN_SUBDIR}/kelbra")
string(REPLACE "\\" "\\\\" tryexec "${program}")
string(REPLACE "%" "%%" exec "${program}")
string(REGEX MATCH "[] \t\n\"'\\><~|&;$*?#()`[]" reserved "${program}")
if(reserved)
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KELBRA_APPLICATIONS_SUBDIR}/kelbra.desktop")
message(STATUS "Installing: ${target}")
configure_file("${KELBRA_DESKTOP_TEMPLATE}" "${target}" @ONLY)

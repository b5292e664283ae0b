# The folder of the systemd user units (the daemon's and the GNOME Calls
# bridge's). A relative folder is taken below the installation prefix.
set(TOLLMETER_SYSTEMD_USER_UNIT_DIR "lib/systemd/user" CACHE STRING
  "Folder of the systemd user unit (relative: below the installation prefix)")

# tollmeter_install_naming_executable(TEMPLATE DESTINATION EXECUTABLE)
# Installs TEMPLATE (a file ending in .in) into DESTINATION without its .in,
# with @TOLLMETER_EXECUTABLE@ replaced by the full installed path of the
# program EXECUTABLE. The path is worked out when installing, not when
# configuring, so that `cmake --install build --prefix P` names P's program.
# DESTDIR stays out of the path (it is only where a package is staged).
# A '%' is doubled and a path with blanks is quoted, as both systemd units
# and desktop entries read them.
function(tollmeter_install_naming_executable template destination executable)
  get_filename_component(name "${template}" NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/install/${name}")
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(program "${CMAKE_INSTALL_BINDIR}/${executable}")
  else()
    set(program "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${executable}")
  endif()
  install(CODE "
    get_filename_component(TOLLMETER_EXECUTABLE \"${program}\" ABSOLUTE)
    string(REPLACE \"%\" \"%%\" TOLLMETER_EXECUTABLE \"\${TOLLMETER_EXECUTABLE}\")
    if(TOLLMETER_EXECUTABLE MATCHES \"[ \\t]\")
      set(TOLLMETER_EXECUTABLE \"\\\"\${TOLLMETER_EXECUTABLE}\\\"\")
    endif()
    configure_file(\"${template}\" \"${output}\" @ONLY)")
  install(FILES "${output}" DESTINATION "${destination}")
endfunction()

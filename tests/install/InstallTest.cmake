# cmake -DBUILD_DIR=... -DWORK_DIR=... -DWITH_APP=ON|OFF -DVERSION=... -DSTEP=...
#       -P InstallTest.cmake
#
# STEP install: installs the build twice, staged (DESTDIR=WORK_DIR/stage,
# prefix /opt/tollmeter) and into WORK_DIR/prefix dir (a prefix with a blank,
# other than the configured one), and checks where every file went and which
# programs the systemd unit and the desktop entry name.
# The other steps check the prefixed installation with the tools that judge
# such files, and run its programs; a step whose tool is missing prints
# "Skipped: ..." (the test counts as skipped).

set(staged_prefix /opt/tollmeter)
set(stage ${WORK_DIR}/stage)
set(prefix "${WORK_DIR}/prefix dir")
set(unit lib/systemd/user/tollwatch.service)
set(bridge_unit lib/systemd/user/tollphone-gnome-calls.service)
set(desktop share/applications/tollmeter.desktop)
set(manpage share/man/man1/tollmeter-cli.1)
# Every program's manual page.
set(manpages tollmeter-cli tollwatch tollphone)
if(WITH_APP)
  list(APPEND manpages tollmeter)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/InstalledTree.cmake)

function(skip tool package)
  message(STATUS "Skipped: ${tool} is not installed (Debian package ${package}; "
                 "scripts/deps installs it)")
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out
                  TIMEOUT 30)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARGN})
    fail("${command} failed (${status}):\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect_files root)
  set(files bin/tollwatch bin/tollphone bin/tollmeter-cli ${manpage} ${unit} ${bridge_unit}
      share/tollmeter/bundle/voxtally.db share/tollmeter/bundle/properties.plist
      share/tollmeter/locale/de/LC_MESSAGES/tollmeter.mo)
  foreach(page ${manpages})
    list(APPEND files share/man/man1/${page}.1)
  endforeach()
  if(WITH_APP)
    list(APPEND files bin/tollmeter ${desktop} share/icons/hicolor/128x128/apps/tollmeter.png
         share/tollmeter/images/tollmeter.png
         share/metainfo/io.github.tollmeter.Tollmeter.metainfo.xml)
    foreach(size ${icon_sizes})
      list(APPEND files share/icons/hicolor/${size}x${size}/apps/tollmeter.png)
    endforeach()
  endif()
  foreach(file ${files})
    if(NOT EXISTS "${root}/${file}")
      fail("not installed: ${root}/${file}")
    endif()
  endforeach()
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${WORK_DIR}")

  # Staged, as a package is built: everything lands below DESTDIR, and the
  # installed files name the programs where the package puts them.
  set(ENV{DESTDIR} "${stage}")
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix ${staged_prefix})
  unset(ENV{DESTDIR})
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
  foreach(file ${installed})
    if(NOT file MATCHES "^opt/tollmeter/")
      fail("installed outside the prefix: ${stage}/${file}")
    endif()
  endforeach()
  expect_files("${stage}${staged_prefix}")
  expect_line("${stage}${staged_prefix}/${unit}" "ExecStart=" "${staged_prefix}/bin/tollwatch")
  expect_line("${stage}${staged_prefix}/${bridge_unit}" "ExecStart="
              "${staged_prefix}/bin/tollphone bridge gnome-calls")
  if(WITH_APP)
    expect_line("${stage}${staged_prefix}/${desktop}" "Exec=" "${staged_prefix}/bin/tollmeter")
  endif()

  # Into a prefix chosen only when installing.
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
  expect_files("${prefix}")
  expect_line("${prefix}/${unit}" "ExecStart=" "\"${prefix}/bin/tollwatch\"")
  expect_line("${prefix}/${bridge_unit}" "ExecStart="
              "\"${prefix}/bin/tollphone\" bridge gnome-calls")
  if(WITH_APP)
    expect_line("${prefix}/${desktop}" "Exec=" "\"${prefix}/bin/tollmeter\"")
  endif()

elseif(STEP STREQUAL "SystemdUnitVerifies")
  find_program(SYSTEMD_ANALYZE systemd-analyze)
  if(NOT SYSTEMD_ANALYZE)
    skip(systemd-analyze systemd)
    return()
  endif()
  # A user manager's checks need a runtime folder; a private one keeps the
  # test away from a session's own. The unit's program must exist, so the
  # prefixed installation is the one checked.
  set(runtime ${WORK_DIR}/runtime)
  file(MAKE_DIRECTORY ${runtime})
  file(CHMOD ${runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(ENV{XDG_RUNTIME_DIR} ${runtime})
  foreach(checked "${prefix}/${unit}" "${prefix}/${bridge_unit}")
    run(${SYSTEMD_ANALYZE} verify --user --man=no "${checked}")
    if(NOT output STREQUAL "")
      fail("systemd-analyze verify complained about ${checked}:\n${output}")
    endif()
  endforeach()

elseif(STEP STREQUAL "DesktopEntryValidates")
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(NOT DESKTOP_FILE_VALIDATE)
    skip(desktop-file-validate desktop-file-utils)
    return()
  endif()
  foreach(file "${stage}${staged_prefix}/${desktop}" "${prefix}/${desktop}")
    run(${DESKTOP_FILE_VALIDATE} "${file}")
    if(NOT output STREQUAL "")
      fail("desktop-file-validate complained about ${file}:\n${output}")
    endif()
  endforeach()

elseif(STEP STREQUAL "InstalledProgramsTellTheirVersion")
  # Without a display: the application answers before it would need one.
  # The device root is the test's own, should a program start for real.
  set(programs tollwatch tollphone tollmeter-cli)
  if(WITH_APP)
    list(APPEND programs tollmeter)
  endif()
  expect_programs_tell_their_version("${prefix}/bin" ${programs})

elseif(STEP STREQUAL "ManPageRenders")
  # The installed manual pages, formatted as man shows them: groff's warnings
  # (all of them, -ww) and man's own would go to the error stream.
  find_program(MAN_EXE man)
  find_program(GROFF_EXE groff)
  if(NOT MAN_EXE AND NOT GROFF_EXE)
    skip(man man-db)
    return()
  endif()
  foreach(program ${manpages})
    set(page "${prefix}/share/man/man1/${program}.1")
    if(MAN_EXE)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat
                              ${MAN_EXE} --warnings=all -l "${page}"
                      RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE warnings TIMEOUT 30)
      if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
        fail("man -l ${page} (${status}):\n${warnings}")
      endif()
      # The page names its program and the version it was written for: the
      # project's.
      if(NOT text MATCHES "${program} +- +Tollmeter" OR NOT text MATCHES "EXIT STATUS" OR
         NOT text MATCHES "Tollmeter ${VERSION}")
        fail("man -l ${page} showed:\n${text}")
      endif()
    endif()
    if(GROFF_EXE)
      execute_process(COMMAND ${GROFF_EXE} -man -Tutf8 -ww -z "${page}"
                      RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE warnings TIMEOUT 30)
      if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
        fail("groff -man -ww ${page} (${status}):\n${warnings}")
      endif()
    endif()
  endforeach()

else()
  fail("unknown STEP ${STEP}")
endif()

# cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -DSTEP=...
#       -P PackageTest.cmake
#
# STEP build: builds the Debian package with dpkg-buildpackage from a copy of
# debian/ (so that nothing is written into the checkout or beside it), over
# the configured and built BUILD_DIR (TOLLMETER_BUILT_TREE), and unpacks it
# with dpkg-deb -x into WORK_DIR/root.
# The other steps judge that package: its files, its control fields, its
# AppStream metainfo (appstreamcli) and the package itself (lintian). A step
# whose tool is missing prints "Skipped: ..." (the test counts as skipped).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../install/InstalledTree.cmake)

set(root ${WORK_DIR}/root)
set(deb_file ${WORK_DIR}/package-file.txt)
set(skip_file ${WORK_DIR}/skipped.txt)
set(metainfo usr/share/metainfo/io.github.tollmeter.Tollmeter.metainfo.xml)
set(programs tollmeter tollwatch tollmeter-cli tollphone)

function(skip tool package)
  set(text "Skipped: ${tool} is not installed (Debian package ${package}; "
           "scripts/deps --with-package installs it)")
  string(JOIN "" text ${text})
  message(STATUS "${text}")
  if(STEP STREQUAL "build")
    file(WRITE ${skip_file} "${text}")
  endif()
endfunction()

function(run)
  cmake_parse_arguments(ARG "" "IN" "" ${ARGN})
  if(NOT ARG_IN)
    set(ARG_IN ${WORK_DIR})
  endif()
  execute_process(COMMAND ${ARG_UNPARSED_ARGUMENTS} WORKING_DIRECTORY ${ARG_IN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 280)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARG_UNPARSED_ARGUMENTS})
    fail("${command} failed (${status}):\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# The package the build step made, or a skip when it could not make one for
# want of a tool.
function(built_package out)
  if(EXISTS ${skip_file})
    file(READ ${skip_file} text)
    message(STATUS "${text}")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  if(NOT EXISTS ${deb_file})
    fail("no package was built (Package.BuildsFromTheBuildTree failed)")
  endif()
  file(READ ${deb_file} deb)
  set(${out} "${deb}" PARENT_SCOPE)
endfunction()

# The width and height of a PNG file, from its IHDR chunk.
function(png_size file width_out height_out)
  file(READ "${file}" signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    fail("${file} is not a PNG file")
  endif()
  file(READ "${file}" header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 width)
  string(SUBSTRING "${header}" 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  set(${width_out} ${width} PARENT_SCOPE)
  set(${height_out} ${height} PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "build")
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(MAKE_DIRECTORY "${WORK_DIR}/source")
  foreach(tool dpkg-buildpackage:dpkg-dev dh:debhelper)
    string(REPLACE ":" ";" tool ${tool})
    list(GET tool 0 name)
    list(GET tool 1 package)
    find_program(found_${name} ${name})
    if(NOT found_${name})
      skip(${name} ${package})
      return()
    endif()
  endforeach()
  # dpkg-buildpackage writes the package beside the folder it builds in: a
  # folder of the test's own holding only debian/.
  file(COPY "${SOURCE_DIR}/debian" DESTINATION "${WORK_DIR}/source")
  run(${CMAKE_COMMAND} -E env TOLLMETER_BUILT_TREE=${BUILD_DIR}
      "DEB_BUILD_OPTIONS=noautodbgsym nocheck" --unset=MAKEFLAGS --unset=DESTDIR
      ${found_dpkg-buildpackage} --build=binary --no-sign
      IN "${WORK_DIR}/source")
  file(GLOB debs "${WORK_DIR}/tollmeter_*.deb")
  list(LENGTH debs count)
  if(NOT count EQUAL 1)
    fail("dpkg-buildpackage made no package tollmeter_*.deb (${debs}):\n${output}")
  endif()
  run(dpkg-deb -x ${debs} "${root}")
  file(WRITE ${deb_file} "${debs}")

elseif(STEP STREQUAL "HoldsEveryFile")
  built_package(deb)
  if(deb STREQUAL "")
    return()
  endif()
  set(files usr/lib/systemd/user/tollwatch.service
      usr/lib/systemd/user/tollphone-gnome-calls.service
      usr/share/applications/tollmeter.desktop ${metainfo}
      usr/share/tollmeter/bundle/voxtally.db usr/share/tollmeter/bundle/properties.plist
      usr/share/tollmeter/images/tollmeter.png
      usr/share/doc/tollmeter/copyright usr/share/doc/tollmeter/changelog.gz)
  foreach(program ${programs})
    list(APPEND files usr/bin/${program} usr/share/man/man1/${program}.1.gz)
  endforeach()
  foreach(size ${icon_sizes})
    list(APPEND files usr/share/icons/hicolor/${size}x${size}/apps/tollmeter.png)
  endforeach()
  # A catalogue for every translation of the tree.
  file(GLOB po_files "${SOURCE_DIR}/resources/po/*.po")
  if(po_files STREQUAL "")
    fail("no translations in ${SOURCE_DIR}/resources/po")
  endif()
  foreach(po ${po_files})
    get_filename_component(lang "${po}" NAME_WE)
    list(APPEND files usr/share/tollmeter/locale/${lang}/LC_MESSAGES/tollmeter.mo)
  endforeach()
  set(missing "")
  foreach(file ${files})
    if(NOT EXISTS "${root}/${file}")
      string(APPEND missing "\n  ${file}")
    endif()
  endforeach()
  if(NOT missing STREQUAL "")
    fail("not in the package ${deb}:${missing}")
  endif()

  # Everything below /usr, owned by root, the programs executable by all.
  run(dpkg-deb --contents ${deb})
  string(REPLACE "\n" ";" entries "${output}")
  foreach(entry ${entries})
    if(entry STREQUAL "")
      continue()
    endif()
    if(NOT entry MATCHES "^[-dl][rwx-]+ root/root +[0-9]+ [0-9-]+ [0-9:]+ \\./(usr/.*)?$")
      fail("a file outside /usr or not owned by root:\n  ${entry}")
    endif()
  endforeach()
  foreach(program ${programs})
    if(NOT output MATCHES "(^|\n)-rwxr-xr-x [^\n]* \\./usr/bin/${program}\n")
      fail("usr/bin/${program} is not an executable file of mode 0755:\n${output}")
    endif()
  endforeach()

  # Each icon is of the size its folder says.
  foreach(size ${icon_sizes})
    png_size("${root}/usr/share/icons/hicolor/${size}x${size}/apps/tollmeter.png" width height)
    if(NOT width EQUAL size OR NOT height EQUAL size)
      fail("the ${size}x${size} icon is ${width}x${height}")
    endif()
  endforeach()

  # The unit and the desktop entry name the package's programs.
  expect_line("${root}/usr/lib/systemd/user/tollwatch.service" "ExecStart=" "/usr/bin/tollwatch")
  expect_line("${root}/usr/lib/systemd/user/tollphone-gnome-calls.service" "ExecStart="
              "/usr/bin/tollphone bridge gnome-calls")
  expect_line("${root}/usr/share/applications/tollmeter.desktop" "Exec=" "/usr/bin/tollmeter")

elseif(STEP STREQUAL "UnpackedProgramsTellTheirVersion")
  built_package(deb)
  if(deb STREQUAL "")
    return()
  endif()
  # The stripped programs of the package still start (and the application
  # answers before it would need a display).
  expect_programs_tell_their_version("${root}/usr/bin" ${programs})

elseif(STEP STREQUAL "NamesItsDependencies")
  built_package(deb)
  if(deb STREQUAL "")
    return()
  endif()
  foreach(field Package Version Architecture Depends)
    run(dpkg-deb --field ${deb} ${field})
    string(STRIP "${output}" value_${field})
  endforeach()
  if(NOT value_Package STREQUAL "tollmeter")
    fail("Package: ${value_Package}")
  endif()
  # debian/changelog gives the package's version: the project's.
  if(NOT value_Version STREQUAL "${VERSION}")
    fail("Version: ${value_Version}, the project is ${VERSION} (debian/changelog)")
  endif()
  run(dpkg-architecture --query DEB_HOST_ARCH)
  string(STRIP "${output}" arch)
  if(NOT value_Architecture STREQUAL arch)
    fail("Architecture: ${value_Architecture}, built on ${arch}")
  endif()
  # The libraries the programs link, found by dpkg-shlibdeps: the packages
  # that hold them here.
  run(dpkg-architecture --query DEB_HOST_MULTIARCH)
  string(STRIP "${output}" multiarch)
  foreach(library libc.so.6 libsqlite3.so.0 libQt6Widgets.so.6)
    run(dpkg-query --search "*/${multiarch}/${library}")
    string(REGEX MATCH "^[^:,]+" holder "${output}")
    if(NOT value_Depends MATCHES "(^|, )${holder}( |,|$)")
      fail("Depends does not name ${holder}, which holds ${library}:\n  ${value_Depends}")
    endif()
  endforeach()
  # What they load without linking it: Qt's platform plugins (the window) and
  # the fonts of the toolkit's look.
  foreach(dependency qt6-qpa-plugins fonts-dejavu-core)
    if(NOT value_Depends MATCHES "(^|, )${dependency}( |,|$)")
      fail("Depends does not name ${dependency}:\n  ${value_Depends}")
    endif()
  endforeach()

elseif(STEP STREQUAL "MetainfoValidates")
  built_package(deb)
  if(deb STREQUAL "")
    return()
  endif()
  find_program(APPSTREAMCLI appstreamcli)
  if(NOT APPSTREAMCLI)
    skip(appstreamcli appstream)
    return()
  endif()
  set(file "${root}/${metainfo}")
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --explain "${file}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 60)
  if(NOT status EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
    fail("appstreamcli validate ${file} (${status}):\n${out}")
  endif()

  file(READ "${file}" xml)
  # What it launches is the package's desktop entry.
  if(NOT xml MATCHES "<launchable type=\"desktop-id\">([^<]+)</launchable>")
    fail("${file} names no desktop entry to launch")
  endif()
  if(NOT EXISTS "${root}/usr/share/applications/${CMAKE_MATCH_1}")
    fail("${file} launches ${CMAKE_MATCH_1}, which the package does not hold")
  endif()
  # Every program it says it provides is in the package, and every program
  # of the package is provided.
  string(REGEX MATCHALL "<binary>[^<]+</binary>" binaries "${xml}")
  string(REGEX REPLACE "</?binary>" "" binaries "${binaries}")
  foreach(binary ${binaries})
    if(NOT EXISTS "${root}/usr/bin/${binary}")
      fail("${file} provides ${binary}, which is not in usr/bin")
    endif()
  endforeach()
  foreach(program ${programs})
    if(NOT program IN_LIST binaries)
      fail("${file} does not list ${program} among the binaries it provides")
    endif()
  endforeach()
  # The newest release, listed first, is this version.
  if(NOT xml MATCHES "<release version=\"([^\"]+)\"")
    fail("${file} lists no release")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    fail("${file}'s newest release is ${CMAKE_MATCH_1}, the project is ${VERSION}")
  endif()
  # Each screenshot is a file of the tree (the address is the file's on the
  # project's main branch) of the size the metainfo gives.
  string(REGEX MATCHALL "<image [^>]*>[^<]+</image>" images "${xml}")
  if(images STREQUAL "")
    fail("${file} shows no screenshot")
  endif()
  foreach(image ${images})
    if(NOT image MATCHES
       "width=\"([0-9]+)\" height=\"([0-9]+)\">https://raw\\.githubusercontent\\.com/[^/]+/[^/]+/main/([^<]+)<")
      fail("${file}: a screenshot without its size or not a file of the main branch:\n  ${image}")
    endif()
    set(width ${CMAKE_MATCH_1})
    set(height ${CMAKE_MATCH_2})
    set(picture "${SOURCE_DIR}/${CMAKE_MATCH_3}")
    if(NOT EXISTS "${picture}")
      fail("${file} shows ${CMAKE_MATCH_3}, which is not in the tree")
    endif()
    png_size("${picture}" real_width real_height)
    if(NOT real_width EQUAL width OR NOT real_height EQUAL height)
      fail("${picture} is ${real_width}x${real_height}, the metainfo says ${width}x${height}")
    endif()
  endforeach()

elseif(STEP STREQUAL "LintianFindsNoErrors")
  built_package(deb)
  if(deb STREQUAL "")
    return()
  endif()
  find_program(LINTIAN lintian)
  if(NOT LINTIAN)
    skip(lintian lintian)
    return()
  endif()
  execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${deb}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 280)
  # Its warnings are in the test's output; only its errors fail the test.
  message(STATUS "lintian ${deb} (${status}):\n${out}")
  if(NOT status EQUAL 0 OR out MATCHES "(^|\n)E: ")
    fail("lintian found errors in ${deb} (${status}):\n${out}")
  endif()

else()
  fail("unknown STEP ${STEP}")
endif()

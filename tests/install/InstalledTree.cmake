# What the checks of an installed tree share, included by InstallTest.cmake
# (cmake --install into a prefix) and PackageTest.cmake (the unpacked Debian
# package).

# Every fixed size of the hicolor theme that a desktop looks in for an
# application icon.
set(icon_sizes 16 22 24 32 48 64 128 256)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# The lines of `file` that start with `key`.
function(expect_line file key expected)
  file(STRINGS "${file}" lines REGEX "^${key}")
  if(NOT lines STREQUAL "${key}${expected}")
    fail("${file}: expected the line\n  ${key}${expected}\nfound\n  ${lines}")
  endif()
endfunction()

# Each of `programs` in `bindir` starts and prints "NAME VERSION", without a
# display (the application answers before it would need one) and on the
# test's own device root, should a program start for real.
function(expect_programs_tell_their_version bindir)
  foreach(program ${ARGN})
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
              --unset=QT_QPA_PLATFORM TOLLMETER_DEVICE_ROOT=${WORK_DIR}/device
              "${bindir}/${program}" --version
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 30)
    if(NOT status EQUAL 0)
      fail("${bindir}/${program} --version failed (${status}):\n${out}")
    endif()
    if(NOT out STREQUAL "${program} ${VERSION}\n")
      fail("${bindir}/${program} --version printed:\n${out}")
    endif()
  endforeach()
endfunction()

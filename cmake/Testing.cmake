include(GoogleTest)

# tollmeter_add_test(NAME SOURCES... [SCREEN] [LIBS libs...])
# Registers one GoogleTest executable with CTest. SCREEN tests run on Qt's
# offscreen platform.
function(tollmeter_add_test name)
  cmake_parse_arguments(ARG "SCREEN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tollmeter_build_options tollmeter_testsupport ${ARG_LIBS}
    GTest::gtest GTest::gtest_main)
  set(env "TOLLMETER_TEST_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  if(ARG_SCREEN)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
    target_compile_options(${name} PRIVATE
      -include ${CMAKE_SOURCE_DIR}/tests/support/QtTestPrinters.h)
  endif()
  # Each parameterised case is named by its suite's name generator; without
  # NO_PRETTY_VALUES the test names would also carry the printed parameter
  # (for a plain struct, its raw bytes).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# Every folder of the source tree is a floor with a target of its own, and
# code names a header with its folder: `#include "engine/CallHelper.h"`.
#
# tollmeter_floor(<target> <folder>) gives <target>, and every target that
# links it, the include root of <folder>: a folder of the build that holds a
# link to <folder> and nothing else. A target therefore reaches the headers
# of its own folder and of the floors it links, and no others: an include of
# app/ from reports/ does not compile, since tollmeter_reports does not link
# the application.
function(tollmeter_floor target folder)
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
    message(FATAL_ERROR "tollmeter_floor: no folder ${folder} in the source tree")
  endif()
  string(REPLACE "/" "+" name ${folder})
  set(root ${CMAKE_BINARY_DIR}/floors/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

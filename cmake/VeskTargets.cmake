# Helpers shared by every area of the build.

# Flags for all of our own code. char is unsigned on the phone, so it is here too;
# no fused multiply-add so that judgement and replays match across x86 and Arm.
add_library(vesk_flags INTERFACE)
target_compile_options(vesk_flags INTERFACE
  -Wall -Wextra -Werror -funsigned-char -ffp-contract=off
  # GCC only: clang has no such pass to turn off and rejects the flag.
  $<$<CXX_COMPILER_ID:GNU>:-fno-lifetime-dse>)
target_include_directories(vesk_flags INTERFACE
  "${CMAKE_SOURCE_DIR}"
  "${CMAKE_SOURCE_DIR}/jni/src/Classes"
  "${CMAKE_BINARY_DIR}/generated")

set_property(GLOBAL PROPERTY VESK_OBJECT_LIBS "")
set_property(GLOBAL PROPERTY VESK_LINK_LIBS "")

# vesk_object_library(NAME SOURCES ... [LINK ...])
# One area of the library. Its objects go into libvesk.so and into the tests that
# name it; LINK lists the outside libraries (and other areas) it needs.
function(vesk_object_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} OBJECT ${A_SOURCES})
  target_link_libraries(${name} PUBLIC vesk_flags ${A_LINK})
  set_property(GLOBAL APPEND PROPERTY VESK_OBJECT_LIBS ${name})
  foreach(_l IN LISTS A_LINK)
    if(NOT _l MATCHES "^vesk_")
      set_property(GLOBAL APPEND PROPERTY VESK_LINK_LIBS ${_l})
    endif()
  endforeach()
endfunction()

function(vesk_add_shared_library)
  get_property(_objs GLOBAL PROPERTY VESK_OBJECT_LIBS)
  get_property(_libs GLOBAL PROPERTY VESK_LINK_LIBS)
  list(REMOVE_DUPLICATES _libs)
  set(_obj_exprs "")
  foreach(_o IN LISTS _objs)
    list(APPEND _obj_exprs "$<TARGET_OBJECTS:${_o}>")
  endforeach()
  add_library(vesk SHARED ${_obj_exprs})
  target_link_libraries(vesk PRIVATE vesk_flags ${_libs})
  target_link_options(vesk PRIVATE
    "-Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/libvesk.map" -Wl,--no-undefined)
  set_target_properties(vesk PROPERTIES LINK_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/libvesk.map")
endfunction()

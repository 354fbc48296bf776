# Helpers shared by every area of the build: vesk_object_library (one area), vesk_link_areas and
# vesk_collect_areas (a test, benchmark, tool or fuzz target with the areas it needs),
# vesk_add_area_checks (the area link check) and vesk_add_shared_library (libvesk.so).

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
# One area of the library. Its objects go into libvesk.so and into whatever links the area through
# vesk_link_areas. LINK declares exactly what its sources use: the areas (vesk_*) and the outside
# libraries. The area link check (vesk_add_area_checks) fails on a use that is not declared, also on one
# that only a declared area declares in turn, and on a declared area that is not used; areas must not
# link each other in a circle.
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

# vesk_collect_areas(OUT items...)
# Sets OUT to the items and everything they link, transitively: areas and other object libraries
# (whose objects a program must link itself, as CMake passes objects on only to a direct dependent),
# static and shared libraries, imported targets. Each appears once, in the order first met.
function(vesk_collect_areas out)
  set(_seen "")
  set(_todo ${ARGN})
  while(_todo)
    list(POP_FRONT _todo _l)
    if(_l IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_l})
    if(TARGET ${_l})
      get_target_property(_type ${_l} TYPE)
      if(_type STREQUAL "OBJECT_LIBRARY")
        get_target_property(_links ${_l} LINK_LIBRARIES)
        if(_links)
          list(APPEND _todo ${_links})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# vesk_link_areas(TARGET items...)
# Links a program (test, benchmark, tool, fuzz target) with the objects of the named areas and of every
# area they use, and with the outside libraries of all of them. Naming the top areas is enough.
function(vesk_link_areas target)
  vesk_collect_areas(_all ${ARGN})
  target_link_libraries(${target} PRIVATE ${_all})
endfunction()

# vesk_add_area_checks()
# The area link check, run by the ctest test "area_links" (cmake/VeskAreaLinks.cmake). For each area a
# shared object of its objects alone is linked with -Wl,--no-undefined against only what the area
# declares (the other areas as their own check objects). A use of an area or an outside library that
# the area does not declare itself leaves a symbol undefined and fails the link: the linker takes no
# symbol from a library that only a declared one needs. Linked with --as-needed, a declared area whose
# check object is not needed is one the area does not use, and fails the check too.
function(vesk_add_area_checks)
  get_property(_areas GLOBAL PROPERTY VESK_OBJECT_LIBS)
  set(_checks "")
  set(_manifest "")
  foreach(_a IN LISTS _areas)
    # LINK, and whatever was added to the area with target_link_libraries since.
    get_target_property(_declared ${_a} LINK_LIBRARIES)
    set(_libs "")
    set(_uses "")
    foreach(_l IN LISTS _declared)
      if(_l IN_LIST _areas)
        list(APPEND _libs ${_l}_links)
        list(APPEND _uses ${_l})
      else()
        list(APPEND _libs ${_l})
      endif()
    endforeach()
    add_library(${_a}_links SHARED EXCLUDE_FROM_ALL "$<TARGET_OBJECTS:${_a}>")
    target_link_libraries(${_a}_links PRIVATE ${_libs})
    target_link_options(${_a}_links PRIVATE -Wl,--no-undefined -Wl,--as-needed)
    list(APPEND _checks ${_a}_links)
    string(JOIN "," _uses_text ${_uses})
    string(APPEND _manifest "${_a}|${_uses_text}|$<TARGET_FILE:${_a}_links>\n")
  endforeach()
  add_custom_target(vesk_area_links DEPENDS ${_checks})
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/area_links.txt" CONTENT "${_manifest}")
  find_program(VESK_READELF NAMES readelf "${CMAKE_READELF}" REQUIRED)
  add_test(NAME area_links
    COMMAND "${CMAKE_COMMAND}" "-DBUILD_DIR=${CMAKE_BINARY_DIR}" "-DGENERATOR=${CMAKE_GENERATOR}"
      "-DMANIFEST=${CMAKE_CURRENT_BINARY_DIR}/area_links.txt" "-DREADELF=${VESK_READELF}"
      -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VeskAreaLinks.cmake")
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

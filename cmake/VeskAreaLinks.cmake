# The area link check (see vesk_add_area_checks in VeskTargets.cmake): builds every area's check object,
# then compares the areas each one needs with those its area declares.
# cmake -DBUILD_DIR=... -DGENERATOR=... -DMANIFEST=... -DREADELF=... -P VeskAreaLinks.cmake

cmake_minimum_required(VERSION 3.25)

# Keep going, so that one run reports every area that fails to link.
set(_keep_going "")
if(GENERATOR MATCHES "Ninja")
  set(_keep_going -- -k 0)
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target vesk_area_links ${_keep_going}
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "an area uses what it does not declare:\n${_out}")
endif()

file(STRINGS "${MANIFEST}" _lines)
set(_unused "")
foreach(_line IN LISTS _lines)
  string(REPLACE "|" ";" _f "${_line}")
  list(GET _f 0 _area)
  list(GET _f 1 _declared)
  list(GET _f 2 _file)
  string(REPLACE "," ";" _declared "${_declared}")
  execute_process(COMMAND "${READELF}" -d "${_file}" OUTPUT_VARIABLE _dyn RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "cannot read ${_file}")
  endif()
  foreach(_d IN LISTS _declared)
    if(NOT _dyn MATCHES "\\[lib${_d}_links\\.so\\]")
      list(APPEND _unused "${_area} declares ${_d} but uses nothing of it")
    endif()
  endforeach()
endforeach()
if(_unused)
  string(JOIN "\n" _msg ${_unused})
  message(FATAL_ERROR "${_msg}")
endif()

# Runs the link check of tests/areas/selftest (areas a <- b <- c) once per case and compares the
# outcome: c must declare every area it uses itself, also one that b already declares, and no area it
# does not use.
# cmake -DVESK_SOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=... -DCTEST_COMMAND=... -P LinkCheckSelfTest.cmake

cmake_minimum_required(VERSION 3.25)

# name | what c declares | what c uses | expected outcome
set(_cases
  "declared|vesk_b|B|pass"
  "undeclared|none|B|fail"
  "only-through-another-area|vesk_b|B,A|fail"
  "both-declared|vesk_b,vesk_a|B,A|pass"
  "declared-but-unused|vesk_b,vesk_a|B|fail")

set(_failures "")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _f "${_case}")
  list(GET _f 0 _name)
  list(GET _f 1 _link)
  list(GET _f 2 _uses)
  list(GET _f 3 _expect)
  set(_dir "${WORK_DIR}/${_name}")
  file(REMOVE_RECURSE "${_dir}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
      "-DVESK_SOURCE_DIR=${VESK_SOURCE_DIR}" "-DC_LINK=${_link}" "-DC_USES=${_uses}"
      -S "${VESK_SOURCE_DIR}/tests/areas/selftest" -B "${_dir}"
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    list(APPEND _failures "${_name}: configure failed:\n${_out}")
    continue()
  endif()
  execute_process(
    COMMAND "${CTEST_COMMAND}" --test-dir "${_dir}" -R "^area_links$" --output-on-failure
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(_rc EQUAL 0)
    set(_got pass)
  else()
    set(_got fail)
  endif()
  message(STATUS "${_name}: ${_got}")
  if(NOT _got STREQUAL _expect)
    list(APPEND _failures "${_name}: expected ${_expect}, got ${_got}:\n${_out}")
  elseif(_got STREQUAL "fail" AND NOT _out MATCHES "undefined reference|uses nothing of it")
    list(APPEND _failures "${_name}: failed, but not for an undeclared or unused area:\n${_out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
if(_failures)
  string(JOIN "\n" _msg ${_failures})
  message(FATAL_ERROR "${_msg}")
endif()

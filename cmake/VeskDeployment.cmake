# Reads the deployment settings at configure time and generates the one source
# that carries them. The values are stored masked so they do not appear as plain
# strings in the library; the generated file lives only in the build tree.

function(_vesk_ini_value file section key out)
  # Read as text and split by hand: CMake list handling would split lines at ';'
  # and join lines across an unbalanced '[' or ']' or after a trailing backslash, so
  # those characters are kept out of the list and put back into the value.
  file(READ "${file}" _text)
  string(REPLACE "\\" "<vesk-bs>" _text "${_text}")
  string(REPLACE "[" "<vesk-lb>" _text "${_text}")
  string(REPLACE "]" "<vesk-rb>" _text "${_text}")
  string(REPLACE ";" "<vesk-sc>" _text "${_text}")
  string(REPLACE "\r" "" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_cur "")
  foreach(_l IN LISTS _lines)
    string(STRIP "${_l}" _l)
    if(_l MATCHES "^(<vesk-sc>|#)" OR _l STREQUAL "")
      continue()
    endif()
    if(_l MATCHES "^<vesk-lb>(.+)<vesk-rb>$")
      set(_cur "${CMAKE_MATCH_1}")
    elseif(_cur STREQUAL section AND _l MATCHES "^([^=]+)=(.*)$")
      string(STRIP "${CMAKE_MATCH_1}" _k)
      string(STRIP "${CMAKE_MATCH_2}" _v)
      if(_k STREQUAL key)
        string(REPLACE "<vesk-lb>" "[" _v "${_v}")
        string(REPLACE "<vesk-rb>" "]" _v "${_v}")
        string(REPLACE "<vesk-sc>" ";" _v "${_v}")
        string(REPLACE "<vesk-bs>" "\\" _v "${_v}")
        set(${out} "${_v}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  message(FATAL_ERROR "deployment settings: [${section}] ${key} is missing in ${file}")
endfunction()

function(_vesk_masked_bytes value mask out)
  string(LENGTH "${value}" _n)
  set(_bytes "")
  if(_n GREATER 0)
    math(EXPR _last "${_n} - 1")
    foreach(_i RANGE ${_last})
      string(SUBSTRING "${value}" ${_i} 1 _c)
      string(HEX "${_c}" _h)
      math(EXPR _b "(0x${_h} ^ (${mask} + ${_i} * 29)) & 0xFF" OUTPUT_FORMAT HEXADECIMAL)
      string(APPEND _bytes "${_b}, ")
    endforeach()
  endif()
  set(${out} "${_bytes}" PARENT_SCOPE)
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VESK_DEPLOYMENT}")
if(NOT EXISTS "${VESK_DEPLOYMENT}")
  message(FATAL_ERROR "deployment settings not found: ${VESK_DEPLOYMENT}")
endif()

set(_vesk_dep_items
  "archive password 16 ArchivePassword"
  "cipher key 32 AesKey"
  "cipher iv 16 AesIv"
  "cipher query_tag 17 QueryTag"
  "cipher purchase_tag 17 PurchaseTag")
set(_tables "")
set(_cases "")
set(_mask 0x5A)
foreach(_item IN LISTS _vesk_dep_items)
  string(REPLACE " " ";" _parts "${_item}")
  list(GET _parts 0 _sec)
  list(GET _parts 1 _key)
  list(GET _parts 2 _len)
  list(GET _parts 3 _enum)
  _vesk_ini_value("${VESK_DEPLOYMENT}" ${_sec} ${_key} _val)
  string(LENGTH "${_val}" _n)
  if(NOT _n EQUAL _len)
    message(FATAL_ERROR "deployment settings: [${_sec}] ${_key} must be ${_len} characters")
  endif()
  # The archive password, the key and the IV are ASCII letters and digits (the
  # server and the archive tools expect exactly that form).
  if(NOT _enum MATCHES "Tag$" AND NOT _val MATCHES "^[A-Za-z0-9]+$")
    message(FATAL_ERROR "deployment settings: [${_sec}] ${_key} must be ASCII letters and digits")
  endif()
  if(NOT _val MATCHES "^[!-~]+$")
    message(FATAL_ERROR "deployment settings: [${_sec}] ${_key} must be printable ASCII without spaces")
  endif()
  _vesk_masked_bytes("${_val}" ${_mask} _b)
  string(APPEND _tables "const unsigned char k${_enum}[] = {${_b}};\n")
  string(APPEND _cases "    case Value::${_enum}: return unmask(k${_enum}, sizeof k${_enum}, ${_mask});\n")
  math(EXPR _mask "(${_mask} * 7 + 13) & 0xFF")
endforeach()

set(VESK_DEPLOYMENT_TABLES "${_tables}")
set(VESK_DEPLOYMENT_CASES "${_cases}")
configure_file("${CMAKE_SOURCE_DIR}/cmake/deployment_values.cpp.in"
               "${CMAKE_BINARY_DIR}/generated/deployment_values.cpp" @ONLY)
vesk_object_library(vesk_deployment
  SOURCES "${CMAKE_BINARY_DIR}/generated/deployment_values.cpp")

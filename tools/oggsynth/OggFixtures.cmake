# Ogg Vorbis fixtures made at build time by vesk-oggsynth.
#
# vesk_ogg_fixture(<out> <vesk-oggsynth arguments>...)
#   Adds, in the calling directory, a custom command that writes <out> (a path
#   relative to CMAKE_CURRENT_BINARY_DIR, or absolute) with
#   `vesk-oggsynth <arguments> <out>`; it is re-run when the program changes.
#   Something must depend on <out>: use vesk_ogg_fixture_target().
# vesk_ogg_fixture_target(<target> <out>...)
#   A custom target that builds the listed fixtures; add it with
#   add_dependencies(<test executable> <target>).
#
# Example (tests/<area>/CMakeLists.txt):
#   vesk_ogg_fixture(tone_3_9s.ogg --samples 171990 --rate 44100 --channels 2 --tone 440)
#   vesk_ogg_fixture_target(test_area_fixtures tone_3_9s.ogg)
#   add_dependencies(test_area_x test_area_fixtures)
# The test then opens "tone_3_9s.ogg" from its working directory (the test's
# binary directory, which is where vesk_add_gtest runs it).
function(vesk_ogg_fixture out)
  if(NOT TARGET vesk-oggsynth)
    message(FATAL_ERROR "vesk_ogg_fixture: the vesk-oggsynth target does not exist")
  endif()
  if(NOT IS_ABSOLUTE "${out}")
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${out}")
  endif()
  get_filename_component(_name "${out}" NAME)
  add_custom_command(OUTPUT "${out}"
    COMMAND vesk-oggsynth ${ARGN} "${out}"
    DEPENDS vesk-oggsynth
    COMMENT "Synthesising ${_name}"
    VERBATIM)
endfunction()

function(vesk_ogg_fixture_target target)
  set(_files "")
  foreach(_f IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${_f}")
      set(_f "${CMAKE_CURRENT_BINARY_DIR}/${_f}")
    endif()
    list(APPEND _files "${_f}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${_files})
endfunction()

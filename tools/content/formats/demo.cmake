# The demo content set renders its texts with FreeType and runs vesk-oggsynth
# (a program of its own: libvorbisenc must not share a process with Tremor).
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET GLOBAL freetype2)
target_link_libraries(vesk_content_writers PUBLIC vesk_sound PkgConfig::FREETYPE)
target_compile_definitions(vesk_content_writers PRIVATE "VESK_OGGSYNTH_EXE=\"$<TARGET_FILE:vesk-oggsynth>\"")

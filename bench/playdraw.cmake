# The play scene's drawing: one play frame's Paint on a 2,000-mark chart at its
# densest moment, with the GL calls that reach the driver and the draw calls.
vesk_add_bench(bench_play_paint
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/play/PlayPaintBench.cpp"
          "${CMAKE_CURRENT_LIST_DIR}/play/PlaySceneryBench.cpp"
          "${CMAKE_CURRENT_LIST_DIR}/play/PlayStaffRollBench.cpp"
          "${CMAKE_CURRENT_LIST_DIR}/gfx/GlCallCounter.cpp"
          "${CMAKE_SOURCE_DIR}/tests/play/PlayHarness.cpp"
          "${CMAKE_SOURCE_DIR}/tests/files/FilesTestSupport.cpp"
  LIBS vesk_play vesk_content_writers vesk_content_base vesk_files_device vesk_deployment vesk_support_gl
       vesk_support_tempdir)
target_link_libraries(bench_play_paint PRIVATE benchmark::benchmark_main ${CMAKE_DL_LIBS})
add_dependencies(bench_play_paint test_play_fixtures vesk-content vesk-oggsynth)
target_compile_definitions(bench_play_paint PRIVATE "VESK_TEST_EMULATOR=\"\""
  "VESK_CONTENT_EXE=\"$<TARGET_FILE:vesk-content>\""
  "VESK_OGGSYNTH_EXE=\"$<TARGET_FILE:vesk-oggsynth>\""
  "VESK_PLAY_MUSIC_DIR=\"${CMAKE_BINARY_DIR}/tests/play\"")

# The play scene: one play frame on a 2,000-mark chart, and the audio clock over a three-minute stage.
vesk_add_bench(bench_play
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/play/PlayBench.cpp"
          "${CMAKE_SOURCE_DIR}/tests/play/PlayHarness.cpp"
          "${CMAKE_SOURCE_DIR}/tests/files/FilesTestSupport.cpp"
  LIBS vesk_play vesk_content_writers vesk_content_base vesk_files_device vesk_deployment vesk_support_gl
       vesk_support_tempdir)
target_link_libraries(bench_play PRIVATE benchmark::benchmark_main)
add_dependencies(bench_play test_play_fixtures vesk-content vesk-oggsynth)
target_compile_definitions(bench_play PRIVATE "VESK_TEST_EMULATOR=\"\""
  "VESK_CONTENT_EXE=\"$<TARGET_FILE:vesk-content>\""
  "VESK_OGGSYNTH_EXE=\"$<TARGET_FILE:vesk-oggsynth>\""
  "VESK_PLAY_MUSIC_DIR=\"${CMAKE_BINARY_DIR}/tests/play\"")

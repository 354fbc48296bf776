# The application object: a director frame with the message window open, and the whole boot.
vesk_add_bench(bench_app
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/app/AppFrameBench.cpp"
          "${CMAKE_SOURCE_DIR}/tests/files/FilesTestSupport.cpp"
  LIBS vesk_app vesk_content_writers vesk_content_base vesk_deployment vesk_support_gl vesk_support_tempdir)
target_link_libraries(bench_app PRIVATE benchmark::benchmark_main)
target_compile_definitions(bench_app PRIVATE "VESK_TEST_EMULATOR=\"\"")

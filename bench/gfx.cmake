# Graphics facade: a frame of 500 system-font glyphs and 200 sprites, the GL
# calls that reach the driver (every GL entry point the frame uses is counted
# on its way to the driver) and the CPU time of building the batches.
vesk_add_bench(bench_gfx
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/gfx/FrameBench.cpp" "${CMAKE_CURRENT_LIST_DIR}/gfx/GlCallCounter.cpp"
          "${CMAKE_SOURCE_DIR}/tools/content/formats/image_writers.cpp"
  LIBS vesk_gfx vesk_render vesk_gl vesk_config vesk_files vesk_host vesk_sound vesk_mathio vesk_core
       vesk_deployment vesk_support_gl PkgConfig::PNG PkgConfig::ZLIB)
target_link_libraries(bench_gfx PRIVATE benchmark::benchmark_main ${CMAKE_DL_LIBS})

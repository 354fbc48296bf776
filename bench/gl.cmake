# GL layer: decoding a 1024x1024 RGBA PNG through the engine's decoder against
# libpng's simplified API, uploading it, and the GL calls per frame that reach
# the driver for 200 sprites with the state cache on and off.
vesk_add_bench(bench_gl
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/gl/GlBench.cpp" "${CMAKE_SOURCE_DIR}/tools/content/formats/image_writers.cpp"
  LIBS vesk_gl vesk_core android_log vesk_support_gl PkgConfig::PNG PkgConfig::ZLIB)
target_link_libraries(bench_gl PRIVATE benchmark::benchmark_main)

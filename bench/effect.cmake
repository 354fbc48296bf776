# Effects: the bank check when a bank is set, and a frame of a full pool run
# and painted through the facade.
vesk_add_bench(bench_effect
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/effect/EffectBench.cpp"
          "${CMAKE_SOURCE_DIR}/tools/content/formats/effect_writers.cpp"
          "${CMAKE_SOURCE_DIR}/tools/content/formats/image_writers.cpp"
  LIBS vesk_effect vesk_gfx vesk_render vesk_gl vesk_config vesk_files vesk_host vesk_sound vesk_mathio vesk_core
       vesk_deployment vesk_support_gl PkgConfig::PNG PkgConfig::ZLIB)
target_link_libraries(bench_effect PRIVATE benchmark::benchmark_main)

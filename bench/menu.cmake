# The start hub with its stage route: CPU per frame of Run + Paint, GL calls reaching the driver and
# draw calls, in route and list mode.
vesk_add_bench(bench_menu
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/menu/HubBench.cpp" "${CMAKE_CURRENT_LIST_DIR}/gfx/GlCallCounter.cpp"
          "${CMAKE_SOURCE_DIR}/tests/support/MenuRig.cpp"
  LIBS vesk_menu vesk_content_writers vesk_support_gl)
target_link_libraries(bench_menu PRIVATE benchmark::benchmark_main ${CMAKE_DL_LIBS})

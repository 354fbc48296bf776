vesk_add_bench(bench_mathio
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/mathio/RomReadBench.cpp" "${CMAKE_CURRENT_LIST_DIR}/mathio/MatrixBench.cpp"
  LIBS vesk_mathio vesk_core)
target_link_libraries(bench_mathio PRIVATE benchmark::benchmark_main)

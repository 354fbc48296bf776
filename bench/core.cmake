vesk_add_bench(bench_core
  SOURCES core_heap_bench.cpp
  LIBS vesk_core android_log)

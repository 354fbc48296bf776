# Gameplay logic: loading a 2,000-mark chart with its timing data, and one
# frame's recomputation of score, chain and gauge.
vesk_add_bench(bench_game
  SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/game/GameBench.cpp"
    "${CMAKE_SOURCE_DIR}/tools/content/formats/ChartWriter.cpp"
  LIBS vesk_gamelogic vesk_mathio vesk_core)
target_link_libraries(bench_game PRIVATE benchmark::benchmark_main)

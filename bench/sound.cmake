# Sound: whole decoding of a minute of music against the reference decoder,
# and the cost of one streaming refill against the half second it covers.
vesk_ogg_fixture(sound_bench_60s.ogg --seconds 60 --rate 44100 --channels 2 --tone 440 --tone 554,ch=1
                 --clicks 128 --quality 0.4)
vesk_ogg_fixture_target(bench_sound_fixtures sound_bench_60s.ogg)
vesk_add_bench(bench_sound
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/sound/SoundBench.cpp" "${CMAKE_SOURCE_DIR}/tests/sound/SoundTestSupport.cpp"
  LIBS vesk_sound vesk_core)
target_link_libraries(bench_sound PRIVATE benchmark::benchmark_main)
target_compile_definitions(bench_sound PRIVATE
  "VESK_SOUND_BENCH_OGG=\"${CMAKE_CURRENT_BINARY_DIR}/sound_bench_60s.ogg\"")
add_dependencies(bench_sound bench_sound_fixtures)

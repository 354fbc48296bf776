# OpenSSL is the reference of the cipher benchmark only; without it the benchmark measures ours alone.
find_package(OpenSSL COMPONENTS Crypto)
vesk_add_bench(bench_net
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/net/QueryCipherBench.cpp"
  LIBS vesk_netcrypto)
target_link_libraries(bench_net PRIVATE benchmark::benchmark_main)
if(OpenSSL_FOUND)
  target_link_libraries(bench_net PRIVATE OpenSSL::Crypto)
  target_compile_definitions(bench_net PRIVATE VESK_BENCH_OPENSSL=1)
else()
  target_compile_definitions(bench_net PRIVATE VESK_BENCH_OPENSSL=0)
endif()
# javax.crypto on the same query: java -cp build/default/bench/bench-query-cipher-java.jar QueryCipherTiming
add_jar(bench_query_cipher_java SOURCES "${CMAKE_CURRENT_LIST_DIR}/java/QueryCipherTiming.java"
  OUTPUT_NAME bench-query-cipher-java)

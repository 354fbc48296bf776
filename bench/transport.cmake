# The web-request client through the reference host and the loopback game server.
if(TARGET vesk_support_jvm AND TARGET vesk_support_loopback)
  vesk_add_bench(bench_transport
    SOURCES "${CMAKE_CURRENT_LIST_DIR}/net/TransportLoopbackBench.cpp"
    LIBS vesk_net vesk_netcrypto vesk_config vesk_files vesk_hoststate vesk_core vesk_deployment
         vesk_support_jvm vesk_support_loopback vesk_support_tempdir)
  target_link_libraries(bench_transport PRIVATE benchmark::benchmark_main)
endif()

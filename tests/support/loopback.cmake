# vesk_support_loopback: the loopback game server (host/server) started and stopped by a test.
add_library(vesk_support_loopback STATIC "${CMAKE_CURRENT_LIST_DIR}/LoopbackServer.cpp")
target_link_libraries(vesk_support_loopback PUBLIC vesk_flags)
get_target_property(_vesk_server_jar vesk_test_server JAR_FILE)
add_dependencies(vesk_support_loopback vesk_test_server)
target_compile_definitions(vesk_support_loopback PRIVATE
  VESK_JAVA_EXE="${Java_JAVA_EXECUTABLE}"
  VESK_SERVER_JAR="${_vesk_server_jar}"
  VESK_DEPLOYMENT_INI="${VESK_DEPLOYMENT}")

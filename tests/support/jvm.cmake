# vesk_support_jvm: one JVM per test process, started on first use, with the reference host's classes on the
# class path and -Xcheck:jni.
add_library(vesk_support_jvm STATIC "${CMAKE_CURRENT_LIST_DIR}/TestJvm.cpp")
target_link_libraries(vesk_support_jvm PUBLIC vesk_flags JNI::JNI JNI::JVM)
if(TARGET vesk_host_classes)
  get_target_property(_vesk_host_jar vesk_host_classes JAR_FILE)
  add_dependencies(vesk_support_jvm vesk_host_classes)
else()
  set(_vesk_host_jar "")
endif()
target_compile_definitions(vesk_support_jvm PRIVATE VESK_HOST_JAR="${_vesk_host_jar}")

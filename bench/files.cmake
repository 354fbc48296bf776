# File layer: data-pack lookups, zip entry reads (whole process) and mapped-file loads.
set(_files_bench_libs
  vesk_content_base vesk_files vesk_host vesk_gfx vesk_render vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_add_bench(bench_files_zipdriver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_zip_driver.cpp
  LIBS ${_files_bench_libs})
vesk_add_bench(bench_files
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/files_bench.cpp
  LIBS ${_files_bench_libs})
target_compile_definitions(bench_files PRIVATE "VESK_ZIP_DRIVER=\"$<TARGET_FILE:bench_files_zipdriver>\"")
add_dependencies(bench_files bench_files_zipdriver)

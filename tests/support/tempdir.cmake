# vesk_support_tempdir: a temporary directory per test that is always removed and puts back the directory
# slots the test pointed into it.
add_library(vesk_support_tempdir STATIC "${CMAKE_CURRENT_LIST_DIR}/TempDir.cpp")
target_link_libraries(vesk_support_tempdir PUBLIC vesk_flags)

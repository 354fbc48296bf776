# vesk_support_gl: an OpenGL ES 1.1 context on a Mesa pbuffer for rendering tests.
add_library(vesk_support_gl STATIC "${CMAKE_CURRENT_LIST_DIR}/TestGlContext.cpp")
target_link_libraries(vesk_support_gl PUBLIC vesk_flags PkgConfig::EGL PkgConfig::GLESV1)

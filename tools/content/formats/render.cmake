# Images, texture banks and UV banks are read back through the render and GL
# areas; the PNG writer uses libpng's write side.
target_link_libraries(vesk_content_writers PUBLIC vesk_render vesk_gl PkgConfig::PNG PkgConfig::ZLIB)

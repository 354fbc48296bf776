# Framework textures and UV lists: what loads through the file manager.
vesk_object_library(vesk_render
  SOURCES
    engine/framework/QelTexture.cpp
    engine/framework/UVList.cpp
  LINK vesk_gl vesk_files vesk_mathio vesk_core PkgConfig::GLESV1 PkgConfig::EGL)

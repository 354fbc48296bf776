# GL device layer: screen size and density, viewport arithmetic, the GL state cache.
vesk_object_library(vesk_gl
  SOURCES
    jni/src/Classes/qelc/QelcDevice.cpp
  LINK PkgConfig::GLESV1)

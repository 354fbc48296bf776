# GL device layer: the GL state cache and context id, vertex buffers, texture
# buffers with PNG and TGA decoding, textures.
vesk_object_library(vesk_gl
  SOURCES
    jni/src/Classes/qelc/QelcDevice.cpp
    jni/src/Classes/qelc/QelcGLVBO.cpp
    jni/src/Classes/qelc/QelcGLTBuffer.cpp
    jni/src/Classes/qelc/QelcGLTBufferPNG.cpp
    jni/src/Classes/qelc/QelcGLTBufferTGA.cpp
    jni/src/Classes/qelc/QelcTexture.cpp
    jni/src/Classes/qelc/QelTextureUtil.cpp
  LINK vesk_core PkgConfig::GLESV1 PkgConfig::PNG PkgConfig::ZLIB)

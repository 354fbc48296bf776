# Glyph-cache fonts (with the host's glyph source), the graphics facade and
# its 2D operations. The Java environment reaches the glyph source as a
# getter from the bridge, which installs the source at start-up.
vesk_object_library(vesk_gfx
  SOURCES
    jni/src/Classes/qelc/QelcGlyph.cpp
    jni/src/Classes/qelc/QelcGlyphAndroid.cpp
    jni/src/Classes/qelc/QelcFont.cpp
    engine/framework/QelFont.cpp
    engine/framework/QelGeometry.cpp
    engine/framework/QelGraphics3D.cpp
    engine/framework/QelGraphics3DDraw.cpp
  LINK vesk_render vesk_gl vesk_config vesk_mathio vesk_core JNI::JNI PkgConfig::GLESV1)

# Effect banks and the effect manager; instances draw through the graphics
# facade.
vesk_object_library(vesk_effect
  SOURCES
    engine/framework/QelEffectBank.cpp
    engine/framework/QelEffectManager.cpp
    engine/framework/QelEffectDraw.cpp
  LINK vesk_gfx vesk_render vesk_mathio vesk_core)

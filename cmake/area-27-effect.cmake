# Effect banks and the effect manager; instances draw through the graphics
# facade.
set(_vesk_effect_sources engine/framework/QelEffectBank.cpp engine/framework/QelEffectManager.cpp)
set(_vesk_effect_links vesk_render vesk_mathio vesk_core)
if(TARGET vesk_gfx)
  list(APPEND _vesk_effect_sources engine/framework/QelEffectDraw.cpp)
  list(PREPEND _vesk_effect_links vesk_gfx)
endif()
vesk_object_library(vesk_effect SOURCES ${_vesk_effect_sources} LINK ${_vesk_effect_links})

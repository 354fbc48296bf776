# The menu effect wrapper: one effect of the effect manager held for a menu
# screen or the busy overlay.
vesk_object_library(vesk_appeffect
  SOURCES app/MenuEffect.cpp
  LINK vesk_effect)

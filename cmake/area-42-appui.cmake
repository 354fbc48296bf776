# The application's modal message window and the tutorial scripts that drive
# it; the application object owns both and hands them its services.
vesk_object_library(vesk_appui
  SOURCES
    app/VeskMessageWindowBox.cpp
    app/VeskTutorial.cpp
  LINK vesk_appdata vesk_gfx vesk_render vesk_core)

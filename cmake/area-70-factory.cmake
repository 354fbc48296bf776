# The application factory: the application object with the scenes of the
# layers above it in the scene table, handed to the bridge at load time.
vesk_object_library(vesk_appfactory
  SOURCES app/VeskAppFactory.cpp
  LINK vesk_play vesk_menu vesk_app vesk_appdata vesk_online vesk_net vesk_host)

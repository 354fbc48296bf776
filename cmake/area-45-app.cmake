# The application object: the scene director, the boot loader, the accessors
# and the sound glue; the factory area above installs it in the bridge.
vesk_object_library(vesk_app
  SOURCES
    app/VeskAppMain.cpp
    app/VeskAppMainBoot.cpp
    app/VeskAppMainPaint.cpp
    app/VeskAppPorts.cpp
    app/VeskAppWindows.cpp
    app/VeskAppSession.cpp
    app/VeskDataSyncReply.cpp
    app/VeskAccessors.cpp
    app/QelPurchaseNewManager.cpp
    app/VeskTexturePrefetch.cpp
    app/VeskSoundGlue.cpp
    app/VeskHarnessPlay.cpp
  LINK vesk_online vesk_files_device vesk_appdata vesk_appui vesk_appeffect vesk_effect vesk_host vesk_gfx vesk_render vesk_gl vesk_model vesk_sound vesk_config vesk_files vesk_hoststate
       vesk_core PkgConfig::GLESV1 PkgConfig::TINYXML2)

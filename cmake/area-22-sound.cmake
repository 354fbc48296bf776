# Sound: the OpenSL ES backend, Vorbis decoding from memory, the sound manager.
vesk_object_library(vesk_sound
  SOURCES
    jni/src/Classes/qelc/QelcDecodeVorbis.cpp
    jni/src/Classes/qelc/QelcSoundCoreOpenSL.cpp
    jni/src/Classes/qelc/QelcSoundPlayerOpenSL.cpp
    engine/framework/QelSoundManager.cpp
  LINK vesk_core opensles PkgConfig::TREMOR PkgConfig::OGG Threads::Threads)

# The device and session ids, kept in the preference store, and the sound probe, which uses the Vorbis
# decoder; apart so that the file layer depends on neither.
vesk_object_library(vesk_files_device
  SOURCES
    engine/host/UIDevice.cpp
    engine/host/VeskSoundProbe.cpp
  LINK vesk_hoststate vesk_config vesk_sound JNI::JNI)

# Paths and file loading, zip archives and the expansion file, mapped files,
# data packs, the platform answers of the shell. The host bridge (JNILib) is
# called but not linked here, so that the areas above it may use this one.
vesk_object_library(vesk_files
  SOURCES
    engine/host/VeskSafeName.cpp
    engine/host/VeskFile.cpp
    engine/host/VeskText.cpp
    engine/host/SystemClass.cpp
    engine/host/QelThread.cpp
    jni/src/Classes/qelc/QelMMapFile.cpp
    jni/src/Classes/qelc/ZipCrypto.cpp
    jni/src/Classes/qelc/ZipDeflate.cpp
    jni/src/Classes/qelc/ZipFile.cpp
    jni/src/Classes/qelc/kpUnzipCpp.cpp
    engine/framework/QelFileManager.cpp
  LINK vesk_core vesk_gl vesk_deployment JNI::JNI PkgConfig::MINIZIP PkgConfig::ZLIB Threads::Threads)

# The device and session ids live in the preference store and the sound probe
# uses the Vorbis decoder; kept apart so that the file layer depends on neither.
vesk_object_library(vesk_files_device
  SOURCES
    engine/host/UIDevice.cpp
    engine/host/VeskSoundProbe.cpp
  LINK vesk_files vesk_config vesk_sound JNI::JNI)

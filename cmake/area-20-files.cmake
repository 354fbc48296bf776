# Paths and file loading, zip archives and the expansion file, mapped files, data packs, text helpers
# and the fixed-rate thread.
vesk_object_library(vesk_files
  SOURCES
    engine/host/VeskSafeName.cpp
    engine/host/VeskFile.cpp
    engine/host/VeskText.cpp
    engine/host/QelThread.cpp
    jni/src/Classes/qelc/QelMMapFile.cpp
    jni/src/Classes/qelc/ZipCrypto.cpp
    jni/src/Classes/qelc/ZipDeflate.cpp
    jni/src/Classes/qelc/ZipFile.cpp
    jni/src/Classes/qelc/kpUnzipCpp.cpp
    engine/framework/QelFileManager.cpp
  LINK vesk_core vesk_hoststate vesk_deployment PkgConfig::MINIZIP PkgConfig::ZLIB Threads::Threads)

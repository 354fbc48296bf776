# Engine core: heap, strings and character codes, log, chain lists, mutex.
vesk_object_library(vesk_core
  SOURCES
    jni/src/Classes/qelc/QelcHeap.cpp
    jni/src/Classes/qelc/QelcString.cpp
    jni/src/Classes/qelc/QelcLibUtil.cpp
    jni/src/Classes/qelc/QelcMutex.cpp
  LINK android_log PkgConfig::ZLIB Threads::Threads)

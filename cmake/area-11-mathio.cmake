# Byte-stream reader and writers, math types and colour helpers.
vesk_object_library(vesk_mathio
  SOURCES
    engine/framework/QelRomRead.cpp
    engine/framework/QelVector.cpp
    engine/framework/QelMatrix.cpp
    engine/framework/QelRotation.cpp
    engine/framework/QelMath.cpp
    engine/framework/QelColor.cpp)

# Host state: what the host hands over (the VM and activity references, the five directories, the
# locale; the density is kept by the GL device layer), the calls into host methods, Java strings, and
# the clocks and platform answers. No natives: the bridge above exports them.
vesk_object_library(vesk_hoststate
  SOURCES
    engine/host/JNILib.cpp
    engine/host/JavaString.cpp
    engine/host/SystemClass.cpp
    engine/host/VeskRenderThread.cpp
  LINK vesk_core vesk_gl JNI::JNI)

# Host bridge: JNI natives and host calls, the shell, frame pacing, the view
# controller, touch and microphone lines, the logical view.
vesk_object_library(vesk_host
  SOURCES
    engine/host/JNILib.cpp
    engine/host/JNILibNatives.cpp
    engine/host/MainActivityNatives.cpp
    engine/host/FpsCalc.cpp
    engine/host/IGameBase.cpp
    engine/host/CGame.cpp
    engine/host/GameMain.cpp
    engine/host/veskAppDelegate.cpp
    engine/host/veskViewController.cpp
    jni/src/Classes/qelc/QelcTouchLine.cpp
    jni/src/Classes/qelc/QelcTouchPad.cpp
    engine/framework/VeskMicrophone.cpp
    engine/framework/VeskTouchLine.cpp
    engine/framework/QelTouchPanel.cpp
    engine/framework/QelView.cpp
  LINK vesk_core vesk_gl vesk_gfx vesk_config vesk_sound JNI::JNI PkgConfig::GLESV1 Threads::Threads)

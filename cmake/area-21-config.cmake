# Preference store, settings files and XML trees, message tables, option settings.
vesk_object_library(vesk_config
  SOURCES
    engine/host/UserPreferences.cpp
    engine/host/UserPreferencesNatives.cpp
    engine/host/zuIniFileParser.cpp
    engine/host/zuXmlTreeManager.cpp
    engine/framework/QelMessageManager.cpp
    app/VeskOptionSetting.cpp
  LINK vesk_mathio vesk_hoststate vesk_files PkgConfig::TINYXML2 JNI::JNI)

# Application core data: master data, the save file, player progress and
# rewards, the menu and game hand-over record, the shared pointer.
vesk_object_library(vesk_appdata
  SOURCES
    app/MenuOutsideData.cpp
    app/VeskMasterData.cpp
    app/VeskSaveData.cpp
    app/VeskProgress.cpp
    app/VeskMessageFormat.cpp
  LINK vesk_core vesk_mathio vesk_files)

# The server's reply to a stage-clear report, as the play scene reads it.
vesk_object_library(vesk_playreply
  SOURCES
    game/VeskStageClearReply.cpp
  LINK PkgConfig::TINYXML2)

# The replay file format: the buffer the play scene records into, the file
# around it and the checks a replay must pass before it is played.
vesk_object_library(vesk_replayfile
  SOURCES
    game/VeskReplayFile.cpp
  LINK vesk_appdata)

# Replay files are checked and read back through the replay file area.
target_link_libraries(vesk_content_writers PUBLIC vesk_replayfile)

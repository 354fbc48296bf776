# Charts are read back through the gameplay area.
target_link_libraries(vesk_content_writers PUBLIC vesk_gamelogic)

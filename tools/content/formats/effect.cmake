# Effect banks are read back through the effect area.
target_link_libraries(vesk_content_writers PUBLIC vesk_effect)

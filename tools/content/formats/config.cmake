# Message tables, settings files, option presets and the preference document
# are read back through the config area.
target_link_libraries(vesk_content_writers PUBLIC vesk_config vesk_mathio)

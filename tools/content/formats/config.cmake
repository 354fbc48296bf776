# Message tables, settings files, option presets and the preference document
# are read back through the config area (the option settings set the sound
# layer's buffer divisor, so the sound area comes along).
target_link_libraries(vesk_content_writers PUBLIC vesk_config vesk_mathio vesk_sound)

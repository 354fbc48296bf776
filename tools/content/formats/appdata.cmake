# Master data and the save file are read back through the application data area.
target_link_libraries(vesk_content_writers PUBLIC vesk_appdata vesk_mathio)

# Models and motions are read back through the model area.
target_link_libraries(vesk_content_writers PUBLIC vesk_model)

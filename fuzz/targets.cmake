# The model area reads through the file layer, which calls the host bridge.
vesk_fuzz_target(model LIBS vesk_content_writers vesk_content_base vesk_model vesk_render vesk_gl vesk_files
  vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment android_log)
vesk_fuzz_target(motion LIBS vesk_content_writers vesk_content_base vesk_model vesk_render vesk_gl vesk_files
  vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment android_log)
vesk_fuzz_target(model_dump LIBS vesk_content_writers vesk_content_base vesk_model vesk_render vesk_gl
  vesk_files vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment android_log)

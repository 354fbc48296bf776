vesk_fuzz_target(image LIBS vesk_gl vesk_core android_log)
# The file layer calls the host bridge, which brings the areas it links.
vesk_fuzz_target(texture_bank LIBS vesk_render vesk_gl vesk_files vesk_host vesk_gfx vesk_config vesk_sound vesk_mathio
  vesk_core vesk_deployment android_log)
vesk_fuzz_target(uv_bank LIBS vesk_render vesk_gl vesk_files vesk_host vesk_gfx vesk_config vesk_sound vesk_mathio
  vesk_core vesk_deployment android_log)
vesk_fuzz_target(image_bank_dump LIBS vesk_content_writers vesk_content_base vesk_render vesk_gl vesk_files
  vesk_host vesk_gfx vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment android_log)
vesk_fuzz_target(glyph LIBS vesk_gfx vesk_render vesk_gl vesk_files vesk_host vesk_config vesk_sound
  vesk_mathio vesk_core vesk_deployment android_log)
vesk_fuzz_target(effect_bank LIBS vesk_content_writers vesk_content_base vesk_effect vesk_gfx vesk_render vesk_gl
  vesk_files vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment android_log)

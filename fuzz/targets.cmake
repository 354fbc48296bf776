# One line per reader of outside input: vesk_fuzz_target(<name> LIBS <areas...>).
vesk_fuzz_target(zip LIBS vesk_files vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(pack LIBS vesk_files vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(romread LIBS vesk_mathio vesk_core)
vesk_fuzz_target(messages LIBS vesk_config vesk_files vesk_host vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(option_preset LIBS vesk_config vesk_files vesk_host vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(settings LIBS vesk_config vesk_files vesk_host vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(xml_reply LIBS vesk_config vesk_files vesk_host vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(preferences LIBS vesk_config vesk_files vesk_host vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(vorbis LIBS vesk_sound vesk_files vesk_host vesk_config vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(content_dump LIBS vesk_content_writers vesk_files_device)
vesk_fuzz_target(image LIBS vesk_gl vesk_core android_log)
# The file layer calls the host bridge, which brings the areas it links.
vesk_fuzz_target(texture_bank LIBS vesk_render vesk_gl vesk_files vesk_host vesk_gfx vesk_config vesk_sound vesk_mathio
  vesk_core vesk_deployment android_log)
vesk_fuzz_target(uv_bank LIBS vesk_render vesk_gl vesk_files vesk_host vesk_gfx vesk_config vesk_sound vesk_mathio
  vesk_core vesk_deployment android_log)
vesk_fuzz_target(image_bank_dump LIBS vesk_content_writers vesk_content_base vesk_render vesk_gl vesk_files
  vesk_host vesk_gfx vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment android_log)
vesk_fuzz_target(master_data LIBS vesk_appdata vesk_files vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(save_data LIBS vesk_appdata vesk_files vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(appdata_dump LIBS vesk_content_writers vesk_content_base vesk_appdata vesk_files vesk_files_device vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment)
# Fuzz targets of the gameplay readers.
vesk_fuzz_target(chart LIBS vesk_gamelogic vesk_mathio vesk_core)
vesk_fuzz_target(chart_ext LIBS vesk_gamelogic vesk_mathio vesk_core)
vesk_fuzz_target(chart_dump LIBS vesk_content_writers vesk_content_base vesk_gamelogic vesk_config vesk_files vesk_files_device vesk_host vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(glyph LIBS vesk_gfx vesk_render vesk_gl vesk_files vesk_host vesk_config vesk_sound
  vesk_mathio vesk_core vesk_deployment android_log)
# The model area reads through the file layer, which calls the host bridge.
vesk_fuzz_target(model LIBS vesk_content_writers vesk_content_base vesk_model vesk_render vesk_gl vesk_files
  vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment android_log)
vesk_fuzz_target(motion LIBS vesk_content_writers vesk_content_base vesk_model vesk_render vesk_gl vesk_files
  vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment android_log)
vesk_fuzz_target(model_dump LIBS vesk_content_writers vesk_content_base vesk_model vesk_render vesk_gl
  vesk_files vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment android_log)
vesk_fuzz_target(sound_dump LIBS vesk_content_writers vesk_content_base vesk_sound vesk_files vesk_host vesk_config
  vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(effect_bank LIBS vesk_content_writers vesk_content_base vesk_effect vesk_gfx vesk_render vesk_gl
  vesk_files vesk_host vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment android_log)
vesk_fuzz_target(start_reply LIBS vesk_online vesk_net vesk_files_device vesk_appdata vesk_config vesk_files vesk_host
  vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(datasync_reply LIBS vesk_app)
vesk_fuzz_target(score_queue LIBS vesk_online vesk_net vesk_files_device vesk_appdata vesk_config vesk_files vesk_host
  vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(version_file LIBS vesk_online vesk_net vesk_files_device vesk_appdata vesk_config vesk_files vesk_host
  vesk_sound vesk_mathio vesk_core vesk_deployment)
# The query cipher and base64 of the server protocol.
vesk_fuzz_target(query_cipher LIBS vesk_netcrypto)
vesk_fuzz_target(base64 LIBS vesk_netcrypto)
vesk_fuzz_target(replay LIBS vesk_content_writers vesk_content_base vesk_replayfile vesk_gamelogic vesk_appdata vesk_config vesk_files vesk_files_device vesk_host vesk_sound vesk_mathio vesk_core vesk_deployment)
vesk_fuzz_target(stage_clear_reply LIBS vesk_playreply vesk_config vesk_files vesk_host vesk_sound vesk_mathio vesk_core vesk_deployment)
# The web-request client's reply handling and the download names.
vesk_fuzz_target(transport_reply LIBS vesk_net vesk_netcrypto vesk_config vesk_files vesk_hoststate vesk_mathio
  vesk_core vesk_deployment)
vesk_fuzz_target(download_name LIBS vesk_net vesk_netcrypto vesk_config vesk_files vesk_hoststate vesk_mathio
  vesk_core vesk_deployment)
vesk_fuzz_target(route LIBS vesk_menu vesk_deployment)
vesk_fuzz_target(avatar LIBS vesk_gameassets vesk_model vesk_effect vesk_gfx vesk_render vesk_gl vesk_files vesk_host
  vesk_config vesk_sound vesk_mathio vesk_core vesk_deployment android_log)

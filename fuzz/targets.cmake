# Fuzz targets of the gameplay readers.
vesk_fuzz_target(chart LIBS vesk_gamelogic vesk_mathio vesk_core)
vesk_fuzz_target(chart_ext LIBS vesk_gamelogic vesk_mathio vesk_core)
vesk_fuzz_target(chart_dump LIBS vesk_content_writers vesk_content_base vesk_gamelogic vesk_config vesk_files vesk_files_device vesk_host vesk_sound vesk_mathio vesk_core vesk_deployment)

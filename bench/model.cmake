# Model control: posing, skinning, building and drawing a skinned model.
vesk_add_bench(bench_model
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/model/ModelBench.cpp"
    "${CMAKE_SOURCE_DIR}/tools/content/formats/model_writers.cpp"
  LIBS vesk_model vesk_render vesk_gl vesk_files vesk_host vesk_config vesk_sound vesk_mathio vesk_core
    vesk_deployment vesk_support_gl)

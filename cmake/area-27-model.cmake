# Models and motions: their readers, the skinned model control and the model
# cache by file name.
vesk_object_library(vesk_model
  SOURCES
    engine/framework/QelModelRead.cpp
    engine/framework/QelModelData.cpp
    engine/framework/QelModelScene.cpp
    engine/framework/QelModelControl.cpp
    engine/framework/QelModelDataManager.cpp
  LINK vesk_render vesk_gl vesk_files vesk_mathio vesk_core PkgConfig::GLESV1)

# The chart's assets in play: background textures, models, motions and the
# model controls of the 3D objects, bound when a chart is built, and the
# player's avatar (an effect with its texture and UV list, or a model). The chart is
# seen only through its header (VeskChartAssets and the chart's records), so
# nothing of vesk_gamelogic is linked.
vesk_object_library(vesk_gameassets
  SOURCES
    game/VeskChartAssetLoader.cpp
    game/VeskAvatarAssets.cpp
  LINK vesk_model vesk_effect vesk_render vesk_files vesk_core PkgConfig::GLESV1)

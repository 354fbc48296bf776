# The play scene (scene 3): stage loading, the play loop on the music clock,
# the hit checks and the replay files. It sits above the application object
# and installs itself into its scene table when the library is loaded.
vesk_object_library(vesk_play
  SOURCES
    game/GameScene.cpp
    game/GameSceneLoad.cpp
    game/GameScenePlay.cpp
    game/GameScenePlayEffects.cpp
    game/GameSceneHit.cpp
    game/GameSceneReplay.cpp
    game/GameSceneDraw.cpp
    game/GameSceneHud.cpp
    game/GameSceneResult.cpp
    game/GameSceneBackground.cpp
    game/VeskScenery.cpp
    game/VeskFeverBurst.cpp
    game/GameSceneFever.cpp
    game/VeskFlowItems.cpp
    game/GameSceneFlow.cpp
    game/VeskAvatarPose.cpp
    game/GameSceneAvatar.cpp
    game/GameSceneModels.cpp
    game/VeskStageDownloader.cpp
    game/VeskStaffRoll.cpp
    game/GameSceneStaffRoll.cpp
  LINK vesk_app vesk_playreply vesk_online vesk_net vesk_gfx vesk_replayfile vesk_appdata vesk_gamelogic vesk_gameassets vesk_model vesk_effect vesk_host vesk_render vesk_sound vesk_config
       vesk_files vesk_gl vesk_deployment vesk_hoststate vesk_mathio vesk_core PkgConfig::TINYXML2 PkgConfig::GLESV1)

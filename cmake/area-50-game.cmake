# Gameplay logic: the chart reader, timing windows, route, camera and object
# tracks, judgement, score, chain, fever, the glisk gauge and the rating.
vesk_object_library(vesk_gamelogic
  SOURCES
    game/VeskGameData.cpp
    game/VeskGameDataTiming.cpp
    game/VeskGameDataTrack.cpp
    game/MarkInfo.cpp
    game/VeskPlayJudge.cpp
    game/VeskGliskGauge.cpp
    game/VeskRating.cpp
    game/GameCamera.cpp
    game/VeskDrawRules.cpp
    game/VeskScreenDirection.cpp
    game/VeskObjectPose.cpp
    game/VeskPlayEffects.cpp
  LINK vesk_mathio vesk_core)

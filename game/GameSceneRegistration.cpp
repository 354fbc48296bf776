// Puts the play scene into slot 3 of every application object, when the
// library is loaded.
#include <memory>

#include "app/VeskAppMain.h"
#include "game/GameScene.h"

namespace {

std::unique_ptr<QelSceneBase> makeGameScene(VeskAppMain& app) {
    return std::make_unique<GameScene>(app);
}

const bool g_registered = [] {
    vesk_setSceneMaker(VeskAppMain::kSceneGame, &makeGameScene);
    return true;
}();

}  // namespace

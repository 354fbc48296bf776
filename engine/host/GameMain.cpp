/*
 * Brings up the device, the mutex and the texture coder, and takes them down in reverse order. It
 * also makes the game object.
 */
#include "engine/host/GameMain.h"

#include "engine/host/CGame.h"
#include "qelc/QelTextureUtil.h"
#include "qelc/QelcDevice.h"
#include "qelc/QelcMutex.h"

qelc::CMutex* gpMutex = nullptr;

namespace {

GameMain::Factory g_factory = nullptr;

}  // namespace

void GameMain::onCreateResource() {
    qelc::QelcDevice::initialize();
    // A repeated start keeps the existing mutex instead of leaking it.
    if (gpMutex == nullptr) {
        gpMutex = new qelc::CMutex();
        if (gpMutex != nullptr) gpMutex->init("main");
    }
    qelc::QelTextureUtil::initGLTCoder(nullptr);
}

void GameMain::onDestroyResource() {
    qelc::QelTextureUtil::termGLTCoder();
    if (gpMutex != nullptr) {
        gpMutex->release();
        delete gpMutex;
        gpMutex = nullptr;
    }
    qelc::QelcDevice::finalize();
}

IGameBase* GameMain::createGameClass(int, ...) {
    // A factory takes effect only if set before this call.
    if (g_factory != nullptr) return g_factory();
    return new CGame();
}

void GameMain::setGameFactory(Factory factory) {
    g_factory = factory;
}

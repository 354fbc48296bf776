/*
 * Sets up the OpenSL ES engine and keeps the chain of players made from it. initialize creates,
 * realises and queries the engine in that order, and finalize undoes it from whatever point was
 * reached. m_running says whether the host lets sound run; suspend and resume pass to each chained
 * player and then flip it.
 */
#include "qelc/QelcSoundCoreOpenSL.h"

#include <new>

#include "qelc/QelcSoundPlayerOpenSL.h"

qelc::QelcSoundCore* gpSoundCore = nullptr;

qelc::QelcSoundCore* qelc_soundCreateCore() {
    qelc::QelcSoundCoreOpenSL* core = new (std::nothrow) qelc::QelcSoundCoreOpenSL();
    // A failed initialize still yields a core; its getEngine is null, and setResource on its
    // players then returns false.
    if (core != nullptr) core->initialize();
    return core;
}

namespace qelc {

QelcSoundCoreOpenSL::QelcSoundCoreOpenSL() {}

QelcSoundCoreOpenSL::~QelcSoundCoreOpenSL() {
    finalize();
}

bool QelcSoundCoreOpenSL::initialize() {
    if (isInitialized()) return true;
    SLEngineOption option;
    // Players call into OpenSL ES from the render thread and from callbacks, so the engine has to
    // be thread-safe.
    option.feature = SL_ENGINEOPTION_THREADSAFE;
    option.data = SL_BOOLEAN_TRUE;
    SLObjectItf engineObject = nullptr;
    SLresult r = slCreateEngine(&engineObject, 1, &option, 0, nullptr, nullptr);
    setError(r);
    if (r != SL_RESULT_SUCCESS || engineObject == nullptr) {
        finalize();
        return false;
    }
    m_engineObject = engineObject;
    r = (*m_engineObject)->Realize(m_engineObject, SL_BOOLEAN_FALSE);
    setError(r);
    if (r != SL_RESULT_SUCCESS) {
        finalize();
        return false;
    }
    SLEngineItf engine = nullptr;
    r = (*m_engineObject)->GetInterface(m_engineObject, SL_IID_ENGINE, &engine);
    setError(r);
    if (r != SL_RESULT_SUCCESS || engine == nullptr) {
        finalize();
        return false;
    }
    m_engine = engine;
    m_running = 1;
    return true;
}

void QelcSoundCoreOpenSL::finalize() {
    // Players go first, because OpenSL ES wants the objects made from an engine destroyed before
    // the engine itself.
    while (CPlayer* p = m_players.first()) {
        m_players.unchain(p);
        p->finalize();
        delete p;
    }
    if (m_engineObject != nullptr) {
        (*m_engineObject)->Destroy(m_engineObject);
        m_engineObject = nullptr;
    }
    m_engine = nullptr;
    m_running = 0;
}

QelcSoundPlayer* QelcSoundCoreOpenSL::createPlayer() {
    CPlayer* p = new (std::nothrow) CPlayer(this);
    if (p == nullptr) return nullptr;
    p->initialize();
    m_players.pushFront(p);
    // A player made while the host has the sound suspended starts paused.
    if (isSuspended()) p->onSuspend();
    return p;
}

void QelcSoundCoreOpenSL::destroyPlayer(QelcSoundPlayer* player) {
    if (player == nullptr) return;
    for (CPlayer* p = m_players.first(); p != nullptr; p = p->chainLinks.next) {
        // Comparing addresses keeps a foreign pointer from being dereferenced.
        if (static_cast<QelcSoundPlayer*>(p) != player) continue;
        m_players.unchain(p);
        p->finalize();
        delete p;
        // p and its links are gone, so the walk must end here.
        return;
    }
}

bool QelcSoundCoreOpenSL::getError() {
    const bool failed = m_result != 0;
    m_result = 0;
    return failed;
}

void QelcSoundCoreOpenSL::onSuspend() {
    if (!canSuspend()) return;
    for (CPlayer* p = m_players.first(); p != nullptr; p = p->chainLinks.next) p->onSuspend();
    m_running = 0;
}

void QelcSoundCoreOpenSL::onResume() {
    if (!canResume()) return;
    for (CPlayer* p = m_players.first(); p != nullptr; p = p->chainLinks.next) p->onResume();
    m_running = 1;
}

}  // namespace qelc

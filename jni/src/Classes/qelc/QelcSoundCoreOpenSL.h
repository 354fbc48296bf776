#pragma once
// The OpenSL ES sound core: the engine object and every player made from it.
#include <SLES/OpenSLES.h>

#include <cstdint>

#include "qelc/QelcChain.h"
#include "qelc/QelcSoundCore.h"

namespace qelc {

class QelcSoundPlayerOpenSL;

// Threads: render thread only (the player chain, the running flag and the
// error word); the players' callbacks never reach the core.
class QelcSoundCoreOpenSL : public QelcSoundCore {
  public:
    using CPlayer = QelcSoundPlayerOpenSL;

    QelcSoundCoreOpenSL();
    ~QelcSoundCoreOpenSL() override;
    QelcSoundCoreOpenSL(const QelcSoundCoreOpenSL&) = delete;
    QelcSoundCoreOpenSL& operator=(const QelcSoundCoreOpenSL&) = delete;

    QelcSoundPlayer* createPlayer() override;
    // Only players of this core are destroyed; anything else is left alone.
    void destroyPlayer(QelcSoundPlayer* player) override;
    bool getError() override;
    void onSuspend() override;
    void onResume() override;
    bool initialize() override;
    void finalize() override;

    bool isInitialized() const { return m_engineObject != nullptr; }
    bool isSuspended() const { return isInitialized() && m_running == 0; }
    bool canResume() const { return isInitialized() && m_running == 0; }
    bool canSuspend() const { return isInitialized() && m_running != 0; }
    // Players record the result of every OpenSL ES call made on the render
    // thread here; the callback thread's results are kept out.
    void setError(SLresult code) { m_result = static_cast<int32_t>(code); }
    SLEngineItf getEngine() const { return m_engine; }

  private:
    SLObjectItf m_engineObject = nullptr;
    SLEngineItf m_engine = nullptr;
    uint8_t m_running = 0;
    int32_t m_result = 0;
    CChainHead<CPlayer> m_players;
};

}  // namespace qelc

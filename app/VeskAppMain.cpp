/*
 * Owns the game's services and advances the program one frame per Run. Run passes a row of gates
 * (browser page, missing start reply, pack update, version check, pause), and only when none holds
 * does runSceneWork advance a fade, serve the message window or run the current scene. ChangeScene
 * merely names the next scene; the swap happens in the middle of the fade. Back key and headset
 * events are latched in flags that Run consumes. Initialize must come before Run, and Finalize
 * undoes it once.
 */
#include "app/VeskAppMain.h"

#include "app/VeskAppWindows.h"
#include "app/VeskHarnessPlay.h"

#include <GLES/gl.h>

#include <cassert>
#include <cstring>

#include "engine/framework/QelFont.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTouchPanel.h"
#include "engine/framework/VeskTouchLine.h"
#include "engine/host/JNILib.h"
#include "engine/host/SystemClass.h"
#include "engine/host/UserPreferences.h"
#include "engine/host/VeskFile.h"
#include "engine/host/VeskText.h"
#include "engine/host/veskViewController.h"
#include "qelc/QelcLibUtil.h"

namespace {

VeskAppMain* g_main = nullptr;

constexpr const char* kPrefStoredAppVersion = "VLW_LAST_STARTPHP_CONNECT_APP_VER";

// The host as the bridge reaches it.
class JniAppHost : public VeskAppHost {
  public:
    void openBrowser(const char* url) override { JNILib::openBrowser(url, false); }
    std::string preference(const char* key) override {
        std::string out;
        UserPreferences* prefs = UserPreferences::getInstance();
        // A failed read gives an empty string, which versionGateClosed takes as no stored version.
        if (prefs == nullptr || !prefs->get(key, out)) out.clear();
        return out;
    }
    std::string appVersion() override {
        const char* v = vesk_getAppVersion();
        return v != nullptr ? v : "";
    }
    std::string osVersion() override {
        std::string v;
        return JNILib::getOsVersion(v) ? v : std::string();
    }
    void registerPush(const char* url, const char* version, const char* deviceId,
                      const char* terminalId) override {
        JNILib::connectionRegister(url, version, deviceId, terminalId);
    }
};

// A scene whose slot has no scene of its own yet: draws nothing and says so once.
class StandInScene : public QelSceneBase {
  public:
    explicit StandInScene(const char* name) : m_name(name) {}
    void Initialize() override { qelc_logPrint("scene %s is not built yet: it draws nothing", m_name); }
    void Finalize() override {}
    void Run() override {}
    bool Paint(QelGraphics3D&) override { return true; }

  private:
    const char* m_name;
};

// Language 1 has no case of its own and shares the English file with every unknown value.
const char* sysmesName(int language) {
    switch (language) {
        case 0:
            return "sysmes.dat";
        case 2:
            return "sysmes_fr.dat";
        case 3:
            return "sysmes_it.dat";
        default:
            return "sysmes_en.dat";
    }
}

// Bounded copy that refuses instead of cutting.
bool copyPath(char* dst, const char* src, int size) {
    if (src == nullptr) return false;
    const size_t n = std::strlen(src);
    // The terminator needs a byte too: with size 8, a text of 7 characters fits and one of 8 is
    // refused, leaving dst untouched.
    if (n >= static_cast<size_t>(size)) return false;
    std::memcpy(dst, src, n + 1);
    return true;
}

}  // namespace

VeskAppMain::VeskAppMain(VeskAppHost* host) : m_host(host), m_soundManager(&vesk_try_loadFileSound) {
    if (m_host == nullptr) {
        m_ownHost = std::make_unique<JniAppHost>();
        m_host = m_ownHost.get();
    }
    m_saveData.SetStorage(&m_saveDirectory);
    m_saveData.SetMasterData(&m_masterData);
    m_masterData.SetDataSource(&m_masterSource);
    m_session.SetPackRestart(&VeskAppMain::restartPacks, this);
    m_packUpdater.SetVersionWritten(&VeskAppMain::versionWritten, this);
}

void VeskAppMain::restartPacks(void* app) {
    static_cast<VeskAppMain*>(app)->m_packUpdater.Restart();
}

void VeskAppMain::versionWritten(void* app, const char* version) {
    // Updating the copy in memory lets the version gate open in the same run, without reading the
    // preference again.
    static_cast<VeskAppMain*>(app)->m_storedAppVersion = version;
}

void VeskAppMain::Callback_ComStageClear(void* userData, COM_STATUS status, VeskComCallback callback) {
    // The application is looked up rather than taken from userData, so an answer that arrives
    // after its destruction is dropped.
    if (VeskAppMain* app = GetMain()) app->m_stageClear.Callback_ComStageClear(userData, status, callback);
}

VeskAppMain::~VeskAppMain() {
    // A virtual call in a destructor reaches only this class's Finalize, so a derived class that
    // overrides it must call its own from its own destructor; m_initialized is then false and this
    // is skipped.
    if (m_initialized) Finalize();
    if (g_main == this) g_main = nullptr;
}

VeskAppMain* VeskAppMain::GetMain() {
    return g_main;
}

void VeskAppMain::SetMessageWindow(VeskMessageWindowPort* window) {
    // Null selects the built-in window, so m_window is never set to null here and the rest of the
    // class uses it unchecked.
    m_window = window != nullptr ? window : &m_plainWindow;
}

void VeskAppMain::SetTutorial(VeskTutorialPort* tutorial) {
    m_tutorial = tutorial != nullptr ? tutorial : &m_savedTutorial;
}

void VeskAppMain::ConnectWindows() {
    if (m_windows == nullptr) m_windows = std::make_unique<VeskAppWindows>(*this);
    SetMessageWindow(m_windows.get());
    SetTutorial(m_windows.get());
}

void VeskAppMain::SetScene(int index, QelSceneBase* scene) {
    assert(index > kSceneBoot && index < kSceneCount);
    // The boot slot cannot be set, because runSceneWork handles booting itself. The scene is
    // borrowed and must outlive its use here.
    if (index > kSceneBoot && index < kSceneCount) m_scenes[index] = scene;
}

QelSceneBase* VeskAppMain::GetScene(int index) const {
    return index >= 0 && index < kSceneCount ? m_scenes[index] : nullptr;
}

void VeskAppMain::SetSoundOutput(VeskSoundOutput* out) {
    if (out != nullptr) {
        m_sound.setOutput(*out);
    } else {
        m_sound.setOutput(m_soundOutput);
    }
}

void VeskAppMain::loadSystemMessages() {
    m_messageManager.LoadFromFile(0, sysmesName(m_language));
}

void VeskAppMain::Initialize() {
    // Set first, so that the free accessors already work during the steps below.
    g_main = this;
    m_language = GetLanguageType();
    m_masterData.SetLanguage(m_language);
    m_browserUrl[0] = 0;
    m_saveData.m_contentUrl[0] = 0;
    m_saveData.m_contentKind = -1;
    m_saveData.m_contentId = -1;
    m_saveData.m_receiptUrl[0] = 0;
    m_saveData.m_receiptBody[0] = 0;
    m_messageManager.Initialize();
    loadSystemMessages();

    m_tutorialPending = true;
    m_storedAppVersion = m_host->preference(kPrefStoredAppVersion);
    m_window->DestroyMsgWindow();
    m_bootHold = kBootHoldFrames;

    m_session.Reset();
    m_packUpdater.Restart();
    m_settings.LoadFile("setting.cfg");
    const std::string versionFile = m_packUpdater.getPathVersionFile(false);
    // Without a readable version file the stored version does not count: clearing it closes the
    // version gate until versionWritten supplies a new one.
    if (versionFile.empty() || !m_versionSettings.LoadFile(versionFile.c_str())) m_storedAppVersion.clear();

    m_currentScene = kSceneBoot;
    m_session.WakeupConnection();

    static const char* const kStandInNames[kSceneCount] = {nullptr, "title", "menu", "game"};
    for (int i = kSceneTitle; i < kSceneCount; ++i) {
        if (m_scenes[i] == nullptr) {
            m_standInScenes[i] = std::make_unique<StandInScene>(kStandInNames[i]);
            m_scenes[i] = m_standInScenes[i].get();
        }
    }
    m_currentScene = kSceneBoot;
    m_nextScene = kSceneBoot;
    m_previousScene = kSceneBoot;

    for (QelTexture& t : m_textures) t.Init();
    for (UVList& l : m_uvLists) l.Init();
    m_busyOverlay = false;
    m_sound.PlaySE(-1);
    m_frameCounter = 0;

    m_saveData.InitGameData();
    m_flash = false;
    m_fading = false;
    m_fadeCounter = 0;
    m_bootStep = 0;
    m_pause = false;

    LoadGameData();
    m_initialized = true;
}

void VeskAppMain::Finalize() {
    // Makes a second call harmless, as when a derived class finalizes explicitly and again in its
    // destructor.
    if (!m_initialized) return;
    m_initialized = false;
    m_texture0Prefetch.cancel();
    GetMenuOutsideData()->Reset();
    m_window->DestroyMsgWindow();
    m_masterData.ReleaseAll();
    // The busy effect returns its instance to the manager, so this must come before the manager is
    // released.
    m_busyEffect.StopEffect();
    m_effectManager.Release();
    for (bytearray& b : m_effectBanks) b.free();
    for (UVList& l : m_uvLists) l.Release();
    for (QelTexture& t : m_textures) t.Release();
    for (auto& s : m_standInScenes) s.reset();
    for (QelSceneBase*& s : m_scenes) s = nullptr;
    m_modelDataManager.Release();
    m_soundManager.Release();
    m_messageManager.Release();
    m_modelFiles.Release();
    m_stageFiles.Release();
    m_skinFiles.Release();
}

bool VeskAppMain::touched() const {
    return m_touchPanel != nullptr && m_touchPanel->IsTrigger();
}

bool VeskAppMain::SetPendingBrowserURL(const char* url) {
    if (!vesk_isHttpUrl(url) || !copyPath(m_browserUrl, url, kPathSize)) {
        // A refused address also wipes the previous one, so a touch cannot open an outdated page.
        m_browserUrl[0] = 0;
        return false;
    }
    return true;
}

bool VeskAppMain::versionGateClosed() const {
    if (m_storedAppVersion.empty()) return true;
    // An equal version opens the gate; only a negative result keeps it closed.
    return vesk_version_compare(m_storedAppVersion.c_str(), m_host->appVersion().c_str()) < 0;
}

void VeskAppMain::ChangeScene(int n) {
    // Only a request: runSceneWork starts the fade when this differs from the current scene. A
    // call during a fade but before its switch frame replaces the target; a later one leads to
    // another fade.
    m_nextScene = n;
    if (m_touchPanel != nullptr) m_touchPanel->Clear();
}

void VeskAppMain::SetFlash(int r, int g, int b, int a, int frames) {
    m_flash = true;
    // Packed as RGBA from the top byte down: 255, 128, 0, 64 gives 0xFF800040. Red needs no mask,
    // since its higher bits are shifted out.
    m_flashColor = (static_cast<uint32_t>(r) << 24) | (static_cast<uint32_t>(g & 0xff) << 16) |
                   (static_cast<uint32_t>(b & 0xff) << 8) | static_cast<uint32_t>(a & 0xff);
    m_flashCountdown = frames;
}

void VeskAppMain::StartPause() {
    m_pause = true;
    m_pauseCounter = 0;
}

void VeskAppMain::Suspend() {
    QelSceneBase* scene = GetScene(m_currentScene.load());
    if (scene != nullptr) scene->Suspend();
}

void VeskAppMain::Resume() {
    m_resumed = true;
    QelSceneBase* scene = GetScene(m_currentScene.load());
    if (scene != nullptr) scene->Resume();
}

int VeskAppMain::registBackButtonAction() {
    // Returns 1 when the key is left to the caller (boot and title) and 0 when it is consumed.
    // During a fade it is consumed without effect; otherwise it is latched for onBackKeyAction,
    // and several presses before the next frame count as one.
    if (m_fading.load()) return 0;
    const int scene = m_currentScene.load();
    if (scene == kSceneBoot || scene == kSceneTitle) return 1;
    m_pendingBackKey.store(true);
    return 0;
}

bool VeskAppMain::onBackKeyAction() {
    // True means the key was used up and the scene skips its Run this frame; false means no key
    // was waiting, the window got it, or the scene declined it.
    if (!m_pendingBackKey.exchange(false)) return false;
    if (m_window->IsMsgWindowOpen()) {
        // The window closes as if touched; the scene never sees the key.
        if (gpTouchLine != nullptr) {
            gpTouchLine->onTouchEvent(static_cast<float>(GetScreenWidth() / 2),
                                      static_cast<float>(GetScreenHeight() / 2), 1, 0);
            // The panel has to take in the simulated touch before the line is invalidated, so that
            // ExecMsgWindow sees it later in the same frame.
            if (m_touchPanel != nullptr) m_touchPanel->Update();
            gpTouchLine->invalidLine(false, 0);
        }
        return false;
    }
    const int scene = m_currentScene.load();
    if ((scene == kSceneMenu || scene == kSceneGame) && m_scenes[scene] != nullptr) {
        return m_scenes[scene]->onBackKeyAction();
    }
    return true;
}

void VeskAppMain::Run() {
    // The exchange stands first so that the flag is cleared in every scene; unplugging in the menu
    // must not pause a game started later.
    if (m_headsetUnplugged.exchange(false) && m_currentScene.load() == kSceneGame && !m_pause) StartPause();

    // Browser hand-off: every touch opens the page again.
    if (m_browserUrl[0] != 0 && touched()) {
        if (m_window->IsMsgWindowOpen()) m_window->DestroyMsgWindow();
        m_host->openBrowser(m_browserUrl);
        return;
    }
    const int scene = m_currentScene.load();
    // First start without a start reply: nothing but the window, a touch restarts.
    if (m_bootStep >= 8 && scene == kSceneBoot && m_tutorialPending && !m_session.HasStartReply()) {
        m_window->ExecMsgWindow(m_touchPanel);
        if (touched()) m_restartRequest = true;
        return;
    }
    if (m_tutorialPending && m_tutorial->GetTutorialFlag(5)) {
        m_tutorialPending = false;
        SaveGameData();
    }
    if (m_session.IsOnline() && m_session.HasStartReply()) {
        m_packUpdater.Step();
        // Until the packs are done nothing below runs, neither fades nor scenes, and the updater
        // gets one step per frame.
        if (m_packUpdater.GetState() != VeskPackUpdater::kStateDone) return;
    }
    // Placed above the version gate and the pause, so the busy effect keeps moving while either
    // holds the scenes.
    if (m_busyOverlay) m_busyEffect.Run();
    if (versionGateClosed()) {
        m_window->ExecMsgWindow(m_touchPanel);
        // Read after ExecMsgWindow: while the offline boot window is still open a touch belongs to
        // it, and in all other cases a touch here asks for a restart.
        const bool offlineBootWindow = scene == kSceneBoot && m_window->IsMsgWindowOpen() && !IsOnline();
        if (!offlineBootWindow && touched()) m_restartRequest = true;
        return;
    }
    if (m_pause) {
        if (m_pauseCounter >= kPauseTouchFrames && touched()) {
            m_pause = false;
            // The touch that ends the pause is discarded so that the scene does not react to it as
            // well.
            m_touchPanel->Clear();
        }
        ++m_pauseCounter;
        onBackKeyAction();
    } else {
        // Counts only unpaused frames: a flash of 3 goes 2, 1, 0 and ends in the third.
        if (m_flash && --m_flashCountdown <= 0) m_flash = false;
        runSceneWork();
    }
    ++m_frameCounter;
    m_resumed = false;
}

void VeskAppMain::runSceneWork() {
    if (m_fading.load()) {
        ++m_fadeCounter;
        // The equality makes the swap happen once per fade. The old scene finalizes before the
        // next one initializes, so it can give back shared resources first.
        if (m_fadeCounter == kFadeSwitchFrame && m_nextScene != kSceneNone) {
            const int current = m_currentScene.load();
            if (QelSceneBase* old = GetScene(current)) old->Finalize();
            if (QelSceneBase* next = GetScene(m_nextScene)) next->Initialize();
            m_previousScene = current;
            m_currentScene = m_nextScene;
            qelc::CLibUtil::debugPrint(qelc_debugPrintEnabled(), "scene %d", m_nextScene);
        }
        if (m_fadeCounter >= kFadeEndFrame) m_fading = false;
    } else if (m_window->IsMsgWindowOpen() && m_currentScene.load() != kSceneBoot) {
        // The key goes first because it may turn into a touch that the window handles on the next
        // line. The scene itself stands still while the window is open.
        onBackKeyAction();
        m_window->ExecMsgWindow(m_touchPanel);
    } else {
        m_tutorial->ExecTutorial();
        const bool taken = onBackKeyAction();
        const int scene = m_currentScene.load();
        if (!taken && scene != kSceneNone) {
            if (scene == kSceneBoot) {
                // LoadBootData is on the left so that loading goes on each frame even while the
                // boot hold is still running.
                if (LoadBootData() && m_bootHold <= 0) {
                    if (IsOnline() && m_session.HasStartReply()) {
                        m_session.ComRegister();
                        AddStageClearDataDuringTheVersionUp(false);
                        m_progress.updateStageClearInformation();
                        m_session.applyXml_info(*m_session.GetStartReply());
                    }
                    const bool harness = vesk_harnessPlayRequest();
                    // The route must be in the hand-over record before the fade initializes the
                    // play scene.
                    if (harness) HandOverHarnessRoute(*GetMenuOutsideData());
                    m_nextScene = harness ? kSceneGame : kSceneTitle;
                } else if (m_window->IsMsgWindowOpen() && !IsOnline()) {
                    m_window->ExecMsgWindow(m_touchPanel);
                }
            } else if (!m_window->IsMsgWindowOpen() && !m_messageLock && !m_session.IsServerStop() &&
                       !(scene == kSceneMenu && m_busyOverlay) && m_scenes[scene] != nullptr) {
                // Effects advance only together with the scene, so a window, message lock or
                // server stop freezes both; the busy overlay does so in the menu alone.
                m_effectManager.Run();
                m_scenes[scene]->Run();
            }
        }
        // Catches requests from the scene, the key handler and the boot branch alike; the fade
        // counter first moves in the next frame.
        if (m_nextScene != m_currentScene.load()) {
            m_fadeCounter = 0;
            m_fading = true;
        }
    }
    // The second call of the frame when a scene or the boot ran, and the only one during a fade or
    // an open window.
    m_tutorial->ExecTutorial();
}

QelTexture& VeskAppMain::GetTexture(int i) {
    assert(i >= 0 && i < kCommonTextureCount);
    // One object shared by all out-of-range calls, so a change made through it shows up for every
    // later one.
    static QelTexture empty;
    return i >= 0 && i < kCommonTextureCount ? m_textures[i] : empty;
}

UVList& VeskAppMain::GetUVList(int i) {
    assert(i >= 0 && i < kUVListCount);
    static UVList empty;
    return i >= 0 && i < kUVListCount ? m_uvLists[i] : empty;
}

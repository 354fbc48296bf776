#pragma once
// The play scene (scene 3): loads the selected stage, plays it in time with its
// music, judges every mark through the touch lines, records the play as a
// replay and plays replays back. Made once with the application object and
// reused for every stage.
//
// Threads: the rendering thread only (Run, Paint, the back key as the
// application object forwards it). Download completions are polled.
#include <memory>
#include <string>
#include <vector>

#include "engine/framework/QelMath.h"
#include "engine/framework/QelSceneBase.h"
#include "game/GameCamera.h"
#include "game/GameScenePorts.h"
#include "online/SComStageClearParam.h"
#include "game/VeskGameData.h"
#include "game/VeskPlayJudge.h"
#include "game/VeskPlayTime.h"
#include "game/VeskAvatarAssets.h"
#include "game/VeskFeverBurst.h"
#include "game/VeskFlowItems.h"
#include "game/VeskScenery.h"
#include "game/VeskStaffRoll.h"

class VeskAppMain;
class VeskChartAssetLoader;
class QelcTouchLine;
class VeskTouchLine;
class EffectData;
class zuXmlTreeManager;

// GameSceneState
enum GameSceneState {
    kGameNone = 0,
    kGameLoadStage = 1,
    kGameStage = 2,
    kGameStageClear = 3,
    kGameStageFailed = 4,
    kGameResultScene = 5,
    kGameExitScene = 6,
    kGameEventResultScene = 7,
    kGameWaitEventStart = 8,
    kGameReStartStage = 9,
};

// What the avatar's skills and the item set up for one play.
struct GamePlayerParam {
    VeskGliskSetup gauge;
    int gpRate = 100;
    float p2 = 100.0f;
    float p3 = 100.0f;
    float p4 = 100.0f;
    bool circlesAll = false;
    bool circlesAdlib = false;
    bool mirror = false;
    bool keepChannel0 = false;
    bool hints = false;
    int itemType = 0;
    int followCount = 0;
    float gpBonus = 0.0f;
    bool vanishEarly = false;
    bool appearLate = false;
    bool routeHidden = false;
    int clearBorder = 0;
};

class GameScene : public QelSceneBase, private VeskJudgeEvents {
  public:
    static constexpr int kExitRectId = 1000;
    static constexpr int kFlowItemCount = 128;
    static constexpr int kSkinSlot = 22;
    static constexpr int kMessageFileError = 436;
    static constexpr int kResyncPeriodMs = 2000;
    static constexpr int kMicLineId = 99;
    static constexpr int kTrailPoints = 5;

    // host and downloader may be null (the bridge's host calls, no downloads); not owned.
    GameScene(VeskAppMain& app, GameSceneHost* host = nullptr, GameStageDownloader* downloader = nullptr);
    ~GameScene() override;
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    void Initialize() override;
    void Finalize() override;
    void Run() override;
    bool Paint(QelGraphics3D& g) override;
    bool onBackKeyAction() override;

    void Suspend() override;
    void Resume() override {}
    bool isAC() const { return m_difficulty > 2; }
    bool isFpsControl() const { return false; }

    void setGameScene(int s);
    void StartStage();
    void StartLoadStage();
    void ReStartLoadStage();
    void StartExitScene();
    void ReleaseStageData();
    void ReleaseRootChangeData();
    void SetRootChangeData(const vector3* points, int count, int perStage, int stages);

    // Loading (one step per frame).
    void ExecLoadStage();
    void ExecReStartStage();
    bool LoadStageData();
    // False when the chart could not be read (the stage is not played).
    bool SetStageData(bool reuse);
    void ReSetStageData() { SetStageData(true); }
    void SetPlayerParam();
    void buildGameData();
    void loadStageSub();
    void LoadSkinData();
    void ReleaseSkinData();
    // The selected avatar's files from the model pack; a bad id or file leaves no avatar.
    void LoadPlayerData();
    void ReleasePlayerData();
    VeskAvatarAssets& avatar() { return m_avatar; }
    // The chart's textures, models and object controls; null before the first stage load.
    VeskChartAssetLoader* chartAssets() { return m_assets.get(); }
    void onCallbackStageDL(int status);

    // Stage packs: "<pack>.zip" (or the dated server name), charts in it or in "prestage.pak".
    bool isExistStageDat(int stage, int difficulty) const;
    bool loadStageDat(std::vector<unsigned char>& out, int stage, int difficulty, bool ext) const;
    bool loadFileFromStageZip(std::vector<unsigned char>& out, const std::string& zipPath,
                              const char* name) const;
    bool makeFilenameStagePack(std::string& out, int stage, bool dated) const;

    // The play frame.
    void ExecGameStage();
    void ExecGameStage2();
    void ExecGameStageReplayDataVer3();
    float getGameCount(int flags) const;
    void setGameCount(float n);
    int judgeFrame() const;
    int judgeTime() const;
    int displayTime() const;
    void SetCommonParam();

    // Hit checks.
    bool checkHitMark(MarkInfo* info, unsigned& inputByte, int t);

    // Replays.
    bool SaveReplaySaveFile();
    bool LoadReplaySaveFile();
    bool IsExistReplaySaveFile() const;

    // State for tests and the result screens.
    int state() const { return m_state; }
    int previousState() const { return m_previousState; }
    int subState() const { return m_subState; }
    float gameCount() const { return m_gameCount; }
    bool isReplay() const { return m_replay; }
    bool isMicPlay() const { return m_micPlay; }
    VeskGameData& chart() { return m_chart; }
    VeskPlayJudge& judge() { return m_judge; }
    std::vector<MarkInfo>& infos() { return m_judge.infos(); }
    const GamePlayerParam& playerParam() const { return m_player; }
    const std::vector<unsigned char>& replayBuffer() const { return m_replayBuffer; }
    int replayFrameCount() const { return m_replayFrameCount; }
    int gameOffset() const { return m_gameOffset; }
    int markOffset() const { return m_markOffset; }
    int itemId() const { return m_itemId; }
    int avatarId() const { return m_avatarId; }
    int skinId() const { return m_skinId; }
    int lastScreenTouchTime() const { return m_lastScreenTouchTime; }
    int currentMark() const { return m_currentMark; }
    unsigned lastInputByte() const { return m_inputByte; }
    bool channel0Audible() const { return m_channel0Audible; }
    // Clear, failed, result and exit screens.
    void StartStageClear();
    void ExecStageClear();
    void DrawStageClear(QelGraphics3D& g);
    void StartStageFailed();
    void ExecStageFailed();
    void DrawStageFailed(QelGraphics3D& g);
    void StartResultScene();
    void resultSceneUpdateSaveParam();
    void ExecResultScene();
    void DrawResultScene(QelGraphics3D& g);
    void ExecExitScene();
    void DrawExitScene(QelGraphics3D& g);
    void StartEventResultScene();
    void StartSpecialEventResultScene();
    // The stage-clear report of the play and the replies to it.
    void SendStageClearReport();
    static void Callback_ComStageClear(void* scene, int status);
    void setResultComStageClear(int code, int rank, int up, const char* mission);
    // Reads code, ranking/after, ranking/before and mission of a reply (null: no reply).
    void applyStageClearReply(zuXmlTreeManager* reply);
    static int WebCallBackFunc_StageClear(void* scene, const char* command);
    // Event stages: the start request before play, answered before play begins.
    void StartEventStartCom();
    void ExecEventStartCom();
    static void Callback_ComCmStageStart(void* scene, int status);
    static void Callback_ComEventStageClear(void* scene, int status);
    bool eventStartReplied() const { return m_eventStartReply; }
    // The mission page's address for the mission text (empty when there is none).
    std::string missionPageUrl() const;

    struct ResultState {
        int subState = 0;
        int counter = 0;
        int fadeTimer = 0;
        int chosen = 0;  // 0 screen, 1 RETRY
        int rating = 6;
        float rate = 0.0f;
        int gp = 0;
        int gpShown = 0;
        int shownLevel = 1;
        int shownExp = 0;
        bool newChain = false;
        bool newScore = false;
        int rank = -1;
        int up = 0;
        bool showRanking = false;
        bool replyReceived = false;
        bool cleared = false;
        int score = 0;
        int maxScoreShown = 0;
        int chainBonus = 0;
        int clearBonus = 0;
        int scoreBeforeBonus = 0;
        int levelUpLevel = 0;
        int levelUpBonus = 0;
        // The level-up animation: the trail, newest first, and the marks revealed so far.
        vector3 trail[kTrailPoints];
        int revealed = 0;
    };
    const ResultState& result() const { return m_result; }
    int exitChoice() const { return m_exitChoice; }
    const std::string& missionText() const { return m_missionText; }
    const SComStageClearParam& lastReport() const { return m_lastReport; }

    // Camera and projection, for the scene's logical view.
    GameViewShape viewShape() const;
    // The logical view's size (of the aspect class when no view is set up).
    static int logicalWidth();
    static int logicalHeight();
    matrix44 CalcGamePerspectiveMatrix(const camera3D& camera) const;
    matrix44 CalcGameOrthoMatrix(const camera3D& camera) const;
    matrix44 CalcGameProjectionMatrix(const camera3D& camera) const;
    bool IsPointView(const vector3& point, float limit, vector3* out) const;
    bool IsPointView(const vector3& point, const matrix44& matrix, float limit, vector3* out) const;
    bool Is3DObjView(const vector3& a, const vector3& b, const matrix44& matrix) const;
    vector3 UnProject(const vector3& point, const matrix44& projection, const matrix44& view) const;
    vector3 UnProjectGameView(const vector3& point) const;
    const matrix44& projectionMatrix() const { return m_projection; }
    const matrix44& viewMatrix() const { return m_viewMatrix; }
    const matrix44& billboardMatrix() const { return m_billboard; }
    int displayTimeForDraw() const { return m_displayTime; }

    // The layers of a play frame, in the order Paint draws them.
    void DrawGameStage(QelGraphics3D& g);
    void DrawGameStageBGModel(QelGraphics3D& g);
    // The chart's 3D objects at display time t (ms), culled by their boxes.
    void DrawObj3DModel(QelGraphics3D& g, int t);
    void GetLocalMatrixObj3DModel(matrix44& out, const VeskObject3DData& object, float t) const;
    void GetColorObj3DModel(color4f& out, const VeskObject3DData& object, float t) const;
    // Objects the last object pass drew.
    int drawnObjectCount() const { return m_drawnObjects; }
    void DrawBGColor(QelGraphics3D& g, int t, float pulse);
    void DrawBGImage(QelGraphics3D& g, int t);
    void DrawBGVisualizer(QelGraphics3D& g, int t);
    void DrawVisualizer(QelGraphics3D& g, int kind, int colour);
    void DrawVisualizerRotation(QelGraphics3D& g, int colour, float time, float level);
    bool setFog(unsigned colour, float density);
    void ExecFlowItem();
    void DrawFlowItem(QelGraphics3D& g);
    const VeskFlowItems& flowItems() const { return m_flowItems; }
    // Starts this frame's idle and reaction effects of the avatar (draw group 3).
    void playAvatarReactions();
    // The avatar itself at the snapshot's route position, under the snapshot's matrices.
    void drawAvatar(QelGraphics3D& g);
    void DrawGameStageCharacter(QelGraphics3D& g);
    void DrawGameStageFeverEffect(QelGraphics3D& g);
    void DrawGameStageEffect(QelGraphics3D& g);
    void DrawGameStageMenu(QelGraphics3D& g);
    // The loading screen: the download lines while a file downloads, else "NOW LOADING".
    void DrawLoadStage(QelGraphics3D& g);
    // The staff-roll stage: names posted by the mark drawing, route discs of the visited stages.
    bool isStaffRollStage() const { return m_staffRollStage; }
    void SetStaffRollItem(const char* text, const vector3& position);
    void ExecStaffRollItem() {}
    void DrawStaffRollItem(QelGraphics3D& g);
    const VeskStaffRoll& staffRoll() const { return m_staffRoll; }
    // Discs the last character layer drew (after their in-view test).
    int staffRollDiscsDrawn() const { return m_staffRollDiscsDrawn; }
    // The hand-over route, when there is one, given to the chart: its result, else 0.
    int SetRootChange();
    void drawHintMessage(QelGraphics3D& g, int t);
    void DrawMenuTop(QelGraphics3D& g, const char* text);
    static int GetFigureCnt(int n);
    static int CalcEventGuageHei(int, int) { return 0; }

    // Route and marks.
    void DrawWay(QelGraphics3D& g, int from, int to, int colourFrom, int colourTo);
    void DrawAllWay(QelGraphics3D& g, int colour);
    void DrawMark(QelGraphics3D& g, const matrix44& billboard, float lineBrightness);
    float calcMarkerAlpha(float t, const VeskMarkData& mark) const;
    bool checkMarkerDispSpEffect(float t, float time) const;
    // Refills the mark's ribbon arrays in place.
    void drawLongShotEffect(QelGraphics3D& g, const MarkInfo& info, VeskMarkData& mark, float alpha);
    void drawHitTimingCircle(QelGraphics3D& g, const matrix44& billboard, const vector3& position, float size,
                             float alpha);
    void drawHitMessagesEffect(int id, const vector3& position, float fraction);
    void drawDebugHitTimingCircle() {}
    void calcDebugHitTimingCircle() {}
    // The end effects' frame counter, shared by every play of the process.
    static int& endEffectCounter();

    // Test and harness seams: a touch line set other than the shell's, the time source of the clock.
    void SetTouchLine(VeskTouchLine* lines);
    // Null: channels 0 and 1 of the application's sound manager.
    void SetMusicChannels(GameMusicChannels* channels);

  private:
    // VeskJudgeEvents
    void AddMarkTapCount(int kind) override;
    void AddMarkTapGreatCount(int kind) override;
    void AddFeverAppearCount() override;
    void PlaySE(int id) override;
    void SetFlash(int r, int g, int b, int a, int frames) override;
    void PlayChainMilestone() override {}
    int GetRand(int n) override;

    void resetPlayDefaults();
    VeskJudgeSetup judgeSetup() const;
    void copyOptions();
    void requestDownload(int step);
    void execDownload();
    void prepareSounds();
    void backToMenu();
    bool isEventStage() const;
    bool safeName(const char* name) const;
    const struct StageParam* stageParam() const;
    std::vector<int> subTickCounts() const;
    // One pass of candidate selection over the marks; returns the candidate or null.
    MarkInfo* candidatePass(int t, int* firstNear);
    // After the clock went back: marks judged or pressed after t un-judged (fullReset: as new).
    void rewindMarks(int t, bool fullReset);
    void applyReplay(int t);
    // setMarkRank with the recorded rank taken as it stands (a recorded follow spends one).
    void applyRecordedRank(MarkInfo* info, int t, unsigned rank, int index);
    VeskTouchLine* fingerLines() const;
    void resetRewoundMark(MarkInfo& info, bool fullReset);
    void switchMusicChannel();
    // The last main mark whose time is at or before t.
    void updateCurrentMark(int t);
    void freeTap(unsigned& inputByte, int t);
    bool hitMessageShowing(int t) const;
    // Effects the play frame starts (bank 1): held long marks, flicked marks, the route.
    void startHoldEffects(int firstNear, int t);
    void startFlickSparks(int t);
    void startRouteParticles();
    // Null when the pool is exhausted or the effect is missing.
    EffectData* playMarkStream(const VeskMarkData& m, const vector3& position);

    bool checkHitMarkTap(MarkInfo* info, int t);
    bool checkHitMarkFlick(MarkInfo* info, int t);
    bool checkHitMarkHold(MarkInfo* info, int t);
    bool checkHitMarkScratch(MarkInfo* info, unsigned& inputByte, int t);
    bool checkHitMarkBeat(MarkInfo* info, unsigned& inputByte, int t);
    bool checkHitMarkMerryGoRound(MarkInfo* info, int t);
    bool checkHitMarkDualTap(MarkInfo* info, int t);
    bool checkHitMarkSlideHold(MarkInfo* info, int t);
    bool checkHitMarkDualHold(MarkInfo* info, int t);
    bool checkHitMarkDualFlick(MarkInfo* info, int t);
    bool flickMatches(int lineId, float angleDeg) const;

    VeskAppMain& m_app;
    GameSceneBridgeHost m_bridgeHost;
    GameSceneHost* m_host = nullptr;
    GameOfflineDownloader m_offline;
    GameStageDownloader* m_downloader = nullptr;
    VeskTouchLine* m_touchLine = nullptr;
    std::unique_ptr<GameSoundManagerChannels> m_soundChannels;
    GameMusicChannels* m_music = nullptr;

    VeskGameData m_chart;
    VeskPlayJudge m_judge;
    std::unique_ptr<VeskChartAssetLoader> m_assets;

    // Selection.
    int m_stageId = 1;
    int m_difficulty = 0;
    int m_avatarId = 1;
    int m_itemId = 0;
    int m_skinId = 0;
    bool m_replay = false;
    bool m_micPlay = false;
    GamePlayerParam m_player;

    // States.
    int m_state = kGameNone;
    int m_previousState = kGameNone;
    int m_subState = 0;
    int m_downloadPhase = 0;
    bool m_downloadFailed = false;
    // One download per file and load; a second miss of the same file gives up.
    bool m_downloaded[5] = {};
    std::string m_localName;
    std::string m_remoteName;

    // Clock and offsets.
    float m_gameCount = 0.0f;
    float m_previousCount = 0.0f;
    int m_gameOffset = 0;
    int m_markOffset = 0;
    float m_gameOffset5 = 0.0f;
    float m_markOffset5 = 0.0f;
    float m_bgmSyncOffset = 0.0f;
    int m_resyncPeriod = kResyncPeriodMs;
    float m_resyncTimer = 0.0f;
    bool m_omitSoundEffects = false;
    bool m_omitEffects = false;
    float m_musicVolume = 1.0f;
    bool m_channel0Audible = true;

    // Play frame state.
    int m_displayTime = 0;
    float m_beat = 500.0f;
    float m_beatPulse = 0.0f;
    float m_beatFraction = 0.0f;
    vector3 m_routePosition;
    vector3 m_routePositionBefore;
    camera3D m_camera;
    vector3 m_viewDirection;
    int m_lastScreenTouchTime = -1;
    int m_currentMark = -1;
    unsigned m_inputByte = 0;
    float m_centreX = 160.0f;
    float m_centreY = 240.0f;
    int m_totalPlayCount = 0;

    // Replay buffer: 64-byte header, mark records, sub-records, input bytes.
    std::vector<unsigned char> m_replayBuffer;
    int m_replayFrameCount = 0;

    // Route change copied from the hand-over record.
    bool m_routeChange = false;
    std::vector<vector3> m_routePoints;
    int m_pointsPerStage = 0;
    int m_routeStages = 0;

    ResultState m_result;
    bool m_clearStarted = false;
    int m_clearCounter = 0;
    int m_exitChoice = 0;
    int m_exitCounter = 0;
    std::string m_missionText;
    SComStageClearParam m_lastReport;
    bool m_replaySaved = false;
    bool m_eventStartReply = false;
    bool m_eventClearReply = false;
    bool resultTouched();
    void execClearOrFailed(int sound, int frames);
    // The logical view in y-down 2D, colour white.
    void begin2D(QelGraphics3D& g);

    // Camera state of the frame and the drawing snapshot of the drawn frame.
    matrix44 m_viewport;
    matrix44 m_projection;
    matrix44 m_viewMatrix;
    vector3 m_cameraTarget;
    matrix44 m_drawProjection;
    matrix44 m_drawView;
    vector3 m_drawRoutePosition;
    bool m_fogApplied = false;
    matrix44 m_billboard;
    bool m_stageCleared = false;

    // Drawing helpers.
    void loadSnapshot(QelGraphics3D& g) const;
    EffectData* playMarkEffect(int bank, int effect, int group, int uvOffset);
    void drawOneMark(QelGraphics3D& g, const matrix44& billboard, float lineBrightness, MarkInfo& info,
                     VeskMarkData& m, bool paired);
    void drawMerryGoRound(QelGraphics3D& g, const matrix44& billboard, MarkInfo& info, VeskMarkData& m);
    void drawStrip(QelGraphics3D& g, const std::vector<vector3>& v, size_t from, size_t count,
                   unsigned colour, int primitive);
    void drawGuideLine(QelGraphics3D& g, const vector3& from, const vector3& to, unsigned colour,
                       float brightness);
    void drawMarkMessage(bool adlib, unsigned rank, int judgeTime, float lateBound, float beat);
    void drawHudGauge(QelGraphics3D& g);
    void drawHudChain(QelGraphics3D& g);
    void drawHudRankLabels();
    void drawHudHints(QelGraphics3D& g);
    void drawHudEndEffects();
    void playHudEffect(int effect, int frame, float x, float y, const vector3& direction, float alpha,
                       bool flip = false);

    // Background drawing.
    void drawBackground(QelGraphics3D& g);
    void drawBGPattern(QelGraphics3D& g, const VeskImageKeyData& k, float fade);
    bool skinVisualizer(int& kind, int& colour) const;
    // The skin of the play: the chosen one, else the stage's default, else skin 1; -1 for none.
    int playSkin() const;
    void applyBGFog();
    void releaseBGFog();
    void drawAvatarReactions(QelGraphics3D& g);
    // Every object with a model posed at time 0 and built (as lines when wireframe), its box set.
    void prepareObjects();
    int m_drawnObjects = 0;
    const struct PlayerParam* avatarParam() const;
    void setAvatarFrame();
    VeskAvatarAssets m_avatar;
    VeskSceneryMesh m_sceneryMesh;
    VeskSceneryMesh m_sceneryGlow;
    uint32_t m_feverSeed = 0;
    std::vector<VeskFeverBurst::ShellPoint> m_feverShell;
    VeskFeverMesh m_feverMesh;
    VeskFlowItems m_flowItems;
    void drawStaffRollDiscs(QelGraphics3D& g);
    void postStaffName(const VeskMarkData& m, const vector3& position);
    VeskStaffRoll m_staffRoll;
    bool m_staffRollStage = false;
    int m_staffRollDiscsDrawn = 0;
    std::vector<VeskStaffRoll::Disc> m_staffRollDiscs;
    VeskSceneryMesh m_staffRollMesh;

    int m_skinTextureCount = 0;
    int m_skinUVCount = 0;
    unsigned m_rand = 1;
};

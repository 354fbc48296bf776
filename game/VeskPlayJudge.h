#pragma once
// Judgement, score, chain and fever of one play: ranks from judge times, and the
// score, chain, fever, gauge input and counters recomputed from every MarkInfo on
// each pass of CalcScore, so that a replay, a rewind or a late judgement gives the
// same numbers as a fresh pass. The play scene owns one and forwards its queries.
//
// Threads: the rendering thread (the play frame).
#include <vector>

#include "engine/framework/QelMath.h"
#include "game/MarkInfo.h"
#include "game/VeskGliskGauge.h"

class VeskGameData;
struct VeskMarkData;

// What a judgement sets off outside the score: statistics, sounds, flashes,
// effects and the random angles. The play scene implements it.
class VeskJudgeEvents {
  public:
    virtual ~VeskJudgeEvents() = default;
    virtual void AddMarkTapCount(int kind) = 0;
    virtual void AddMarkTapGreatCount(int kind) = 0;
    virtual void AddFeverAppearCount() = 0;
    virtual void PlaySE(int id) = 0;
    virtual void SetFlash(int r, int g, int b, int a, int frames) = 0;
    // Effect 4 of the common bank at the screen centre, every tenth chain.
    virtual void PlayChainMilestone() = 0;
    // 0 to n - 1.
    virtual int GetRand(int n) = 0;
};

struct VeskHitRecord {
    int rank = 0;
    int judgeTime = 0;
    int fever = 0;
};

// The settings of a play that the rules read.
struct VeskJudgeSetup {
    int difficulty = 0;  // 0-2 normal, 3-5 AC
    int itemType = 0;    // 1 follow, 4 simplified controls, 8 follow without rescue
    int followCount = 0;
    bool mic = false;
    bool replay = false;
    bool omitSoundEffects = false;
    // The avatar's judge percentages of ranks 2, 3 and 4.
    float p2 = 100.0f;
    float p3 = 100.0f;
    float p4 = 100.0f;
    VeskGliskSetup gauge;  // its difficulty is taken from above
};

class VeskPlayJudge {
  public:
    // One MarkInfo per main mark of chart; events may be null (nothing set off).
    void Setup(VeskGameData* chart, const VeskJudgeSetup& setup, VeskJudgeEvents* events);
    void Release();

    std::vector<MarkInfo>& infos() { return m_infos; }
    bool isAC() const { return m_setup.difficulty >= 3; }

    int CalcMarkShotRank(const VeskMarkData* mark, int t) const;
    int CalcMarkShotRank(int index, int t) const;
    int CalcMarkLongShotRank(const VeskMarkData* mark, int press, int release) const;
    int CalcMarkLongShotRank(int index, int press, int release) const;
    unsigned evaluateMark(MarkInfo* info, int t, unsigned flags, bool effect);
    unsigned evaluatePastMark(MarkInfo* info);
    unsigned setMarkRank(MarkInfo* info, int t, unsigned rank, int index, bool effect);
    void setRankedEffect(MarkInfo* info, unsigned rank);

    int CalcScore(int limit, bool allBest, bool adlibAsMiss, bool plain);
    // The four passes of stage load: maximum, maximum with ad-lib marks missed,
    // maximum again, then the empty start.
    void CalcMaximumScores(int limit);
    // Applies the rank of one mark or sub-tick to the running score and chain.
    void CalcAddMarkScore(int index, int t, int rank, float unit, long long& score, int& chain, bool plain);
    int getHitScore(const VeskMarkData* mark, int rank, bool plain) const;
    int getPressScore(const VeskMarkData* mark) const;
    int addChainCount(int chain, const VeskMarkData* mark) const;
    int getFeverLevel(int chain) const;
    int calcChainBonusAC(int maxChain) const;
    int calcClearBonusAC(bool cleared) const;
    // Chain display and fever start after each CalcScore of the play frame.
    void UpdateChain(int time);
    int FeverFrame(int time) const;

    // Kind queries (0 for a null mark).
    int getMarkerType(const VeskMarkData* mark) const;
    int getMarkerHitType(const VeskMarkData* mark) const;
    int getMarkerAnimeIndex(const VeskMarkData* mark) const;
    static bool IsMarkLongShot(const VeskMarkData* mark);
    static bool IsMarkArrangePoint(const VeskMarkData* mark);

    // The play position and view axis of this frame, for hit-effect directions.
    void SetViewFrame(float playTime, const vector3& viewAxis);

    VeskGliskGauge m_gauge;

    int m_score = 0;
    int m_chain = 0;
    int m_maxChain = 0;
    int m_previousChain = 0;
    int m_missCount = 0;
    int m_rankCounts[5] = {0, 0, 0, 0, 0};
    int m_maxScore = 0;
    int m_maxScoreNoAdlib = 0;
    int m_perfectChain = 0;
    float m_gaugeUnit = 0.0f;
    int m_adlibPercent = 0;
    bool m_allBest = true;
    bool m_adlibAll = true;
    bool m_noMiss = true;
    bool m_mainNoMiss = true;
    VeskHitRecord m_hitRecords[2];
    int m_nextHitRecord = 0;
    int m_feverStart = -1;
    int m_followCount = 0;
    // The HUD's chain display: the chain it changed from and when.
    int m_shownChain = 0;
    int m_shownChainTime = 0;
    int m_lastTouchedRank = 0;
    int m_lastTouchedTime = 0;
    int m_lastTouchedAngle = 0;

  private:
    int scoringKind(const VeskMarkData* mark, bool plain) const;
    bool simplified() const { return m_setup.itemType == 4 && !m_setup.mic; }
    void setHitDirection(MarkInfo* info);
    void clearHitRecords();

    VeskGameData* m_chart = nullptr;
    VeskJudgeSetup m_setup;
    VeskJudgeEvents* m_events = nullptr;
    std::vector<MarkInfo> m_infos;
    float m_playTime = 0.0f;
    vector3 m_viewAxis;
};

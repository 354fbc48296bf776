#pragma once
// Player progress and rewards: coins, play counters, the growth points of a
// play, levels and their bonuses, lock flags, difficulty unlocking after a
// play, the clear statistics and the texts that describe an avatar. Works on
// the save data and reads the master data; both are owned by the application.
//
// Threads: rendering thread only.
#include <cstddef>

#include "app/MenuOutsideData.h"
#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"

// The system messages (message table 0).
class VeskMessageSource {
  public:
    virtual ~VeskMessageSource() = default;
    // Null when the table has no such text.
    virtual const char* GetSystemMessage(int id) = 0;
};

// The modal message window.
class VeskMessageWindow {
  public:
    virtual ~VeskMessageWindow() = default;
    virtual void StartMsgWindow(const char* text) = 0;
};

constexpr size_t kPlayerTextSize = 256;
constexpr int kCoinMax = 9999;
constexpr int kClearInformationCount = 8;

int GetPlayerAvatarUV(int iconId);
int GetPlayerAvatarIconIndex(int iconId);

class VeskProgress {
  public:
    VeskProgress(VeskSaveData& save, const VeskMasterData& master, MenuOutsideData& outside)
        : m_save(save), m_master(master), m_outside(outside) {}

    void SetMessageSource(VeskMessageSource* messages) { m_messages = messages; }
    void SetMessageWindow(VeskMessageWindow* window) { m_window = window; }

    void AddMoneyPoint(int n);
    // Counters of the play; nothing changes during a replay or for a kind
    // (0-16) or half (0-1) out of range.
    void AddMarkTapCount(int kind);
    void AddMarkTapGreatCount(int kind);
    void AddFreeTapCount(int half);
    void AddFeverAppearCount();
    int GetMarkTapCount(int kind) const;
    int GetMarkTapGreatCount(int kind) const;
    int GetStagePlayCountAll() const;

    static int CalcAddGP(int score);
    int CalcAddGP(int stage, int difficulty, int score, float rate) const;

    bool LevelUpPlayer();
    bool GetLevelUpBonus(int i);
    bool SetPlayerVersion(int id, int version);
    bool SetPlayerLockFlag(int id, int flags);
    bool SetItemLockFlag(int id, int flags);
    bool SetSkinLockFlag(int id, int flags);
    bool SetStageLockFlag(int id, int flags);

    bool tryUnlockDifficultyOne(int stage, int type, bool show);
    bool tryExistUnlockDifficulty() const { return false; }

    void updateStageClearInformation();
    const int* getStageClearInformation() const { return m_clearInformation; }

    // Texts into out of size bytes (cut and terminated).
    void GetPlayerName(char* out, int avatar, size_t size = kPlayerTextSize) const;
    void GetPlayerInfo(char* out, int avatar, size_t size = kPlayerTextSize) const;
    void GetPlayerBottomInfo(char* out, int avatar, bool full, size_t size = kPlayerTextSize) const;

  private:
    const char* message(int id) const;
    const PlayerParam* player(int avatar) const;
    int playerVersion(int avatar) const;
    bool applyBonus(const LevelBonus& bonus);

    VeskSaveData& m_save;
    const VeskMasterData& m_master;
    MenuOutsideData& m_outside;
    VeskMessageSource* m_messages = nullptr;
    VeskMessageWindow* m_window = nullptr;
    int m_clearInformation[kClearInformationCount] = {};
};

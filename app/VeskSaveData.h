#pragma once
// The player's progress and its file "save.bin": a 98,304-byte little-endian
// image with magic "SV00", a checksum of the words from offset 8 and the
// version "2004". Older "1004" images (512 stages) are read and converted; a
// rejected file is moved aside and never overwritten.
//
// Threads: rendering thread only. Host threads that complete purchases queue
// their results for that thread and never touch these members.
#include <cstdint>

#include "app/EventInfo.h"
#include "app/SmartPtr.h"
#include "app/VeskMasterData.h"

constexpr int kSaveDataSize = 0x18000;
constexpr int kMarkKindCount = 17;
constexpr int kUrlSize = 1024;
constexpr int kReceiptBodySize = 4096;
constexpr int kBeginnerVersionMax = 6;
constexpr const char* kSaveFileName = "save.bin";

struct RouteSaveParam {
    int16_t m_stageId = 0;
    uint8_t m_shape = 0;
    uint8_t m_direction = 0;
};

// Where the save file lives.
class VeskSaveStorage {
  public:
    virtual ~VeskSaveStorage() = default;
    // The whole file in a block of the engine heap (the caller frees it with
    // qelc_free), or null when it is missing, empty or cannot be read.
    virtual void* Load(const char* name, int& size) = 0;
    // Whether a file of that name is there, readable or not.
    virtual bool Exists(const char* name) = 0;
    // Replaces the file whole or leaves the old one as it was; false on failure.
    virtual bool Store(const char* name, const void* data, int size) = 0;
    // Moves a file that was refused out of the way under a name no other file
    // has ("<name>.rejected", then "<name>.rejected.1", ...).
    virtual bool KeepAside(const char* name) = 0;
};

// The host's save directory (through the file layer's atomic writer).
class VeskSaveDirectory : public VeskSaveStorage {
  public:
    void* Load(const char* name, int& size) override;
    bool Exists(const char* name) override;
    bool Store(const char* name, const void* data, int size) override;
    bool KeepAside(const char* name) override;
};

// What completing a pending content purchase needs from above.
class VeskPendingContentHost {
  public:
    virtual ~VeskPendingContentHost() = default;
    // Sends the synchronous request; true with the reply's "code" when a reply
    // was parsed.
    virtual bool RequestReplyCode(const char* url, int& code) = 0;
    virtual void RegistAddStageEffect(int stage) = 0;
    // The start menu's remembered tab back to the first.
    virtual void ResetStartMenuTab() = 0;
};

// The 32-bit wrapping sum of the length / 4 little-endian words at data.
uint32_t CalcSum(const char* data, int length);

class VeskSaveData {
  public:
    VeskSaveData() = default;
    VeskSaveData(const VeskSaveData&) = delete;
    VeskSaveData& operator=(const VeskSaveData&) = delete;

    void SetStorage(VeskSaveStorage* storage) { m_storage = storage; }
    // The master data the loader repairs against and InitGameData starts from.
    void SetMasterData(const VeskMasterData* master) { m_master = master; }

    // The size of the save image, also of its copy in the server backup.
    static int getSavedataSize() { return kSaveDataSize; }

    void InitGameData();
    // True without writing anything until InitGameData has run; false when the
    // file could not be written (the old one is then still whole).
    bool SaveGameData();
    // The image SaveGameData writes.
    void BuildSaveImage(unsigned char* image) const;
    // Why an image would be refused (one line), or null when it is accepted.
    static const char* CheckSaveImage(const char* data, int length);
    // Checks and applies an image; false (nothing changed) when refused.
    bool LoadGameData(const char* data, int length);
    // Reads "save.bin"; a file that is refused (also one that is empty or
    // cannot be read) is kept aside.
    bool LoadGameData();
    void LoadGameDatav1004(const char* data);
    bool isExistRouteSaveParam(int stageId) const;
    bool IsSaveEnabled() const { return m_saveEnabled; }

    // Grants a content purchase left pending by an earlier run, once its
    // request succeeds with code 0.
    void CompletePendingContentPurchase(VeskPendingContentHost& host);

    int m_level = 1;
    int m_exp = 0;
    int m_coinsTotal = 0;
    int m_coins = 0;
    int m_reserved[2] = {0, 0};
    int m_friendCount = 0;
    int m_beginnerVersion = 1;
    int m_tapCount[kMarkKindCount] = {};
    int m_tapGreatCount[kMarkKindCount] = {};
    int m_freeTapCount[2] = {0, 0};
    int m_feverCount = 0;
    StageSaveParam m_stageSave[kStageMax];
    PlayerSaveParam m_playerSave[kPlayerMax];
    ItemSaveParam m_itemSave[kItemMax];
    SkinSaveParam m_skinSave[kSkinMax];
    MyAchievementSaveParam m_achievementSave[kAchievementMax];
    uint8_t m_reservedBlock1[16] = {};
    uint8_t m_reservedBlock2[16] = {};
    uint8_t m_tabBarState[16] = {};
    float m_routeView = 1.0f;
    uint32_t m_tutorialFlags = 0;
    RouteSaveParam m_route[kStageMax];
    int m_routeCount = 0;
    int m_reservedInt = 0;
    int m_sortKind = 0;
    uint8_t m_stageAchievement[kStageMax][12] = {};
    int m_lastEventId = -1;
    uint8_t m_eventFlag = 0;
    char m_contentUrl[kUrlSize] = {};
    int m_contentKind = -1;  // 0 stage, 1 avatar, 2 item; -1 none
    int m_contentId = -1;
    int m_contentCount = 0;
    char m_receiptUrl[kUrlSize] = {};
    char m_receiptBody[kReceiptBodySize] = {};
    uint8_t m_tutorialPending = 0;
    uint8_t m_firstVisit = 0;
    uint8_t m_reservedBlocks3to6[64] = {};
    // The event the application holds; released by InitGameData.
    SmartPtr<EventInfo> m_heldEvent;

  private:
    void applyMasterRepair();
    void cleanRoute();
    void clampLoadedValues(int routeEntries);

    VeskSaveStorage* m_storage = nullptr;
    const VeskMasterData* m_master = nullptr;
    bool m_saveEnabled = false;
};

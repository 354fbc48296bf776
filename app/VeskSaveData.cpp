/*
 * Turns the player's progress into the fixed-size image of save.bin and back, and repairs what was
 * read against the master data. One template walk pairs members with offsets for both directions;
 * a layout table supplies the offsets, and a writer or reader decides which way the bytes go.
 * Loading checks the image, fills the members, clamps values used as indexes, then merges the
 * master's initial states and cleans the route. Set the storage and master data and run
 * InitGameData before loading: it switches saving on and presets several fields that an image
 * without the tail leaves untouched.
 */
#include "app/VeskSaveData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/host/VeskFile.h"
#include "qelc/QelcHeap.h"
#include "qelc/QelcLibUtil.h"

namespace {

constexpr char kMagic[4] = {'S', 'V', '0', '0'};
constexpr char kVersion2004[4] = {'2', '0', '0', '4'};
constexpr char kVersion1004[4] = {'1', '0', '0', '4'};
// Version words read as signed little-endian ints: accepted above "/003";
// the fields from the sort kind on only above "/004".
constexpr int32_t kVersionFloor = 0x3330302F;
// The last character of the version is the most significant byte, so it decides the comparison
// first. "1003" reads as 0x33303031, above the floor but below this bound: it is accepted and its
// tail is skipped. "2004" reads as 0x34303032 and passes both.
constexpr int32_t kVersionTail = 0x3430302F;

// Where each block of the image lies; the first 192 bytes are the same in
// every layout.
struct SaveLayout {
    int stages;  // stage records and route entries held
    int stageSave;
    int playerSave;
    int itemSave;
    int skinSave;
    int achievementSave;
    int reservedBlock1;
    int reservedBlock2;
    int tabBar;
    int routeView;
    int tutorialFlags;
    int route;
    int routeCount;
    int reservedInt;
    int sortKind;  // the tail starts here
    int stageAchievement;
    int lastEventId;
    int eventFlag;
    int contentUrl;
    int contentKind;
    int contentId;
    int contentCount;
    int receiptUrl;
    int receiptBody;
    int tutorialPending;
    int firstVisit;
    int reservedBlocks3to6;
};

// Values follow the member order of SaveLayout, so a member added there needs its value at the
// same place in both tables. Blocks must not overlap: the 124-byte stage records end at 192 + 608
// * 124 = 75584, where playerSave starts, and the 4-byte route entries end at 80120 + 608 * 4 =
// 82552, where routeCount starts.
constexpr SaveLayout kLayout2004 = {608,   192,   75584, 78656, 79424, 79680, 80064, 80080, 80096,
                                    80112, 80116, 80120, 82552, 82556, 82560, 82564, 89860, 89864,
                                    89865, 90892, 90896, 90900, 90904, 91928, 96024, 96025, 96028};
// Having 96 stages fewer moves playerSave down by 96 * 124 = 11904 bytes, from 75584 to 63680. The
// shift grows by 384 after the route and by another 1152 after the stage achievements. These
// offsets describe files already written and must stay as they are.
constexpr SaveLayout kLayout1004 = {512,   192,   63680, 66752, 67520, 67776, 68160, 68176, 68192,
                                    68208, 68212, 68216, 70264, 70268, 70272, 70276, 76420, 76424,
                                    76425, 77452, 77456, 77460, 77464, 78488, 82584, 82585, 82588};

// Assembles the word byte by byte, so the result depends neither on the host's byte order nor on
// the alignment of p.
uint32_t getLE(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void putLE(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// The two directions of the one field walk below.
struct ImageWriter {
    unsigned char* image;
    void u32(int at, const uint32_t& v) { putLE(image + at, v); }
    void i32(int at, const int32_t& v) { putLE(image + at, static_cast<uint32_t>(v)); }
    void f32(int at, const float& v) {
        // The float travels as its bit pattern; memcpy gets at it without breaking the aliasing
        // rules, and putLE fixes the byte order.
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        putLE(image + at, bits);
    }
    void i16(int at, const int16_t& v) {
        const uint16_t u = static_cast<uint16_t>(v);
        image[at] = static_cast<unsigned char>(u);
        image[at + 1] = static_cast<unsigned char>(u >> 8);
    }
    void bytes(int at, const void* p, int n) { std::memcpy(image + at, p, static_cast<size_t>(n)); }
};

// Does no bounds checking: the image must already have passed the length test in CheckSaveImage.
// The method names and parameters mirror ImageWriter, which is what lets one walk serve both.
struct ImageReader {
    const unsigned char* image;
    void u32(int at, uint32_t& v) { v = getLE(image + at); }
    void i32(int at, int32_t& v) { v = static_cast<int32_t>(getLE(image + at)); }
    void f32(int at, float& v) {
        const uint32_t bits = getLE(image + at);
        std::memcpy(&v, &bits, sizeof v);
    }
    // The bytes combine as an int before the cast, so FF FF gives 65535 and then -1, keeping
    // negative stage ids intact.
    void i16(int at, int16_t& v) { v = static_cast<int16_t>(image[at] | (image[at + 1] << 8)); }
    void bytes(int at, void* p, int n) { std::memcpy(p, image + at, static_cast<size_t>(n)); }
};

// Every stored member at its offset in the layout. S is VeskSaveData or its
// const form; with tail false the fields from the sort kind on are left out.
template <typename S, typename Io>
void walkSaveFields(S& s, Io& io, const SaveLayout& L, bool tail) {
    // Bytes 0 to 11 hold the magic, checksum and version. The walk leaves them alone;
    // BuildSaveImage fills them in and CheckSaveImage tests them.
    io.i32(12, s.m_level);
    io.i32(16, s.m_exp);
    io.i32(20, s.m_coinsTotal);
    io.i32(24, s.m_coins);
    io.i32(28, s.m_reserved[0]);
    io.i32(32, s.m_reserved[1]);
    io.i32(36, s.m_friendCount);
    io.i32(40, s.m_beginnerVersion);
    // With 17 kinds the first table ends at 44 + 4 * 17 = 112 and the second at 112 + 68 = 180,
    // right where the free tap counts begin. Another kind would run over its neighbour, so it
    // needs a new layout.
    for (int k = 0; k < kMarkKindCount; ++k) io.i32(44 + 4 * k, s.m_tapCount[k]);
    for (int k = 0; k < kMarkKindCount; ++k) io.i32(112 + 4 * k, s.m_tapGreatCount[k]);
    io.i32(180, s.m_freeTapCount[0]);
    io.i32(184, s.m_freeTapCount[1]);
    io.i32(188, s.m_feverCount);
    for (int i = 0; i < L.stages; ++i) {
        auto& st = s.m_stageSave[i];
        // A record is 4 bytes of flags followed by 20 bytes per difficulty. Stage 2 starts at 192
        // + 124 * 2 = 440, and its difficulty 1 at 440 + 4 + 20 = 464, with the score there and
        // the flags at 480.
        const int at = L.stageSave + 124 * i;
        io.u32(at, st.m_flags);
        for (int d = 0; d < kDifficultyCount; ++d) {
            auto& r = st.m_difficulty[d];
            const int rd = at + 4 + 20 * d;
            io.i32(rd, r.m_score);
            io.i32(rd + 4, r.m_maxChain);
            io.i32(rd + 8, r.m_rating);
            io.i32(rd + 12, r.m_playCount);
            io.u32(rd + 16, r.m_flags);
        }
    }
    for (int i = 0; i < kPlayerMax; ++i) {
        const int at = L.playerSave + 12 * i;
        io.u32(at, s.m_playerSave[i].m_flags);
        io.i32(at + 4, s.m_playerSave[i].m_version);
        io.i32(at + 8, s.m_playerSave[i].m_value2);
    }
    for (int i = 0; i < kItemMax; ++i) {
        const int at = L.itemSave + 12 * i;
        io.u32(at, s.m_itemSave[i].m_flags);
        io.i32(at + 4, s.m_itemSave[i].m_count);
        io.i32(at + 8, s.m_itemSave[i].m_value2);
    }
    for (int i = 0; i < kSkinMax; ++i) {
        const int at = L.skinSave + 8 * i;
        io.u32(at, s.m_skinSave[i].m_flags);
        io.i32(at + 4, s.m_skinSave[i].m_value1);
    }
    for (int i = 0; i < kAchievementMax; ++i)
        io.bytes(L.achievementSave + 3 * i, s.m_achievementSave[i].m_value, 3);
    io.bytes(L.reservedBlock1, s.m_reservedBlock1, 16);
    io.bytes(L.reservedBlock2, s.m_reservedBlock2, 16);
    io.bytes(L.tabBar, s.m_tabBarState, 16);
    io.f32(L.routeView, s.m_routeView);
    io.u32(L.tutorialFlags, s.m_tutorialFlags);
    for (int i = 0; i < L.stages; ++i) {
        const int at = L.route + 4 * i;
        io.i16(at, s.m_route[i].m_stageId);
        io.bytes(at + 2, &s.m_route[i].m_shape, 1);
        io.bytes(at + 3, &s.m_route[i].m_direction, 1);
    }
    io.i32(L.routeCount, s.m_routeCount);
    io.i32(L.reservedInt, s.m_reservedInt);
    // Members past this point keep their present values when an older image is read.
    if (!tail) return;
    io.i32(L.sortKind, s.m_sortKind);
    for (int i = 0; i < L.stages; ++i) io.bytes(L.stageAchievement + 12 * i, s.m_stageAchievement[i], 12);
    io.i32(L.lastEventId, s.m_lastEventId);
    io.bytes(L.eventFlag, &s.m_eventFlag, 1);
    io.bytes(L.contentUrl, s.m_contentUrl, kUrlSize);
    io.i32(L.contentKind, s.m_contentKind);
    io.i32(L.contentId, s.m_contentId);
    io.i32(L.contentCount, s.m_contentCount);
    io.bytes(L.receiptUrl, s.m_receiptUrl, kUrlSize);
    io.bytes(L.receiptBody, s.m_receiptBody, kReceiptBodySize);
    io.bytes(L.tutorialPending, &s.m_tutorialPending, 1);
    io.bytes(L.firstVisit, &s.m_firstVisit, 1);
    io.bytes(L.reservedBlocks3to6, s.m_reservedBlocks3to6, 64);
}

int32_t versionWord(const unsigned char* image) {
    return static_cast<int32_t>(getLE(image + 8));
}

int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Initialize runs first because the two unlock masks are ORed into the flags it leaves. Easy and
// normal thus start open in a new record and in one that gets repaired.
void freshStage(StageSaveParam& s) {
    s.Initialize();
    s.m_difficulty[kDifficultyEasy].m_flags |= kFlagUnlockMask;
    s.m_difficulty[kDifficultyNormal].m_flags |= kFlagUnlockMask;
}

// True as soon as one of the two difficulties has none of the mask's bits, a state freshStage does
// not produce.
bool lostEasyOrNormal(const StageSaveParam& s) {
    return (s.m_difficulty[kDifficultyEasy].m_flags & kFlagUnlockMask) == 0 ||
           (s.m_difficulty[kDifficultyNormal].m_flags & kFlagUnlockMask) == 0;
}

}  // namespace

// Up to three bytes left after the last whole word are not counted, and null or fewer than 4 bytes
// gives 0. For a save the range is 98,304 - 8 = 98,296 bytes, or 24,574 words.
uint32_t CalcSum(const char* data, int length) {
    if (data == nullptr || length < 4) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    uint32_t sum = 0;
    for (int i = 0; i + 4 <= length; i += 4) sum += getLE(p + i);
    return sum;
}

void* VeskSaveDirectory::Load(const char* name, int& size) {
    // A write cut off by a crash leaves its temporary file ("<name>.tmpXXXXXX")
    // behind; nothing else writes the file while it is read, so they go now.
    std::vector<std::string> files;
    const char* dir = vesk_getSavePath();
    const std::string prefix = std::string(name) + ".tmp";
    if (dir && dir[0] && vesk_getFilelistInDir(dir, files)) {
        for (const std::string& f : files) {
            // The exact length keeps other names out: for save.bin the prefix has 12 characters,
            // so a name must have 18. The kept-aside save.bin.rejected does not match.
            if (f.size() != prefix.size() + 6 || f.compare(0, prefix.size(), prefix) != 0) continue;
            std::string path;
            if (vesk_makeSavePath(path, f.c_str())[0] != '\0') unlink(path.c_str());
        }
    }
    return loadSaveFileNS(name, size);
}

// Uses lstat, which does not follow links, so a symbolic link counts as present even when its
// target is gone. No read permission on the file is needed, which lets LoadGameData tell an
// unreadable file from a missing one.
bool VeskSaveDirectory::Exists(const char* name) {
    std::string path;
    struct stat st;
    return vesk_makeSavePath(path, name)[0] != '\0' && lstat(path.c_str(), &st) == 0;
}

bool VeskSaveDirectory::Store(const char* name, const void* data, int size) {
    return saveSaveFileNS(name, data, size);
}

// Tries up to 100 names, ending with ".rejected.99", and returns false when they are taken. The
// file gets its second name before the first is removed, so its content stays reachable
// throughout; if the unlink fails, both names remain and the result is false.
bool VeskSaveDirectory::KeepAside(const char* name) {
    std::string from;
    if (vesk_makeSavePath(from, name)[0] == '\0') return false;
    for (int n = 0; n < 100; ++n) {
        std::string to = from + ".rejected";
        if (n > 0) to += "." + std::to_string(n);
        // link refuses an existing name, so no earlier rejected file is replaced.
        if (link(from.c_str(), to.c_str()) == 0) return unlink(from.c_str()) == 0;
        // Tested before access is called, since access overwrites errno. In the test below, ENOENT
        // therefore comes from access and means that the new name is free.
        if (errno == EEXIST) continue;
        // A file system without hard links: rename onto a name that is free.
        if (access(to.c_str(), F_OK) != 0 && errno == ENOENT) return rename(from.c_str(), to.c_str()) == 0;
    }
    return false;
}

// Resets the progress to that of a new player and turns saving on. Pending content and receipt
// fields are among the members it leaves as they were. Without master data it stops after the
// plain defaults, with an empty route.
void VeskSaveData::InitGameData() {
    m_coins = 0;
    m_coinsTotal = 0;
    m_level = 1;
    m_exp = 0;
    m_friendCount = 0;
    m_beginnerVersion = 1;
    m_heldEvent.Release();
    m_lastEventId = -1;
    m_eventFlag = 0;
    m_firstVisit = 0;
    std::memset(m_reservedBlocks3to6, 0xff, sizeof m_reservedBlocks3to6);
    m_saveEnabled = true;

    std::memset(m_tabBarState, 0, sizeof m_tabBarState);
    std::memset(m_tapCount, 0, sizeof m_tapCount);
    std::memset(m_tapGreatCount, 0, sizeof m_tapGreatCount);
    std::memset(m_freeTapCount, 0, sizeof m_freeTapCount);
    m_feverCount = 0;
    m_routeView = 1.0f;
    std::memset(m_reservedBlock1, 0, sizeof m_reservedBlock1);
    std::memset(m_reservedBlock2, 0, sizeof m_reservedBlock2);
    m_tutorialFlags = 0;
    for (RouteSaveParam& r : m_route) r = RouteSaveParam();
    m_routeCount = 0;
    m_reservedInt = 0;

    for (StageSaveParam& s : m_stageSave) freshStage(s);
    std::memset(m_stageAchievement, 0, sizeof m_stageAchievement);
    for (PlayerSaveParam& p : m_playerSave) p.Initialize();
    for (ItemSaveParam& i : m_itemSave) i.Initialize();
    for (SkinSaveParam& s : m_skinSave) s.Initialize();
    for (MyAchievementSaveParam& a : m_achievementSave) a.Initialize();

    if (m_master == nullptr) return;
    const VeskMasterData& m = *m_master;
    // The initial states are ORed into freshly initialised records, so this must follow the loops
    // above and precede the route loop below, which reads the unlock flag.
    for (int i = 0; i < m.m_stageCount; ++i)
        m_stageSave[i].m_flags |= vesk_initialStateBits(m.m_stages[i].m_initialState);
    for (int i = 0; i < m.m_playerCount; ++i) {
        // Versions run 1-3; a master value outside them is taken as the nearest.
        m_playerSave[i].m_version = clampInt(m.m_players[i].m_initialVersionMinusOne + 1, 1, 3);
        m_playerSave[i].m_flags |= vesk_initialStateBits(m.m_players[i].m_initialState);
    }
    for (int i = 0; i < m.m_itemCount; ++i)
        m_itemSave[i].m_flags |= vesk_initialStateBits(m.m_items[i].m_initialState);
    for (int i = 0; i < m.m_skinCount; ++i)
        m_skinSave[i].m_flags |= vesk_initialStateBits(m.m_skins[i].m_initialState);
    for (int i = 0; i < m.m_stageCount && m_routeCount < kStageMax; ++i) {
        if (!m.m_stages[i].isAvailable()) continue;
        // Stage 0 enters the route even when locked, so the route has a start as long as that
        // stage is available; the others need the unlock flag.
        if (i != 0 && (m_stageSave[i].m_flags & kFlagUnlocked) == 0) continue;
        m_route[m_routeCount++] = RouteSaveParam{static_cast<int16_t>(i), 0, 0};
    }
    cleanRoute();
}

// The buffer must hold kSaveDataSize bytes. Clearing it first gives the gaps between blocks, such
// as the three bytes after contentUrl, a fixed value.
void VeskSaveData::BuildSaveImage(unsigned char* image) const {
    std::memset(image, 0, kSaveDataSize);
    ImageWriter w{image};
    walkSaveFields(*this, w, kLayout2004, true);
    std::memcpy(image, kMagic, 4);
    std::memcpy(image + 8, kVersion2004, 4);
    // Comes last because the sum covers the version and the fields; a byte changed from offset 8
    // on after this would make CheckSaveImage refuse the image.
    putLE(image + 4, CalcSum(reinterpret_cast<const char*>(image + 8), kSaveDataSize - 8));
}

bool VeskSaveData::SaveGameData() {
    if (!m_saveEnabled) return true;
    if (m_storage == nullptr) return false;
    unsigned char* image = static_cast<unsigned char*>(qelc_malloc(kSaveDataSize, "save"));
    if (image == nullptr) return false;
    BuildSaveImage(image);
    const bool ok = m_storage->Store(kSaveFileName, image, kSaveDataSize);
    qelc_free(image);
    if (!ok) qelc_logPrint("save: save.bin could not be written; the previous file stays");
    return ok;
}

// Expects an image that CheckSaveImage has accepted, as it makes no checks of its own. The walk
// fills entries 0 to 511; the loop after it resets the rest, so nothing from before the load
// survives in them.
void VeskSaveData::LoadGameDatav1004(const char* data) {
    ImageReader r{reinterpret_cast<const unsigned char*>(data)};
    walkSaveFields(*this, r, kLayout1004, true);
    for (int i = kLayout1004.stages; i < kStageMax; ++i) {
        freshStage(m_stageSave[i]);
        std::memset(m_stageAchievement[i], 0, sizeof m_stageAchievement[i]);
        m_route[i] = RouteSaveParam();
    }
    clampLoadedValues(kLayout1004.stages);
}

// The order matters: the length is tested before a byte is read, and the magic and version before
// the sum is computed. The first failed test names the reason, and null means accepted.
const char* VeskSaveData::CheckSaveImage(const char* data, int length) {
    const unsigned char* image = reinterpret_cast<const unsigned char*>(data);
    if (data == nullptr || length != kSaveDataSize) return "its size is not 98,304 bytes";
    if (std::memcmp(image, kMagic, 4) != 0) return "its magic is not SV00";
    if (versionWord(image) <= kVersionFloor) return "its version is too old";
    if (getLE(image + 4) != CalcSum(data + 8, length - 8)) return "its checksum does not match";
    return nullptr;
}

// Members are written only after the check has passed, so a refused image leaves the current
// progress untouched.
bool VeskSaveData::LoadGameData(const char* data, int length) {
    const unsigned char* image = reinterpret_cast<const unsigned char*>(data);
    const char* refusal = CheckSaveImage(data, length);
    if (refusal != nullptr) {
        qelc_logPrint("save: image refused, %s", refusal);
        return false;
    }
    // Just the exact version "1004" selects the 512-stage layout; other accepted versions are read
    // with the 608-stage one, with or without the tail.
    if (std::memcmp(image + 8, kVersion1004, 4) == 0) {
        LoadGameDatav1004(data);
    } else {
        ImageReader r{image};
        walkSaveFields(*this, r, kLayout2004, versionWord(image) > kVersionTail);
        clampLoadedValues(kLayout2004.stages);
    }
    // With no stages in the master data, cleanRoute would find each route id unknown and empty the
    // route, so the repair waits until the table has rows.
    if (m_master != nullptr && m_master->m_stageCount > 0) applyMasterRepair();
    return true;
}

// Returns false both for a missing file and for a refused one, but moves only the latter aside.
// The storage allocates the block, and it is freed here whether or not the image was accepted.
bool VeskSaveData::LoadGameData() {
    if (m_storage == nullptr) return false;
    int size = 0;
    void* data = m_storage->Load(kSaveFileName, size);
    // A file that is there but empty or unreadable is refused like a damaged
    // one, so that the fresh save written next does not replace it.
    if (data == nullptr && !m_storage->Exists(kSaveFileName)) return false;
    const bool ok = data != nullptr && LoadGameData(static_cast<const char*>(data), size);
    if (data != nullptr) qelc_free(data);
    if (!ok) {
        if (m_storage->KeepAside(kSaveFileName))
            qelc_logPrint("save: the refused save.bin was kept aside");
        else
            qelc_logPrint("save: the refused save.bin could not be kept aside");
    }
    return ok;
}

// Runs after the walk and before the master repair, which loops up to m_routeCount. Out-of-range
// numbers move to the nearest bound, so version 0 becomes 1, while an unknown content kind becomes
// -1, meaning none. The texts were copied as raw bytes and may lack a terminator, hence the forced
// last zero.
void VeskSaveData::clampLoadedValues(int routeEntries) {
    // Values from the file that are later used as indexes or bounds.
    m_routeCount = clampInt(m_routeCount, 0, routeEntries);
    for (PlayerSaveParam& p : m_playerSave) p.m_version = clampInt(p.m_version, 1, 3);
    for (ItemSaveParam& i : m_itemSave) i.m_count = clampInt(i.m_count, 0, kItemCountMax);
    m_beginnerVersion = clampInt(m_beginnerVersion, 1, kBeginnerVersionMax);
    if (m_contentKind < -1 || m_contentKind > 2) m_contentKind = -1;
    m_contentCount = clampInt(m_contentCount, 0, kItemCountMax);
    m_contentUrl[kUrlSize - 1] = '\0';
    m_receiptUrl[kUrlSize - 1] = '\0';
    m_receiptBody[kReceiptBodySize - 1] = '\0';
}

// Brings a loaded save up to the present master data. Initial states are ORed in, so flags the
// player has earned stay set, and rows whose initial state lies outside 0 to 3 are skipped.
void VeskSaveData::applyMasterRepair() {
    const VeskMasterData& m = *m_master;
    for (int i = 0; i < m.m_stageCount; ++i) {
        StageSaveParam& s = m_stageSave[i];
        if (lostEasyOrNormal(s)) freshStage(s);
        const StageParam& p = m.m_stages[i];
        if (!p.isAvailable() || p.m_initialState < 0 || p.m_initialState > 3) continue;
        // Must come before the OR below, which can set the flag tested here. A stage that the
        // master opens but the save still has locked is appended to the route; should it be there
        // already, cleanRoute drops the second entry.
        if (i != 0 && p.m_initialState == 1 && (s.m_flags & kFlagUnlocked) == 0 && m_routeCount < kStageMax)
            m_route[m_routeCount++] = RouteSaveParam{static_cast<int16_t>(i), 0, 0};
        s.m_flags |= vesk_initialStateBits(p.m_initialState);
    }
    cleanRoute();
    for (int i = 0; i < m.m_playerCount; ++i) {
        const PlayerParam& p = m.m_players[i];
        if (p.m_initialState < 0 || p.m_initialState > 3) continue;
        m_playerSave[i].m_flags |= vesk_initialStateBits(p.m_initialState);
        const int initial = clampInt(p.m_initialVersionMinusOne + 1, 1, 3);
        // Raises the version to the master's initial one but does not lower it: a saved 3 stays 3
        // when the master starts at 2.
        if (m_playerSave[i].m_version < initial) m_playerSave[i].m_version = initial;
    }
    for (int i = 0; i < m.m_itemCount; ++i)
        if (m.m_items[i].m_initialState >= 0 && m.m_items[i].m_initialState <= 3)
            m_itemSave[i].m_flags |= vesk_initialStateBits(m.m_items[i].m_initialState);
    for (int i = 0; i < m.m_skinCount; ++i)
        if (m.m_skins[i].m_initialState >= 0 && m.m_skins[i].m_initialState <= 3)
            m_skinSave[i].m_flags |= vesk_initialStateBits(m.m_skins[i].m_initialState);
}

// Marks bad entries with -1, closes the gaps, then blanks the freed end. With stages 2 and 5
// available, the ids 5, 2, 5 become 5, 2 and the count drops from 3 to 2. The first of two equal
// ids wins, together with its shape and direction.
void VeskSaveData::cleanRoute() {
    const int stages = m_master ? m_master->m_stageCount : 0;
    for (int i = 0; i < m_routeCount; ++i) {
        const int id = m_route[i].m_stageId;
        // Ids that no stage has are dropped too: the route view indexes the
        // stage table with them.
        if (id < 0 || id >= stages || !m_master->m_stages[id].isAvailable()) {
            m_route[i].m_stageId = -1;
            continue;
        }
        for (int j = 0; j < i; ++j)
            if (m_route[j].m_stageId == id) {
                m_route[i].m_stageId = -1;
                break;
            }
    }
    int kept = 0;
    // Compacting in place works because kept does not exceed i, so an entry is read before its
    // slot can be overwritten.
    for (int i = 0; i < m_routeCount; ++i)
        if (m_route[i].m_stageId != -1) m_route[kept++] = m_route[i];
    for (int i = kept; i < m_routeCount; ++i) m_route[i] = RouteSaveParam();
    m_routeCount = kept;
}

bool VeskSaveData::isExistRouteSaveParam(int stageId) const {
    for (int i = 0; i < m_routeCount; ++i)
        if (m_route[i].m_stageId == stageId) return true;
    return false;
}

// A non-empty m_contentUrl marks a purchase as pending. If the request fails or its code is not 0,
// nothing changes and a later call can try again. With code 0 the purchase is closed in either
// case, even when its kind or id matches no row.
void VeskSaveData::CompletePendingContentPurchase(VeskPendingContentHost& host) {
    if (m_contentUrl[0] == '\0') return;
    int code = -1;
    if (!host.RequestReplyCode(m_contentUrl, code) || code != 0) return;
    const int id = m_contentId;
    const int players = m_master ? m_master->m_playerCount : 0;
    const int items = m_master ? m_master->m_itemCount : 0;
    const int stages = m_master ? m_master->m_stageCount : 0;
    // The id comes from the file and is not clamped on loading, so each branch checks it against
    // the master's count before indexing.
    if (m_contentKind == 2 && id >= 0 && id < items) {
        m_itemSave[id].m_flags |= 0x22;
        m_itemSave[id].m_count = clampInt(m_itemSave[id].m_count + m_contentCount, 0, kItemCountMax);
    } else if (m_contentKind == 1 && id >= 0 && id < players) {
        m_playerSave[id].m_flags |= 0x22;
    } else if (m_contentKind == 0 && id >= 0 && id < stages) {
        host.RegistAddStageEffect(id);
        m_stageSave[id].m_flags |= kFlagObtained;
        host.ResetStartMenuTab();
    } else {
        qelc_logPrint("save: pending content of kind %d and id %d names nothing; dropped", m_contentKind, id);
    }
    // Stores the grant while the URL is still set. A run that ends between the two saves therefore
    // finds the purchase pending at the next start, rather than cleared without its grant.
    SaveGameData();
    std::memset(m_contentUrl, 0, sizeof m_contentUrl);
    m_contentKind = -1;
    m_contentId = -1;
    m_contentCount = 0;
    SaveGameData();
}

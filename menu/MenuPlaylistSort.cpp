/*
 * Fills a playlist from the saved route and orders everything behind its first entry. A sort kind
 * picks a comparison from a table, and an entry's stage index is resolved to its master record at
 * the moment of comparing, so the list itself carries only indices. The comparisons read titles,
 * artists and levels through small helpers that accept a null record, so an index outside the
 * table still gets a place in the order. Nothing is kept between calls.
 */
#include "menu/MenuPlaylistSort.h"

#include <algorithm>

#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"

namespace {

// VLStrCmp subtracts these numbers, so only their order counts. Space (32) falls in the last class
// with the punctuation, after the digits.
int byteClass(unsigned char c) {
    if (c >= 0x80 || c < 32 || c == 127) return -1;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 0;
    if (c >= '0' && c <= '9') return 2;
    return 3;
}

const char* title(const StageParam* s) {
    return s != nullptr ? s->m_title : nullptr;
}

const char* artist(const StageParam* s) {
    return s != nullptr ? s->m_artist : nullptr;
}

int level(const StageParam* s, int difficulty, bool asc) {
    // A stage without AC charts gets a level at the end that DifficultySortFunc puts first: 100
    // when higher levels lead, -1 when lower ones do. This holds only while real levels stay
    // between the two.
    if (difficulty >= kDifficultyAcEasy && (s == nullptr || !s->isEnableAC())) return asc ? 100 : -1;
    return s != nullptr ? s->getModeDifficulty(difficulty) : 0;
}

const StageParam* record(const VeskMasterData& master, int stage) {
    return stage >= 0 && stage < master.m_stageCount && master.m_stages != nullptr ? &master.m_stages[stage]
                                                                                   : nullptr;
}

}  // namespace

int VLStrCmp(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
    for (;; ++p, ++q) {
        // The end of a string is tested before the classes, because byteClass gives the zero byte
        // -1 too and would mix it with control and non-ASCII bytes.
        if (*p == 0) return *q == 0 ? 0 : -1;
        if (*q == 0) return 1;
        const int cp = byteClass(*p);
        const int cq = byteClass(*q);
        if (cp != cq) return cp - cq;
        // The operands are swapped so that the higher byte comes first: "a" against "b" gives 98 -
        // 97 = 1, which puts "b" ahead. Small letters therefore precede capitals.
        if (*p != *q) return static_cast<int>(*q) - static_cast<int>(*p);
    }
}

int MusicCmpAsc(const StageParam* a, const StageParam* b) {
    return VLStrCmp(title(a), title(b));
}

int MusicCmpDesc(const StageParam* a, const StageParam* b) {
    return -MusicCmpAsc(a, b);
}

int DifficultySortFunc(const StageParam* a, const StageParam* b, int difficulty, bool asc) {
    const int la = level(a, difficulty, asc);
    const int lb = level(b, difficulty, asc);
    if (la < lb) return asc ? 1 : -1;
    if (la > lb) return asc ? -1 : 1;
    // The sign turns the tie-breaks together with the level, so equal levels list their titles in
    // opposite order in the two directions.
    const int sign = asc ? 1 : -1;
    if (const int t = VLStrCmp(title(a), title(b))) return sign * t;
    return sign * VLStrCmp(artist(a), artist(b));
}

// PlaylistCmp has no parameter for difficulty or direction, so each pair gets its own function.
#define VESK_DIFFICULTY_CMP(name, difficulty, asc)        \
    int name(const StageParam* a, const StageParam* b) {  \
        return DifficultySortFunc(a, b, difficulty, asc); \
    }
VESK_DIFFICULTY_CMP(DifficultyCmpEasyAsc, kDifficultyEasy, true)
VESK_DIFFICULTY_CMP(DifficultyCmpEasyDesc, kDifficultyEasy, false)
VESK_DIFFICULTY_CMP(DifficultyCmpNormalAsc, kDifficultyNormal, true)
VESK_DIFFICULTY_CMP(DifficultyCmpNormalDesc, kDifficultyNormal, false)
VESK_DIFFICULTY_CMP(DifficultyCmpHardAsc, kDifficultyHard, true)
VESK_DIFFICULTY_CMP(DifficultyCmpHardDesc, kDifficultyHard, false)
VESK_DIFFICULTY_CMP(DifficultyCmpAcEasyAsc, kDifficultyAcEasy, true)
VESK_DIFFICULTY_CMP(DifficultyCmpAcEasyDesc, kDifficultyAcEasy, false)
VESK_DIFFICULTY_CMP(DifficultyCmpAcNormalAsc, kDifficultyAcNormal, true)
VESK_DIFFICULTY_CMP(DifficultyCmpAcNormalDesc, kDifficultyAcNormal, false)
VESK_DIFFICULTY_CMP(DifficultyCmpAcHardAsc, kDifficultyAcHard, true)
VESK_DIFFICULTY_CMP(DifficultyCmpAcHardDesc, kDifficultyAcHard, false)
#undef VESK_DIFFICULTY_CMP

int DifficultyCmpAsc(int stageA, const StageParam* a, int stageB, const StageParam* b) {
    if (stageA != stageB) return stageA < stageB ? -1 : 1;
    if (const int r = VLStrCmp(artist(a), artist(b))) return r;
    return VLStrCmp(title(a), title(b));
}

int DifficultyCmpDesc(int stageA, const StageParam* a, int stageB, const StageParam* b) {
    return -DifficultyCmpAsc(stageA, a, stageB, b);
}

PlaylistCmp MenuPlaylistComparison(int kind) {
    // Indexed by kind - kSortTitleAsc, so the rows must stay in enum order: kind 27 reads row 5,
    // DifficultyCmpNormalDesc.
    static const PlaylistCmp kTable[] = {
        MusicCmpAsc,
        MusicCmpDesc,
        DifficultyCmpEasyAsc,
        DifficultyCmpEasyDesc,
        DifficultyCmpNormalAsc,
        DifficultyCmpNormalDesc,
        DifficultyCmpHardAsc,
        DifficultyCmpHardDesc,
        DifficultyCmpAcEasyAsc,
        DifficultyCmpAcEasyDesc,
        DifficultyCmpAcNormalAsc,
        DifficultyCmpAcNormalDesc,
        DifficultyCmpAcHardAsc,
        DifficultyCmpAcHardDesc,
    };
    if (kind < kSortTitleAsc || kind > kSortAcHardDesc) return nullptr;
    return kTable[kind - kSortTitleAsc];
}

void MenuSortPlaylist(int kind, const RouteSaveParam* route, int count, const VeskMasterData& master,
                      PlaylistEntry* entries) {
    if (route == nullptr || entries == nullptr || count <= 0) return;
    // Only stageId is written; extra keeps what the caller had there.
    for (int i = 0; i < count; ++i) entries[i].stageId = route[i].m_stageId;
    if (count < 2) return;
    if (kind == kSortRouteReversed) {
        // A route of 0, 5, 9, 3 becomes 0, 3, 9, 5.
        std::reverse(entries + 1, entries + count);
        return;
    }
    const PlaylistCmp cmp = MenuPlaylistComparison(kind);
    if (cmp == nullptr) return;
    std::stable_sort(entries + 1, entries + count, [&](const PlaylistEntry& a, const PlaylistEntry& b) {
        return cmp(record(master, a.stageId), record(master, b.stageId)) < 0;
    });
}

#pragma once
// The list orders of the stage route view: the route as saved, reversed, or
// sorted by title or by the level of one difficulty. Entry 0 (the start node)
// never moves. The comparisons are qsort-style: negative when a comes first.
// A stage index outside the master table sorts as a record with no texts and
// level 0.
//
// Threads: rendering thread only.
#include <cstdint>

struct RouteSaveParam;
struct StageParam;
class VeskMasterData;

enum PLAYLIST_SORTKIND {
    kSortRoute3D = 0,
    kSortRouteOrder = 20,
    kSortRouteReversed = 21,
    kSortTitleAsc = 22,
    kSortTitleDesc = 23,
    kSortEasyAsc = 24,
    kSortEasyDesc = 25,
    kSortNormalAsc = 26,
    kSortNormalDesc = 27,
    kSortHardAsc = 28,
    kSortHardDesc = 29,
    kSortAcEasyAsc = 30,
    kSortAcEasyDesc = 31,
    kSortAcNormalAsc = 32,
    kSortAcNormalDesc = 33,
    kSortAcHardAsc = 34,
    kSortAcHardDesc = 35,
};

// One entry of the view's list: the stage index, then what the view keeps with it.
struct PlaylistEntry {
    int16_t stageId = 0;
    int16_t extra = 0;
};

// Byte classes: non-ASCII and control < letters < digits < punctuation; within
// a class the higher byte first; a prefix first. Null reads as "".
int VLStrCmp(const char* a, const char* b);

using PlaylistCmp = int (*)(const StageParam* a, const StageParam* b);

int MusicCmpAsc(const StageParam* a, const StageParam* b);
int MusicCmpDesc(const StageParam* a, const StageParam* b);
// Difficulty 0-5; asc puts higher levels first, and either way the stages
// without AC charts lead an AC order; ties by title, then artist.
int DifficultySortFunc(const StageParam* a, const StageParam* b, int difficulty, bool asc);
int DifficultyCmpEasyAsc(const StageParam* a, const StageParam* b);
int DifficultyCmpEasyDesc(const StageParam* a, const StageParam* b);
int DifficultyCmpNormalAsc(const StageParam* a, const StageParam* b);
int DifficultyCmpNormalDesc(const StageParam* a, const StageParam* b);
int DifficultyCmpHardAsc(const StageParam* a, const StageParam* b);
int DifficultyCmpHardDesc(const StageParam* a, const StageParam* b);
int DifficultyCmpAcEasyAsc(const StageParam* a, const StageParam* b);
int DifficultyCmpAcEasyDesc(const StageParam* a, const StageParam* b);
int DifficultyCmpAcNormalAsc(const StageParam* a, const StageParam* b);
int DifficultyCmpAcNormalDesc(const StageParam* a, const StageParam* b);
int DifficultyCmpAcHardAsc(const StageParam* a, const StageParam* b);
int DifficultyCmpAcHardDesc(const StageParam* a, const StageParam* b);
// By stage index, then artist, then title (no sort kind uses them).
int DifficultyCmpAsc(int stageA, const StageParam* a, int stageB, const StageParam* b);
int DifficultyCmpDesc(int stageA, const StageParam* a, int stageB, const StageParam* b);

// The comparison of a sort kind, or null for the kinds that keep or reverse the route.
PlaylistCmp MenuPlaylistComparison(int kind);

// Fills entries 0 .. count-1 from the route in route order, then orders
// entries 1 .. count-1 by kind (unknown kinds keep the route order). The
// sort is stable, so ties keep their route order.
void MenuSortPlaylist(int kind, const RouteSaveParam* route, int count, const VeskMasterData& master,
                      PlaylistEntry* entries);

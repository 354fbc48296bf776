/*
 * Keeps message texts in a fixed set of tables and looks them up by id, with a built-in list
 * behind them. Load parses a big-endian file image through the shared RomRead cursor, and
 * LoadFromFile feeds it from a named file. Each table owns its pointer array and every text in it,
 * so UnLoad frees both, and pointers from GetMessage last only until that table is unloaded or
 * loaded again.
 */
#include "engine/framework/QelMessageManager.h"

#include "engine/framework/QelRomRead.h"
#include "engine/host/VeskFile.h"

namespace {

const int kFirstStaticId = 10001;

// The position sets the id: the first entry is 10001 and "YES", at index 36, is 10037. Inserting
// or removing an entry shifts all later ids.
const char* const kStaticMessages[] = {
    "AC-EASY",
    "AC-NORMAL",
    "AC-HARD",
    "CONTROL",
    "SCORE",
    "CHAIN",
    "MAX CHAIN",
    "NEW RECORD",
    "PLAY SCORE",
    "CHAIN BONUS",
    "CLEAR BONUS",
    "SCORE",
    "TOTAL SCORE",
    "RATING",
    "LEVEL MAX",
    "LEVEL",
    "TOUCH TO NEXT",
    "音とゲームのずれ補正",
    "ゲームと入力のずれ補正",
    "マイク入力の感度",
    "マイク入力のレベル",
    "BGMずれ補正(再起動必要)",
    "BGM補正２～４用調整値",
    "エフェクトの簡略化",
    "効果音を再生しない",
    "DIFFICULTY EASY",
    "DIFFICULTY NORMAL",
    "DIFFICULTY HARD",
    "DIFFICULTY AC EASY",
    "DIFFICULTY AC NORMAL",
    "DIFFICULTY AC HARD",
    "FPS モード",
    "サウンドバッファサイズ調整",
    "マイク閾値",
    "0:MIC 1:CAM 2:VoIP 3:CAL 4:RECO 5:DEF",
    "BGM補正間隔(秒)",
    "YES",
    "NO",
};

const int kStaticCount = static_cast<int>(sizeof kStaticMessages / sizeof kStaticMessages[0]);

}  // namespace

const char* vesk_getStaticMessage(int id) {
    if (id < kFirstStaticId || id >= kFirstStaticId + kStaticCount) return nullptr;
    return kStaticMessages[id - kFirstStaticId];
}

QelMessageManager::~QelMessageManager() {
    for (int t = 0; t < kTableCount; ++t) UnLoad(t);
}

void QelMessageManager::Initialize() {}

void QelMessageManager::UnLoad(int table) {
    if (table < 0 || table >= kTableCount) return;
    Table& t = tables_[table];
    for (int i = 0; i < t.count; ++i) delete[] t.texts[i];
    delete[] t.texts;
    t.texts = nullptr;
    t.count = 0;
}

void QelMessageManager::Release() {
    UnLoad(0);
}

bool QelMessageManager::Load(int table, const void* data, int size) {
    if (table < 0 || table >= kTableCount) return false;
    // The old texts go before the new image is examined, so a failed load does not bring them
    // back.
    UnLoad(table);
    if (data == nullptr || size <= 0) return true;

    SetRomRead(data, 0, size);
    const int count = RomReadShortBig();
    if (RomReadOverrun()) {
        CloseRomRead();
        return false;
    }
    if (count < 1) {
        CloseRomRead();
        return true;
    }
    // Every text takes at least its two length bytes.
    if (count > (size - 2) / 2) {
        CloseRomRead();
        return false;
    }
    char** texts = new char*[count];
    int read = 0;
    for (; read < count; ++read) {
        texts[read] = RomReadString2();
        // The failed text is deleted here and read is not advanced, so the cleanup below frees
        // just the texts before it.
        if (RomReadOverrun() || texts[read] == nullptr) {
            delete[] texts[read];
            break;
        }
    }
    CloseRomRead();
    if (read < count) {
        for (int i = 0; i < read; ++i) delete[] texts[i];
        delete[] texts;
        return false;
    }
    // The table is filled in only after every text has been read, so it never holds a partial
    // list.
    tables_[table].texts = texts;
    tables_[table].count = count;
    return true;
}

bool QelMessageManager::LoadFromFile(int table, const char* name) {
    bytearray file = loadFile(name);
    // The texts are separate allocations, which is why the file image can be freed straight after.
    const bool ok = Load(table, file.data, file.size);
    file.free();
    return ok;
}

const char* QelMessageManager::GetMessage(int id, int table) const {
    if (table < 0 || table >= kTableCount) return nullptr;
    const Table& t = tables_[table];
    // Built-in ids lie far above the usual counts: in a table of 200 texts, id 10001 gives
    // "AC-EASY". An id known to neither source ends as null.
    if (id > t.count) {
        const char* text = vesk_getStaticMessage(id);
        if (text != nullptr) return text;
    }
    if (id >= 0 && id < t.count) return t.texts[id];
    return nullptr;
}

int QelMessageManager::GetCount(int table) const {
    if (table < 0 || table >= kTableCount) return 0;
    return tables_[table].count;
}

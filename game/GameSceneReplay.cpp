// Replay files of the play scene: the recorded judgements written into the
// buffer and saved, and a saved replay taken back in place of live play.
#include <cstring>

#include "app/VeskAppMain.h"
#include "engine/host/VeskFile.h"
#include "game/GameScene.h"
#include "game/VeskReplayFile.h"
#include "qelc/QelcLibUtil.h"

using namespace vesk_replay;

bool GameScene::IsExistReplaySaveFile() const {
    return isReplayDataFileExist(fileName(m_stageId, m_difficulty).c_str());
}

bool GameScene::SaveReplaySaveFile() {
    // A replay being watched is not saved over itself.
    if (m_replay || m_replayBuffer.size() < static_cast<size_t>(kBufferHeaderSize)) return false;
    unsigned char* b = m_replayBuffer.data();
    const std::vector<MarkInfo>& infos = m_judge.infos();
    // The buffer's mark count must equal the judge's, because the loop below addresses records by
    // judge index and could otherwise write outside the buffer's mark records.
    if (readU32(b + 12) != infos.size()) return false;
    for (size_t i = 0; i < infos.size(); ++i) {
        const MarkInfo& info = infos[i];
        MarkRecord r = readMark(b, static_cast<int>(i));
        r.rank = info.rank & 0xFFFFu;
        r.pressMs = static_cast<float>(info.pressTime);
        r.judgeMs = static_cast<float>(info.judgeTime);
        writeMark(b, static_cast<int>(i), r);
        // subOffset counts from the start of the mark's own record, not from the start of the
        // buffer. With subOffset 100, mark 2 has its sub records at the header size plus two
        // record sizes plus 100.
        unsigned char* sub = b + kBufferHeaderSize + kMarkRecordSize * i + r.subOffset;
        // Both counts limit the loop, so a tick known to just one side is left alone and its
        // record, if there is one, keeps its old content.
        for (int j = 0; j < r.subTickCount && j < info.subTickCount; ++j) {
            SubRecord s;
            s.rank = static_cast<int>(info.subTickRanks[j]);
            s.judgeMs = static_cast<float>(info.subTickTimes[j]);
            writeSub(sub + kSubRecordSize * j, s);
        }
    }
    writeU32(b + 4, 1);
    // A zero offset leaves its flag clear, and LoadReplaySaveFile then takes 0 whatever the field
    // holds. Negative offsets are stored as their unsigned bit pattern.
    uint32_t flags = m_micPlay ? kFlagMic : 0u;
    if (m_gameOffset != 0) flags |= kFlagGameOffset;
    if (m_markOffset != 0) flags |= kFlagMarkOffset;
    writeU32(b + 32, flags);
    writeU32(b + 36, static_cast<uint32_t>(m_gameOffset));
    writeU32(b + 40, static_cast<uint32_t>(m_markOffset));
    const std::vector<unsigned char> file = buildFile(m_avatarId, m_skinId, m_itemId, m_replayBuffer);
    const bool ok = saveFileToLibrary(fileName(m_stageId, m_difficulty).c_str(), file.data(),
                                      static_cast<int>(file.size()));
    if (!ok) qelc_logPrint("play: the replay could not be written");
    return ok;
}

// The file is checked before a member changes, so a refused one leaves the scene's avatar, skin,
// item, buffer and offsets as they were.
bool GameScene::LoadReplaySaveFile() {
    const std::string name = fileName(m_stageId, m_difficulty);
    if (!isReplayDataFileExist(name.c_str())) return false;
    bytearray f = loadReplayDataFile(name.c_str());
    if (f.data == nullptr) return false;
    const unsigned char* data = static_cast<const unsigned char*>(f.data);
    const size_t size = f.size > 0 ? static_cast<size_t>(f.size) : 0u;
    FileHeader header;
    BufferHeader buffer;
    const char* why = checkFile(data, size, &header, &buffer);
    const VeskMasterData& m = m_app.GetMasterData();
    if (why == nullptr && (header.avatar < 0 || header.avatar >= m.m_playerCount)) why = "avatar id";
    if (why == nullptr && (header.skin < 0 || header.skin >= m.m_skinCount)) why = "skin id";
    // Item 0 means no item, so it passes even with an empty item table.
    if (why == nullptr && (header.item < 0 || (header.item > 0 && header.item >= m.m_itemCount)))
        why = "item id";
    if (why != nullptr) {
        qelc_logPrint("play: replay %s refused: %s", name.c_str(), why);
        f.free();
        return false;
    }
    m_avatarId = header.avatar;
    m_skinId = header.skin;
    m_itemId = header.item;
    // The copy has to be made before free, as data points into the loaded file. It starts behind
    // the file header, so the buffer again has the layout SaveReplaySaveFile writes to.
    m_replayBuffer.assign(data + kFileHeaderSize, data + kFileHeaderSize + buffer.length);
    f.free();
    m_micPlay = (buffer.flags & kFlagMic) != 0;
    m_gameOffset = (buffer.flags & kFlagGameOffset) ? buffer.gameOffset : 0;
    m_markOffset = (buffer.flags & kFlagMarkOffset) ? buffer.markOffset : 0;
    // These fifths are derived from the offsets just loaded and have to change with them: an
    // offset of 12 gives 2.4.
    m_gameOffset5 = static_cast<float>(m_gameOffset) / 5.0f;
    m_markOffset5 = static_cast<float>(m_markOffset) / 5.0f;
    return true;
}

// "save.bin": writer, and the dump through the library's reader.
#include "tools/content/formats/save_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "app/VeskSaveData.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

namespace vesk {
namespace content {

namespace {

constexpr int kImageSize = 98304;

void put32(std::vector<unsigned char>& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
void puti(std::vector<unsigned char>& b, int at, int32_t v) {
    put32(b, at, static_cast<uint32_t>(v));
}
void putText(std::vector<unsigned char>& b, int at, const std::string& s, size_t room) {
    const size_t n = s.size() < room - 1 ? s.size() : room - 1;
    std::memcpy(b.data() + at, s.data(), n);
}

}  // namespace

SaveFileFields::SaveFileFields() {
    std::memset(reservedBlocks3to6, 0xff, sizeof reservedBlocks3to6);
}

SaveFileOffsets saveFileOffsets(int n) {
    SaveFileOffsets o{};
    o.stages = n;
    o.stageSave = 192;
    o.playerSave = o.stageSave + 124 * n;
    o.itemSave = o.playerSave + 12 * 256;
    o.skinSave = o.itemSave + 12 * 64;
    o.achievementSave = o.skinSave + 8 * 32;
    o.reservedBlock1 = o.achievementSave + 3 * 128;
    o.reservedBlock2 = o.reservedBlock1 + 16;
    o.tabBar = o.reservedBlock2 + 16;
    o.routeView = o.tabBar + 16;
    o.tutorialFlags = o.routeView + 4;
    o.route = o.tutorialFlags + 4;
    o.routeCount = o.route + 4 * n;
    o.reservedInt = o.routeCount + 4;
    o.sortKind = o.reservedInt + 4;
    o.stageAchievement = o.sortKind + 4;
    o.lastEventId = o.stageAchievement + 12 * n;
    o.eventFlag = o.lastEventId + 4;
    o.contentUrl = o.eventFlag + 1;
    o.contentKind = (o.contentUrl + 1024 + 3) / 4 * 4;
    o.contentId = o.contentKind + 4;
    o.contentCount = o.contentId + 4;
    o.receiptUrl = o.contentCount + 4;
    o.receiptBody = o.receiptUrl + 1024;
    o.tutorialPending = o.receiptBody + 4096;
    o.firstVisit = o.tutorialPending + 1;
    o.reservedBlocks3to6 = o.firstVisit + 3;
    return o;
}

std::vector<unsigned char> writeSaveFile(const SaveFileFields& s) {
    std::vector<unsigned char> b(kImageSize, 0);
    const int n = s.version == "1004" ? 512 : 608;
    const SaveFileOffsets o = saveFileOffsets(n);
    std::memcpy(b.data(), "SV00", 4);
    for (int i = 0; i < 4 && i < static_cast<int>(s.version.size()); ++i)
        b[8 + i] = static_cast<unsigned char>(s.version[i]);
    const int32_t head[8] = {s.level,       s.exp,         s.coinsTotal,  s.coins,
                             s.reserved[0], s.reserved[1], s.friendCount, s.beginnerVersion};
    for (int i = 0; i < 8; ++i) puti(b, 12 + 4 * i, head[i]);
    for (int k = 0; k < 17; ++k) {
        puti(b, 44 + 4 * k, s.tap[k]);
        puti(b, 112 + 4 * k, s.tapGreat[k]);
    }
    puti(b, 180, s.freeTap[0]);
    puti(b, 184, s.freeTap[1]);
    puti(b, 188, s.fever);
    for (int i = 0; i < n; ++i) {
        SaveStageRecord fresh;
        fresh.difficulty[0].flags = 3;
        fresh.difficulty[1].flags = 3;
        const SaveStageRecord& r = i < static_cast<int>(s.stages.size()) ? s.stages[i] : fresh;
        const int at = o.stageSave + 124 * i;
        put32(b, at, r.flags);
        for (int d = 0; d < 6; ++d) {
            const SaveDifficultyRecord& x = r.difficulty[d];
            puti(b, at + 4 + 20 * d, x.score);
            puti(b, at + 8 + 20 * d, x.maxChain);
            puti(b, at + 12 + 20 * d, x.rating);
            puti(b, at + 16 + 20 * d, x.playCount);
            put32(b, at + 20 + 20 * d, x.flags);
        }
    }
    for (int i = 0; i < 256; ++i) {
        const std::array<int32_t, 3> p =
            i < static_cast<int>(s.players.size()) ? s.players[i] : std::array<int32_t, 3>{0, 1, 0};
        for (int j = 0; j < 3; ++j) puti(b, o.playerSave + 12 * i + 4 * j, p[j]);
    }
    for (int i = 0; i < static_cast<int>(s.items.size()) && i < 64; ++i)
        for (int j = 0; j < 3; ++j) puti(b, o.itemSave + 12 * i + 4 * j, s.items[i][j]);
    for (int i = 0; i < static_cast<int>(s.skins.size()) && i < 32; ++i)
        for (int j = 0; j < 2; ++j) puti(b, o.skinSave + 8 * i + 4 * j, s.skins[i][j]);
    for (int i = 0; i < static_cast<int>(s.achievements.size()) && i < 128; ++i)
        std::memcpy(b.data() + o.achievementSave + 3 * i, s.achievements[i].data(), 3);
    std::memcpy(b.data() + o.reservedBlock1, s.reservedBlock1, 16);
    std::memcpy(b.data() + o.reservedBlock2, s.reservedBlock2, 16);
    std::memcpy(b.data() + o.tabBar, s.tabBar, 16);
    uint32_t bits = 0;
    std::memcpy(&bits, &s.routeView, 4);
    put32(b, o.routeView, bits);
    put32(b, o.tutorialFlags, s.tutorialFlags);
    for (int i = 0; i < static_cast<int>(s.route.size()) && i < n; ++i) {
        const int at = o.route + 4 * i;
        b[at] = static_cast<unsigned char>(static_cast<uint16_t>(s.route[i].stageId) & 0xFF);
        b[at + 1] = static_cast<unsigned char>(static_cast<uint16_t>(s.route[i].stageId) >> 8);
        b[at + 2] = s.route[i].shape;
        b[at + 3] = s.route[i].direction;
    }
    puti(b, o.routeCount, s.routeCount < 0 ? static_cast<int32_t>(s.route.size()) : s.routeCount);
    puti(b, o.reservedInt, s.reservedInt);
    puti(b, o.sortKind, s.sortKind);
    for (int i = 0; i < static_cast<int>(s.stageAchievement.size()) && i < n; ++i)
        std::memcpy(b.data() + o.stageAchievement + 12 * i, s.stageAchievement[i].data(), 12);
    puti(b, o.lastEventId, s.lastEventId);
    b[o.eventFlag] = s.eventFlag;
    putText(b, o.contentUrl, s.contentUrl, 1024);
    puti(b, o.contentKind, s.contentKind);
    puti(b, o.contentId, s.contentId);
    puti(b, o.contentCount, s.contentCount);
    putText(b, o.receiptUrl, s.receiptUrl, 1024);
    putText(b, o.receiptBody, s.receiptBody, 4096);
    b[o.tutorialPending] = s.tutorialPending;
    b[o.firstVisit] = s.firstVisit;
    std::memcpy(b.data() + o.reservedBlocks3to6, s.reservedBlocks3to6, 64);
    uint32_t sum = 0;
    for (int at = 8; at < kImageSize; at += 4)
        sum += uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
               (uint32_t{b[at + 3]} << 24);
    put32(b, 4, sum);
    return b;
}

SaveFileFields seededSave(unsigned seed) {
    std::mt19937 rng(seed);
    auto draw = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    SaveFileFields s;
    s.level = draw(1, 40);
    s.exp = draw(0, 999);
    s.coins = draw(0, 9999);
    s.coinsTotal = s.coins + draw(0, 50000);
    s.friendCount = draw(0, 30);
    s.beginnerVersion = draw(1, 6);
    for (int k = 0; k < 17; ++k) {
        s.tap[k] = draw(0, 100000);
        s.tapGreat[k] = draw(0, s.tap[k]);
    }
    s.freeTap[0] = draw(0, 500);
    s.freeTap[1] = draw(0, 500);
    s.fever = draw(0, 300);
    s.stages.resize(608);
    for (SaveStageRecord& r : s.stages) {
        r.flags = static_cast<uint32_t>(draw(0, 3)) | (draw(0, 1) ? 0x40u : 0u);
        for (int d = 0; d < 6; ++d) {
            SaveDifficultyRecord& x = r.difficulty[d];
            x.flags = d < 2 ? 3u : static_cast<uint32_t>(draw(0, 3));
            if (draw(0, 2) == 0) continue;
            x.score = draw(0, 1000000);
            x.maxChain = draw(0, 2000);
            const int ratings[] = {0, 1, 2, 3, 4, 5, 256, 512};
            x.rating = ratings[draw(0, 7)];
            x.playCount = draw(1, 99);
            x.flags |= 0x04u | (draw(0, 1) ? 0x08u : 0u) | (draw(0, 1) ? 0x10u : 0u);
        }
    }
    for (int i = 0; i < 8; ++i) s.players.push_back({draw(0, 1) ? 0x22 : 0, draw(1, 3), 0});
    for (int i = 0; i < 4; ++i) s.items.push_back({0x22, draw(0, 99), 0});
    for (int i = 0; i < 3; ++i) s.skins.push_back({3, 0});
    s.tutorialFlags = static_cast<uint32_t>(draw(0, 0x7FFFFFFF));
    s.routeView = 1.5f;
    for (int i = 0; i < 12; ++i)
        s.route.push_back(
            {static_cast<int16_t>(i), static_cast<uint8_t>(draw(0, 9)), static_cast<uint8_t>(draw(0, 9))});
    s.sortKind = draw(20, 35);
    s.stageAchievement.resize(608);
    for (auto& a : s.stageAchievement)
        for (uint8_t& v : a) v = static_cast<uint8_t>(draw(0, 1));
    s.lastEventId = draw(-1, 50);
    s.eventFlag = static_cast<uint8_t>(draw(0, 1));
    s.tutorialPending = static_cast<uint8_t>(draw(0, 1));
    s.firstVisit = 1;
    return s;
}

namespace {

int detectSave(const DumpInput& in) {
    if (in.bytes.size() >= 4 && std::memcmp(in.bytes.data(), "SV00", 4) == 0) return 2;
    return in.name == "save.bin" ? 1 : 0;
}

bool dumpSave(const DumpInput& in, JsonWriter& out, std::string& reason) {
    const int size = in.bytes.size() > 0x7FFFFFFF ? -1 : static_cast<int>(in.bytes.size());
    const char* data = reinterpret_cast<const char*>(in.bytes.data());
    if (const char* why = VeskSaveData::CheckSaveImage(data, size)) {
        reason = std::string("refused save: ") + why;
        return false;
    }
    auto save = std::make_unique<VeskSaveData>();
    save->LoadGameData(data, size);
    const VeskSaveData& s = *save;
    out.beginObject();
    out.field("version", std::string(data + 8, 4));
    out.field("checksum", static_cast<uint64_t>(CalcSum(data + 4, 4)));
    out.field("level", s.m_level);
    out.field("exp", s.m_exp);
    out.field("coinsTotal", s.m_coinsTotal);
    out.field("coins", s.m_coins);
    out.key("reserved");
    out.beginArray();
    out.value(s.m_reserved[0]);
    out.value(s.m_reserved[1]);
    out.endArray();
    out.field("friendCount", s.m_friendCount);
    out.field("beginnerVersion", s.m_beginnerVersion);
    auto ints = [&out](const char* k, const int* v, int n) {
        out.key(k);
        out.beginArray();
        for (int i = 0; i < n; ++i) out.value(v[i]);
        out.endArray();
    };
    ints("tapCount", s.m_tapCount, kMarkKindCount);
    ints("tapGreatCount", s.m_tapGreatCount, kMarkKindCount);
    ints("freeTapCount", s.m_freeTapCount, 2);
    out.field("feverCount", s.m_feverCount);
    out.field("routeView", static_cast<double>(s.m_routeView));
    out.field("tutorialFlags", static_cast<uint64_t>(s.m_tutorialFlags));
    out.field("routeCount", s.m_routeCount);
    out.key("route");
    out.beginArray();
    for (int i = 0; i < s.m_routeCount; ++i) {
        out.beginArray();
        out.value(static_cast<int>(s.m_route[i].m_stageId));
        out.value(static_cast<int>(s.m_route[i].m_shape));
        out.value(static_cast<int>(s.m_route[i].m_direction));
        out.endArray();
    }
    out.endArray();
    out.field("sortKind", s.m_sortKind);
    out.field("lastEventId", s.m_lastEventId);
    out.field("eventFlag", static_cast<int>(s.m_eventFlag));
    out.field("contentKind", s.m_contentKind);
    out.field("contentId", s.m_contentId);
    out.field("contentCount", s.m_contentCount);
    out.field("hasContentUrl", s.m_contentUrl[0] != '\0');
    out.field("hasReceipt", s.m_receiptUrl[0] != '\0');
    out.field("tutorialPending", static_cast<int>(s.m_tutorialPending));
    out.field("firstVisit", static_cast<int>(s.m_firstVisit));
    // Per stage: flags, then per difficulty score, max chain, rating, play count, flags.
    out.key("stages");
    out.beginArray();
    for (const StageSaveParam& st : s.m_stageSave) {
        out.beginArray();
        out.value(static_cast<uint64_t>(st.m_flags));
        for (const StageDifficultyParam& d : st.m_difficulty) {
            out.value(d.m_score);
            out.value(d.m_maxChain);
            out.value(d.m_rating);
            out.value(d.m_playCount);
            out.value(static_cast<uint64_t>(d.m_flags));
        }
        out.endArray();
    }
    out.endArray();
    out.key("players");
    out.beginArray();
    for (const PlayerSaveParam& p : s.m_playerSave) {
        out.beginArray();
        out.value(static_cast<uint64_t>(p.m_flags));
        out.value(p.m_version);
        out.value(p.m_value2);
        out.endArray();
    }
    out.endArray();
    out.key("items");
    out.beginArray();
    for (const ItemSaveParam& it : s.m_itemSave) {
        out.beginArray();
        out.value(static_cast<uint64_t>(it.m_flags));
        out.value(it.m_count);
        out.value(it.m_value2);
        out.endArray();
    }
    out.endArray();
    out.key("skins");
    out.beginArray();
    for (const SkinSaveParam& sk : s.m_skinSave) {
        out.beginArray();
        out.value(static_cast<uint64_t>(sk.m_flags));
        out.value(sk.m_value1);
        out.endArray();
    }
    out.endArray();
    out.endObject();
    return true;
}

// vesk-content save OUT [--layout 2004|1004|0004|0003] [--seed N]
int runSave(int argc, char** argv) {
    std::string layout = "2004";
    bool seeded = false;
    unsigned seed = 0;
    const char* outPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--layout") == 0 && i + 1 < argc)
            layout = argv[++i];
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seeded = true;
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (outPath == nullptr)
            outPath = argv[i];
        else
            outPath = nullptr, i = argc;
    }
    if (outPath == nullptr ||
        (layout != "2004" && layout != "1004" && layout != "0004" && layout != "0003")) {
        std::fprintf(stderr, "usage: vesk-content save OUT [--layout 2004|1004|0004|0003] [--seed N]\n");
        return 2;
    }
    SaveFileFields fields = seeded ? seededSave(seed) : SaveFileFields();
    fields.version = layout;
    const std::vector<unsigned char> bytes = writeSaveFile(fields);
    return writeOutputFile(outPath, bytes.data(), bytes.size());
}

ContentFormat makeFormat() {
    ContentFormat f;
    f.name = "save";
    f.summary = "save file (save.bin): head values and per-stage records";
    f.detect = detectSave;
    f.dump = dumpSave;
    f.commands.push_back(
        {"save", "save OUT [--layout 2004|1004|0004|0003] [--seed N]   a save file (fresh unless seeded)",
         runSave,
         "  --layout L  the stored layout: 2004 (current), 1004 (512 stages, converted on load),\n"
         "              0004 or 0003 (older versions of the current layout)\n"
         "  --seed N    write progress made from N (without it a fresh save)\n",
         {"--layout", "--seed"}});
    return f;
}

const bool kRegistered = registerFormat(makeFormat());

}  // namespace
}  // namespace content
}  // namespace vesk

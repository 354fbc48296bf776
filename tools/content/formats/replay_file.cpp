// Replay files: the writer and the dump through the library's replay checks.
#include "tools/content/formats/replay_file.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "game/VeskGameData.h"
#include "game/VeskPlayTime.h"
#include "game/VeskReplayFile.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

namespace vesk {
namespace content {

namespace {

std::vector<unsigned char> replayForLoadedChart(VeskGameData& chart, const ReplayDesc& desc) {
    chart.BuildTimingData(desc.mic, false);
    std::vector<int> counts;
    for (const VeskMarkData& m : chart.m_main.marks)
        counts.push_back(m.kind == kMarkMerryGoRound ? std::max(m.subTickCount, 0) : 0);
    const float end = chart.m_endTime > 0.0f ? std::min(chart.m_endTime, 3600.0f) : 0.0f;
    const int frames = static_cast<int>(end * 1000.0f / kVeskFrameMs) + 1;
    std::vector<unsigned char> b = vesk_replay::makeBuffer(counts, frames);
    if (b.empty()) return {};
    for (size_t i = 0; i < counts.size(); ++i) {
        const VeskMarkData& m = chart.m_main.marks[i];
        vesk_replay::MarkRecord r = vesk_replay::readMark(b.data(), static_cast<int>(i));
        const float t = static_cast<float>(m.time + desc.offsetMs);
        r.rank = desc.rank;
        r.pressMs = t;
        r.judgeMs = t;
        unsigned char* sub =
            b.data() + vesk_replay::kBufferHeaderSize + vesk_replay::kMarkRecordSize * i + r.subOffset;
        for (int j = 0; j < counts[i]; ++j) {
            vesk_replay::SubRecord s;
            s.rank = static_cast<int>(desc.rank);
            s.judgeMs =
                t + static_cast<float>(qelc_truncToInt(static_cast<float>(j) * m.subTickInterval * m.beat));
            vesk_replay::writeSub(sub + vesk_replay::kSubRecordSize * j, s);
            r.judgeMs = s.judgeMs;
        }
        vesk_replay::writeMark(b.data(), static_cast<int>(i), r);
    }
    const uint32_t inputArea = vesk_replay::readU32(&b[28]);
    for (size_t f = 0; f < desc.inputs.size() && f < static_cast<size_t>(frames); ++f)
        b[inputArea + f] = desc.inputs[f];
    vesk_replay::writeU32(&b[4], 1);
    uint32_t flags = desc.mic ? vesk_replay::kFlagMic : 0u;
    if (desc.gameOffset != 0) flags |= vesk_replay::kFlagGameOffset;
    if (desc.markOffset != 0) flags |= vesk_replay::kFlagMarkOffset;
    vesk_replay::writeU32(&b[32], flags);
    vesk_replay::writeU32(&b[36], static_cast<uint32_t>(desc.gameOffset));
    vesk_replay::writeU32(&b[40], static_cast<uint32_t>(desc.markOffset));
    return vesk_replay::buildFile(desc.avatar, desc.skin, desc.item, b);
}

std::vector<unsigned char> replayForChartBytes(const std::vector<unsigned char>& bytes,
                                               const ReplayDesc& desc) {
    VeskGameData chart;
    chart.Initialize();
    if (chart.LoadGameData(bytes.data(), static_cast<int>(bytes.size()), desc.mic) != 1) return {};
    return replayForLoadedChart(chart, desc);
}

int detectReplay(const DumpInput& in) {
    if (in.bytes.size() >= 4 && std::memcmp(in.bytes.data(), "repy", 4) == 0) return 2;
    return 0;
}

bool dumpReplay(const DumpInput& in, JsonWriter& out, std::string& reason) {
    vesk_replay::FileHeader fh;
    vesk_replay::BufferHeader bh;
    if (const char* why = vesk_replay::checkFile(in.bytes.data(), in.bytes.size(), &fh, &bh)) {
        reason = std::string("refused replay: ") + why;
        return false;
    }
    const unsigned char* b = in.bytes.data() + vesk_replay::kFileHeaderSize;
    out.beginObject();
    out.key("header");
    out.beginObject();
    out.field("version", fh.version);
    out.field("checksum", static_cast<uint64_t>(fh.checksum));
    out.field("avatar", fh.avatar);
    out.field("skin", fh.skin);
    out.field("item", fh.item);
    out.endObject();
    out.key("buffer");
    out.beginObject();
    out.field("length", bh.length);
    out.field("marks", bh.marks);
    out.field("frames", bh.frames);
    out.field("markArea", bh.markArea);
    out.field("subArea", bh.subArea);
    out.field("inputArea", bh.inputArea);
    out.field("flags", bh.flags);
    out.field("gameOffset", bh.gameOffset);
    out.field("markOffset", bh.markOffset);
    int inputs = 0;
    for (uint32_t f = 0; f < bh.frames; ++f) inputs += b[bh.inputArea + f] != 0;
    out.field("framesWithInput", inputs);
    out.endObject();
    out.key("marks");
    out.beginArray();
    for (uint32_t i = 0; i < bh.marks; ++i) {
        const vesk_replay::MarkRecord r = vesk_replay::readMark(b, static_cast<int>(i));
        out.beginObject();
        out.field("rank", r.rank);
        out.field("subTickCount", r.subTickCount);
        out.field("subOffset", r.subOffset);
        out.field("pressMs", static_cast<double>(r.pressMs));
        out.field("judgeMs", static_cast<double>(r.judgeMs));
        out.key("subRecords");
        out.beginArray();
        const unsigned char* sub =
            b + vesk_replay::kBufferHeaderSize + vesk_replay::kMarkRecordSize * i + r.subOffset;
        for (int j = 0; j < r.subTickCount; ++j) {
            const vesk_replay::SubRecord s = vesk_replay::readSub(sub + vesk_replay::kSubRecordSize * j);
            out.beginObject();
            out.field("rank", s.rank);
            out.field("judgeMs", static_cast<double>(s.judgeMs));
            out.endObject();
        }
        out.endArray();
        out.endObject();
    }
    out.endArray();
    out.endObject();
    return true;
}

// vesk-content replay OUT CHART [--rank R] [--offset MS] [--avatar A] [--skin S] [--item I]
//                        [--game-offset N] [--mark-offset N]
int runReplay(int argc, char** argv) {
    ReplayDesc desc;
    const char* outPath = nullptr;
    const char* chartPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        auto number = [&](int& v) { v = static_cast<int>(std::strtol(argv[++i], nullptr, 10)); };
        if (std::strcmp(argv[i], "--rank") == 0 && more) {
            int r = 0;
            number(r);
            desc.rank = static_cast<unsigned>(r);
        } else if (std::strcmp(argv[i], "--offset") == 0 && more) {
            number(desc.offsetMs);
        } else if (std::strcmp(argv[i], "--avatar") == 0 && more) {
            number(desc.avatar);
        } else if (std::strcmp(argv[i], "--skin") == 0 && more) {
            number(desc.skin);
        } else if (std::strcmp(argv[i], "--item") == 0 && more) {
            number(desc.item);
        } else if (std::strcmp(argv[i], "--game-offset") == 0 && more) {
            number(desc.gameOffset);
        } else if (std::strcmp(argv[i], "--mark-offset") == 0 && more) {
            number(desc.markOffset);
        } else if (outPath == nullptr) {
            outPath = argv[i];
        } else if (chartPath == nullptr) {
            chartPath = argv[i];
        } else {
            outPath = nullptr;
            break;
        }
    }
    if (outPath == nullptr || chartPath == nullptr) {
        std::fprintf(stderr,
                     "usage: vesk-content replay OUT CHART [--rank R] [--offset MS] [--avatar A] [--skin S] "
                     "[--item I] [--game-offset N] [--mark-offset N]\n");
        return 2;
    }
    std::ifstream in(chartPath, std::ios::binary);
    const std::vector<unsigned char> chart((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    const std::vector<unsigned char> bytes = replayForChartBytes(chart, desc);
    if (bytes.empty()) {
        std::fprintf(stderr, "vesk-content replay: the chart %s was refused\n", chartPath);
        return 1;
    }
    return writeOutputFile(outPath, bytes.data(), bytes.size());
}

ContentFormat makeFormat() {
    ContentFormat f;
    f.name = "replay";
    f.summary = "replay file (rep<stage><difficulty>.dat): header, buffer areas, mark and sub-records";
    f.detect = detectReplay;
    f.dump = dumpReplay;
    f.commands.push_back(
        {"replay",
         "replay OUT CHART [--rank R] [--offset MS] [...]   a replay of CHART, every mark judged alike",
         runReplay,
         "  --rank R         the JudgeRank of every mark and sub-tick (default 4)\n"
         "  --offset MS      judge time = mark time + MS (default 0)\n"
         "  --avatar A, --skin S, --item I   the ids in the header (default 1, 0, 0)\n"
         "  --game-offset N, --mark-offset N the stored option offsets (default 0)\n",
         {"--rank", "--offset", "--avatar", "--skin", "--item", "--game-offset", "--mark-offset"}});
    return f;
}

const bool kRegistered = registerFormat(makeFormat());

}  // namespace

std::vector<unsigned char> buildReplayFile(const ChartDesc& chart, const ReplayDesc& desc) {
    return replayForChartBytes(buildChart(chart), desc);
}

}  // namespace content
}  // namespace vesk

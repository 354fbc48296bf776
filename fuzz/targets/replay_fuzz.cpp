// Replay files: the checks a file must pass, the fit against a chart layout
// taken from the input, the reads of every record (even first byte), and the
// dump of vesk-content (odd).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "android_log_capture.h"
#include "game/VeskReplayFile.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

// The first byte selects the branch and is not part of the file, so at least one byte is needed
// and the copy starts at data + 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24)) return 0;
    android_log::setEcho(false);
    const std::vector<unsigned char> file(data + 1, data + size);
    if (data[0] % 2 == 1) {
        vesk::content::DumpInput in;
        in.path = in.name = "rep10.dat";
        in.directory = "/nonexistent";
        in.bytes = file;
        vesk::content::JsonWriter out;
        std::string reason;
        if (const vesk::content::ContentFormat* f = vesk::content::findFormat("replay"))
            f->dump(in, out, reason);
        return 0;
    }
    vesk_replay::FileHeader fh;
    vesk_replay::BufferHeader bh;
    // A null result means the file passed. The loops below do no bounds checks of their own and
    // rely on this one for the counts and offsets they use.
    if (vesk_replay::checkFile(file.data(), file.size(), &fh, &bh) != nullptr) return 0;
    const unsigned char* b = file.data() + vesk_replay::kFileHeaderSize;
    std::vector<int> counts;
    unsigned sum = 0;
    for (uint32_t i = 0; i < bh.marks; ++i) {
        const vesk_replay::MarkRecord r = vesk_replay::readMark(b, static_cast<int>(i));
        // Only every third mark passes on its real count, so counts of 2, 1, 4, 3 become 2, 0, 0,
        // 3 and the layout may or may not fit the file.
        counts.push_back((i % 3 == 0) ? r.subTickCount : 0);
        // The offset is relative to the mark's own record, not to the start of the buffer; sub
        // records lie 8 bytes apart.
        const unsigned char* sub =
            b + vesk_replay::kBufferHeaderSize + vesk_replay::kMarkRecordSize * i + r.subOffset;
        for (int j = 0; j < r.subTickCount; ++j)
            sum += static_cast<unsigned>(vesk_replay::readSub(sub + 8 * j).rank);
    }
    for (uint32_t f = 0; f < bh.frames; ++f) sum += b[bh.inputArea + f];
    // The parity of the sum sets the frame count: with 120 frames, an even sum passes 120 and an
    // odd one 119.
    vesk_replay::checkAgainstChart(b, counts, static_cast<int>(bh.frames) - static_cast<int>(sum % 2));
    return 0;
}

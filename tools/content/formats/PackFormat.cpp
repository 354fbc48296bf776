// Data packs: `pack DIR OUT.pak` and the dump of a pack.
#include <zlib.h>

#include <cstdint>
#include <string>

#include "engine/framework/QelFileManager.h"
#include "qelc/QelMMapFile.h"
#include "tools/content/ContentEnv.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"
#include "tools/content/PackWriter.h"

namespace vesk {
namespace content {
namespace {

// An entry name for a one-line reason: control bytes become '?'.
std::string shown(const std::string& name) {
    // The cast matters where char is signed: without it bytes from 0x80 up would be negative, fall
    // below 0x20 and turn every UTF-8 letter of a name into '?'.
    std::string out(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

// Bytes 4 to 7 hold a big-endian length. A length field of 15 needs a file of at least 28 bytes,
// and the first four bytes must be zero. The .pak extension raises a match from 2 to 3, or leaves
// a weak 1 when the bytes do not fit. The 64-bit type keeps 13 + length from wrapping.
int detectPack(const DumpInput& in) {
    const std::vector<unsigned char>& b = in.bytes;
    if (b.size() < 13) return 0;
    const uint64_t length = (uint64_t{b[4]} << 24) | (uint64_t{b[5]} << 16) | (uint64_t{b[6]} << 8) | b[7];
    const bool plausible = length >= 15 && 13 + length <= b.size() && (b[0] | b[1] | b[2] | b[3]) == 0;
    if (hasExtension(in.name, ".pak")) return plausible ? 3 : 1;
    return plausible ? 2 : 0;
}

bool dumpPack(const DumpInput& in, JsonWriter& out, std::string& reason) {
    // The game opens a pack by its whole path, which its file reader keeps in
    // a buffer of QelMMapFile::kPathSize bytes.
    const size_t pathLength = (in.directory == "/" ? 0 : in.directory.size()) + 1 + in.name.size();
    // The root directory counts as nothing because its slash is the joining one: "/" and "a.pak"
    // make 6 characters. Equality is refused too, since the buffer also holds the terminating
    // zero.
    if (pathLength >= static_cast<size_t>(QelMMapFile::kPathSize)) {
        reason = "path of " + std::to_string(pathLength) + " characters: the game opens files by paths of " +
                 std::to_string(QelMMapFile::kPathSize - 1) + " characters at most";
        return false;
    }
    // Must come before SetFileData, which is handed the bare file name without its directory.
    useResourceDirectory(in.directory);
    QelFileManager pack;
    pack.Initialize();
    if (!pack.SetFileData(in.name.c_str(), 0)) {
        reason = "not a data pack (truncated, or its table runs past its end)";
        return false;
    }
    // The lookup is a binary search: a table out of byte order, or with a name
    // twice, hides entries from the game.
    std::string previous;
    for (int i = 0; i < pack.getEntryCount(); ++i) {
        QelFileManager::Entry e;
        pack.getEntry(i, e);
        // The strict comparison catches both a wrong order and a repeated name. The test on i
        // spares the first entry, which has no predecessor.
        if (i > 0 && !(previous < e.name)) {
            reason = "table not sorted by name at entry \"" + shown(e.name) + "\"";
            return false;
        }
        previous = e.name;
        if (e.size < 0) {
            reason = "entry \"" + shown(e.name) + "\" has a negative size (data offsets go backwards)";
            return false;
        }
    }
    // Output starts after the whole table has passed, so a table error writes nothing. A failure
    // in the loop below returns with the JSON still open.
    out.beginObject();
    out.field("tableFlags", pack.getTableFlags());
    out.field("count", pack.getEntryCount());
    out.key("entries");
    out.beginArray();
    for (int i = 0; i < pack.getEntryCount(); ++i) {
        QelFileManager::Entry e;
        pack.getEntry(i, e);
        bytearray data = pack.LoadFile(e.name.c_str());
        // Entries of size 0 may come back without data, and entries with flag bit 0 are exempt
        // from the size comparison. The buffer is the caller's, so it is freed on this path as
        // well as at the loop's end.
        if (e.size > 0 && !(e.flags & 1u) && (!data.data || data.size != e.size)) {
            data.free();
            reason = "entry \"" + shown(e.name) + "\" runs past the end of the pack";
            return false;
        }
        out.beginObject();
        out.field("name", e.name);
        out.field("offset", static_cast<int64_t>(e.position));
        out.field("size", static_cast<int64_t>(e.size));
        out.field("flags", e.flags);
        // Asks through the lookup by name, whereas getEntry above went by index.
        out.field("found", pack.isExistFile(e.name.c_str()));
        if (data.data) {
            const uLong crc = crc32(crc32(0L, Z_NULL, 0), data.data, static_cast<uInt>(data.size));
            out.field("crc32", static_cast<uint64_t>(crc));
        }
        out.endObject();
        data.free();
    }
    out.endArray();
    out.endObject();
    return true;
}

// Returns 2 for wrong usage and 1 for a failed build. argv[0] is the command's own name, hence
// three arguments. The || keeps writeFile from running once addDirectory has failed.
int runPack(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vesk-content pack DIR OUT.pak\n");
        return 2;
    }
    PackWriter writer;
    std::string error;
    if (!writer.addDirectory(argv[1], error) || !writer.writeFile(argv[2], error)) {
        std::fprintf(stderr, "vesk-content pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

ContentFormat makePackFormat() {
    ContentFormat f;
    f.name = "pack";
    f.summary = "data pack (.pak): sorted table of named entries";
    f.detect = detectPack;
    f.dump = dumpPack;
    f.commands.push_back(
        {"pack", "pack DIR OUT.pak    every file below DIR as a data pack", runPack,
         "Every regular file below DIR, named by its path relative to DIR ('/' between\n"
         "folders), in a table sorted by name in byte order, data stored as it is. Names\n"
         "the game would refuse (\"..\", backslashes, control characters) stop the build.\n"});
    return f;
}

// Registers the format during static initialisation, so no other code has to name it.
const bool kRegistered = registerFormat(makePackFormat());

}  // namespace
}  // namespace content
}  // namespace vesk

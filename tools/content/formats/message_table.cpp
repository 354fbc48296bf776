// Message tables: writer, and the dump through QelMessageManager.
#include "tools/content/formats/message_table.h"

#include <cstdio>
#include <fstream>

#include "engine/framework/QelMessageManager.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

namespace vesk {
namespace content {

// A failure leaves out empty, even when the length check trips halfway through the texts, so a
// caller cannot pick up a partial table.
bool buildMessageTable(const std::vector<std::string>& texts, std::vector<unsigned char>& out) {
    out.clear();
    // The count is stored as a signed 16-bit number, so 32768 would read back as negative.
    if (texts.size() > 32767) return false;
    const size_t n = texts.size();
    // High byte first: 300 texts give 0x01 0x2C.
    out.push_back(static_cast<unsigned char>(n >> 8));
    out.push_back(static_cast<unsigned char>(n & 0xFF));
    for (const std::string& t : texts) {
        // A length of 65536 would wrap to 0 in its two bytes, and a reader would then take the
        // text itself for the next lengths.
        if (t.size() > 65535) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<unsigned char>(t.size() >> 8));
        out.push_back(static_cast<unsigned char>(t.size() & 0xFF));
        out.insert(out.end(), t.begin(), t.end());
    }
    return true;
}

namespace {

// Goes by the name alone, so a damaged table is still claimed and dumpMessages can say what is
// wrong with it.
int detectMessages(const DumpInput& in) {
    return in.name.compare(0, 6, "sysmes") == 0 && hasExtension(in.name, ".dat") ? 1 : 0;
}

bool dumpMessages(const DumpInput& in, JsonWriter& out, std::string& reason) {
    // The game treats a missing file as an empty table; a file that cannot
    // even hold its count is damaged.
    if (in.bytes.size() < 2) {
        reason = "corrupt message table: too short to hold its count";
        return false;
    }
    QelMessageManager manager;
    // The size is checked first because Load takes an int; the cast would otherwise lose the real
    // length.
    if (in.bytes.size() > 0x7FFFFFFF ||
        !manager.Load(0, in.bytes.data(), static_cast<int>(in.bytes.size()))) {
        reason = "corrupt message table: a text runs past the end of the file";
        return false;
    }
    const int count = manager.GetCount(0);
    out.beginObject();
    out.field("count", count);
    out.key("messages");
    out.beginArray();
    for (int id = 0; id < count; ++id) out.value(manager.GetMessage(id, 0));
    out.endArray();
    out.endObject();
    return true;
}

// vesk-content messages OUT.dat TEXTS.txt: one message per line of the text file.
int runMessages(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vesk-content messages OUT.dat TEXTS.txt\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vesk-content: cannot read %s\n", argv[2]);
        return 1;
    }
    // The position of a line is its message id, so a blank line is kept as an empty text and holds
    // its place. A line break at the very end of the file adds no further text.
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(in, line)) texts.push_back(line);
    // The whole table is built in memory before the output is opened for writing, so a refused
    // text list leaves OUT.dat untouched.
    std::vector<unsigned char> bytes;
    if (!buildMessageTable(texts, bytes)) {
        std::fprintf(stderr, "vesk-content: too many or too long messages\n");
        return 1;
    }
    return writeOutputFile(argv[1], bytes.data(), bytes.size());
}

ContentFormat makeFormat() {
    ContentFormat f;
    f.name = "messages";
    f.summary = "message table (sysmes*.dat): every text by id";
    f.detect = detectMessages;
    f.dump = dumpMessages;
    f.commands.push_back(
        {"messages", "messages OUT.dat TEXTS.txt   message table, one text per line", runMessages,
         "Each line of TEXTS.txt (without its line break) is one text, the first line id 0. OUT.dat:\n"
         "i16 big-endian count, then per text a u16 big-endian length and its bytes. At most\n"
         "32767 texts of at most 65535 bytes each.\n"});
    return f;
}

// The initializer is there for its effect: it registers the format during static initialization,
// and nothing reads the value.
const bool kRegistered = registerFormat(makeFormat());

}  // namespace
}  // namespace content
}  // namespace vesk

// vesk-content: writes the file formats of the game and dumps them as JSON.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

using namespace vesk::content;

namespace {

// Declared early because the command table entry below holds its address.
int runDump(int argc, char** argv);

// The dump command belongs to no format, so it is not found through the registered ones; printHelp
// and main each ask for it here.
const ContentCommand& dumpCommand() {
    static const ContentCommand command = {
        "dump",
        "dump FILE [--format F]    the file as one JSON document",
        runDump,
        "The file is read through the game's own reader of its format, found from its content\n"
        "and name or given with --format F (see vesk-content help for the formats). Output:\n"
        "{\"file\", \"format\", \"size\", \"content\"} on one line. Texts of the file that are not\n"
        "UTF-8 keep their readable part; each byte that is not part of a UTF-8 character is\n"
        "written as the four characters \\xHH (in the JSON text: \"\\\\xE9\"), so \"caf\\xE9\" is\n"
        "not the text \"caf\xC3\xA9\". A file the reader refuses gives exit code 1 and one line\n"
        "on stderr saying why.\n",
        {"--format"}};
    return command;
}

// Commands are listed for all formats, but the second list names only those with a dumper, as only
// these are valid after --format.
void printHelp(FILE* to) {
    std::fprintf(to, "usage: vesk-content COMMAND ARGS...   (vesk-content COMMAND --help for more)\n");
    std::fprintf(to, "  %s\n", dumpCommand().usage.c_str());
    for (const ContentFormat* f : allFormats())
        for (const ContentCommand& c : f->commands) std::fprintf(to, "  %s\n", c.usage.c_str());
    std::fprintf(to, "formats:\n");
    for (const ContentFormat* f : allFormats())
        if (f->dump) std::fprintf(to, "  %-13s %s\n", f->name.c_str(), f->summary.c_str());
}

// Returns 2 for a wrong command line or format name and 1 when the file cannot be read, recognised
// or dumped. Standard output is written only at the very end, so a failed dump leaves nothing
// there.
int runDump(int argc, char** argv) {
    std::string file;
    std::string formatName;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--format") == 0 && i + 1 < argc)
            formatName = argv[++i];
        else if (file.empty())
            file = argv[i];
        else {
            std::fprintf(stderr, "usage: vesk-content dump FILE [--format F]\n");
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: vesk-content dump FILE [--format F]\n");
        return 2;
    }
    DumpInput in;
    if (!readDumpInput(file, in)) {
        std::fprintf(stderr, "vesk-content dump: %s: cannot read the file\n", file.c_str());
        return 1;
    }
    const ContentFormat* format = nullptr;
    if (!formatName.empty()) {
        // A given format replaces detection altogether. One that exists but has no dumper, such as
        // touch-script, is refused like an unknown name.
        format = findFormat(formatName);
        if (!format || !format->dump) {
            std::fprintf(stderr, "vesk-content dump: unknown format \"%s\"\n", formatName.c_str());
            return 2;
        }
    } else {
        format = detectFormat(in);
        if (!format) {
            std::fprintf(stderr, "vesk-content dump: %s: unknown kind of file (give --format)\n",
                         file.c_str());
            return 1;
        }
    }
    // The dumper writes into a document of its own, so what it wrote before failing is simply
    // dropped.
    JsonWriter content;
    std::string reason;
    if (!format->dump(in, content, reason)) {
        if (reason.empty()) reason = "refused by the reader";
        std::fprintf(stderr, "vesk-content dump: %s: %s\n", file.c_str(), reason.c_str());
        return 1;
    }
    JsonWriter doc;
    doc.beginObject();
    doc.field("file", file);
    doc.field("format", format->name);
    doc.field("size", static_cast<uint64_t>(in.bytes.size()));
    doc.endObject();
    // The dumper's value goes in as "content".
    std::string text = doc.str();
    // Takes off the closing brace so that one more member can follow: {"size":12} becomes
    // {"size":12,"content":...}. This relies on str() ending in the brace, with nothing after it.
    text.pop_back();
    text += ",\"content\":" + content.str() + "}\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Help that was asked for goes to stdout with code 0; a call without arguments is an error and
    // gets the same text on stderr with code 2.
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        printHelp(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const ContentCommand* command = nullptr;
    // "dump" is compared first, so a format's command of that name would not be reached. A command
    // without a run function counts as unknown.
    if (std::strcmp(argv[1], "dump") == 0)
        command = &dumpCommand();
    else if (!findCommand(argv[1], &command) || !command->run)
        command = nullptr;
    if (command) {
        // Both calls get the arguments shifted by one, so argv[0] is the command's name and its
        // own arguments start at 1. A result of 0 or more is the final exit code; a negative one
        // lets the command run.
        const int checked = checkCommandLine(*command, argc - 1, argv + 1);
        if (checked >= 0) return checked;
        return command->run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "vesk-content: unknown command \"%s\" (see vesk-content help)\n", argv[1]);
    return 2;
}

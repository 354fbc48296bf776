// vesk-content: writes the file formats of the game and dumps them as JSON.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

using namespace vesk::content;

namespace {

void printHelp(FILE* to) {
    std::fprintf(to, "usage: vesk-content COMMAND ARGS...\n");
    std::fprintf(to, "  dump FILE [--format F]    the file as one JSON document\n");
    for (const ContentFormat* f : allFormats())
        for (const ContentCommand& c : f->commands) std::fprintf(to, "  %s\n", c.usage.c_str());
    std::fprintf(to, "formats:\n");
    for (const ContentFormat* f : allFormats())
        if (f->dump) std::fprintf(to, "  %-12s %s\n", f->name.c_str(), f->summary.c_str());
}

int runDump(int argc, char** argv) {
    std::string file;
    std::string formatName;
    for (int i = 2; i < argc; ++i) {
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
    text.pop_back();
    text += ",\"content\":" + content.str() + "}\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        printHelp(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "dump") == 0) return runDump(argc, argv);
    const ContentCommand* command = nullptr;
    if (findCommand(argv[1], &command) && command->run) return command->run(argc - 1, argv + 1);
    std::fprintf(stderr, "vesk-content: unknown command \"%s\" (see vesk-content help)\n", argv[1]);
    return 2;
}

#pragma once
// The registry of file formats known to vesk-content. Every file in formats/
// registers one ContentFormat at static initialisation:
//
//   static const bool kRegistered = vesk::content::registerFormat(makeMyFormat());
//
// A format can dump a file as one JSON document (read through the library's own
// reader), recognise a file by its content, and add build sub-commands.
#include <cstddef>
#include <string>
#include <vector>

namespace vesk {
namespace content {

class JsonWriter;

// What a dumper gets: the file's path split for loaders that take a directory
// and a name, and the raw bytes for readers that take a buffer.
struct DumpInput {
    std::string path;       // as given on the command line
    std::string directory;  // absolute directory of the file
    std::string name;       // file name inside that directory
    std::vector<unsigned char> bytes;
};

// A build sub-command: `vesk-content <command> ARGS...`. argv[0] is the command.
// Before run is called, `--help` prints the usage and details, and any other
// argument starting with '-' that is not in options is refused.
struct ContentCommand {
    std::string name;
    std::string usage;                            // one line, printed by `vesk-content help`
    int (*run)(int argc, char** argv) = nullptr;  // process exit code
    std::string details = {};                     // more lines for `vesk-content <command> --help`
    std::vector<std::string> options = {};        // the options run understands, e.g. "--encrypt"
};

struct ContentFormat {
    std::string name;     // the --format name, e.g. "pack"
    std::string summary;  // one line for `vesk-content help`
    // How sure the format is that a file is its own: 0 not at all, 1 by the
    // extension only, 2 or more by its content. Optional.
    int (*detect)(const DumpInput& in) = nullptr;
    // Writes one JSON value to out. On refusal returns false and sets reason
    // to one line. Optional.
    bool (*dump)(const DumpInput& in, JsonWriter& out, std::string& reason) = nullptr;
    std::vector<ContentCommand> commands;
};

// Adds a format. False (and nothing added) when a format or a command of the
// same name exists already.
bool registerFormat(const ContentFormat& format);

const ContentFormat* findFormat(const std::string& name);
// The format owning a build sub-command, and the command itself.
const ContentFormat* findCommand(const std::string& name, const ContentCommand** command);
// The format with the highest positive detect score; null when none.
const ContentFormat* detectFormat(const DumpInput& in);
std::vector<const ContentFormat*> allFormats();

// Reads a file into a DumpInput. False when it cannot be read.
bool readDumpInput(const std::string& path, DumpInput& in);

// Writes a sub-command's output file whole. Returns the exit code: 0, or 1
// after a one-line reason on stderr.
int writeOutputFile(const char* path, const void* data, size_t size);

// What main does with a command line before the command runs: -1 to go on,
// otherwise the exit code (after the help on stdout, or a one-line reason on
// stderr).
int checkCommandLine(const ContentCommand& command, int argc, char** argv);

// True when the name ends with the extension (case-sensitive, e.g. ".pak").
bool hasExtension(const std::string& name, const char* extension);

}  // namespace content
}  // namespace vesk

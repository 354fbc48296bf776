// `vesk-content dump` of each format. The first byte picks the format, the rest
// is the file, named as that format's files are; the format's content
// detection runs on it too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/host/JNILib.h"
#include "engine/host/UserPreferences.h"
#include "tools/content/ContentFormat.h"
#include "tools/content/ContentJson.h"

namespace {

struct Kind {
    const char* format;
    const char* fileName;
};

const Kind kKinds[] = {
    {"pack", "data.pak"},        {"zip", "archive.zip"},
    {"messages", "sysmes.dat"},  {"option-preset", "option_default.dat"},
    {"settings", "setting.cfg"}, {"preferences", "preferences.xml"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Kind& kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    const vesk::content::ContentFormat* format = vesk::content::findFormat(kind.format);
    if (format == nullptr || format->dump == nullptr) __builtin_trap();  // the registry lost a format
    const std::string path = vesk_fuzz::ScratchDir::get().put(kind.fileName, data + 1, size - 1);
    vesk::content::DumpInput in;
    if (path.empty() || !vesk::content::readDumpInput(path, in)) return 0;
    vesk::content::detectFormat(in);
    vesk::content::JsonWriter out;
    std::string reason;
    format->dump(in, out, reason);

    // The dumpers point the process-wide stores at the file; undo that.
    JNILib::setResourcePath("");
    JNILib::setObbPath("", "");
    UserPreferences::getInstance()->clear();
    UserPreferences::getInstance()->setHostIo(UserPreferences::HostIo());
    return 0;
}

// The preference document as the host hands it over: load, a read and a write
// of a key, the printed document saved back. The store is a process-wide
// singleton, so it is emptied and its host functions restored after each run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/host/UserPreferences.h"

namespace {

std::string gText;

bool loadText(std::string& out) {
    out = gText;
    return true;
}

bool saveText(const std::string& text) {
    gText = text;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gText.assign(reinterpret_cast<const char*>(data), size);
    UserPreferences* prefs = UserPreferences::getInstance();
    UserPreferences::HostIo io;
    io.load = loadText;
    io.save = saveText;
    prefs->setHostIo(io);
    prefs->load();
    std::string value;
    prefs->get("OPTION", value);
    prefs->getAsInteger("COUNT", 0);
    prefs->setAsInteger("COUNT", 7);
    prefs->print();
    prefs->save(true);
    // What was saved loads again.
    prefs->load();
    prefs->clear();
    prefs->setHostIo(UserPreferences::HostIo());
    gText.clear();
    return 0;
}

#pragma once
// The preference store kept in memory instead of by the host, for one test or fuzz run: while the object
// lives, the store loads from and saves to text(); it is emptied and given its host functions back when the
// object goes.
#include <string>

#include "engine/host/UserPreferences.h"

namespace vesk {
namespace test {

class MemoryPreferences {
  public:
    MemoryPreferences() {
        text().clear();
        UserPreferences::HostIo io;
        io.load = &MemoryPreferences::load;
        io.save = &MemoryPreferences::save;
        UserPreferences::getInstance()->setHostIo(io);
        UserPreferences::getInstance()->clear();
        UserPreferences::getInstance()->load();
    }
    ~MemoryPreferences() {
        UserPreferences::getInstance()->clear();
        UserPreferences::getInstance()->setHostIo(UserPreferences::HostIo());
        text().clear();
    }
    MemoryPreferences(const MemoryPreferences&) = delete;
    MemoryPreferences& operator=(const MemoryPreferences&) = delete;

    // What the host holds: the document as last saved.
    static std::string& text() {
        static std::string t;
        return t;
    }

  private:
    static bool load(std::string& out) {
        out = text();
        return !out.empty();
    }
    static bool save(const std::string& t) {
        text() = t;
        return true;
    }
};

}  // namespace test
}  // namespace vesk

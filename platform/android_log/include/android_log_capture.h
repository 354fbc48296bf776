#pragma once
// Test hook of the log stand-in: records what is logged while a capture is
// active (from any thread). Output still goes to stderr unless echo is off.
#include <string>
#include <vector>

namespace android_log {

struct Entry {
    int priority = 0;
    std::string tag;
    std::string text;  // as handed to the log, trailing line feed included
};

// Records every message from construction to destruction. Captures do not
// nest: a new one starts from an empty record.
class Capture {
  public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // What was logged so far, oldest first.
    std::vector<Entry> entries() const;
    void clear();
};

// Whether messages are also written to stderr (on by default). Fuzz targets turn
// it off so that refusals of damaged input stay quiet.
void setEcho(bool echo);

}  // namespace android_log

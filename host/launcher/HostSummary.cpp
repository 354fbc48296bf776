/*
 * Builds the JSON report of a run by appending text in a fixed key order, and supplies the pieces
 * around it. The log line readers match a fixed prefix and return what follows without touching
 * the record, so their caller has to store the findings. Strings are quoted through jsonString,
 * except for play results, which are JSON already and go in raw. Writing the file is separate from
 * building the text.
 */
#include "host/launcher/HostSummary.h"

#include <cstdio>
#include <unistd.h>

namespace vesk {
namespace host {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative, pass
    // the c < 0x20 test and be escaped instead of copied.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Compares with the last entry only, which keeps the calls in order. Three bare calls in frames 1,
// 2 and 5 become one entry with firstFrame 1, lastFrame 5 and count 3, so the count can be less
// than the span. Any other step in between starts a new entry.
void HostSummary::addStep(const std::string& call, std::vector<std::string> args, int frame) {
    if (args.empty() && !lifecycle.empty()) {
        Step& last = lifecycle.back();
        if (last.call == call && last.args.empty()) {
            last.lastFrame = frame;
            ++last.count;
            return;
        }
    }
    Step s;
    s.call = call;
    s.args = std::move(args);
    s.firstFrame = frame;
    s.lastFrame = frame;
    lifecycle.push_back(std::move(s));
}

int bootStepOfLogLine(const std::string& line) {
    static const std::string kPrefix = "I/debugPrint: boot step ";
    // compare() clamps the length to the line, so a line shorter than the prefix is simply unequal
    // and nothing is read past its end.
    if (line.compare(0, kPrefix.size(), kPrefix) != 0) return -1;
    size_t i = kPrefix.size();
    // One to three digits are allowed, which bounds the result at 999 and keeps the sum below from
    // overflowing.
    if (i == line.size() || line.size() - i > 3) return -1;
    int n = 0;
    for (; i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9') return -1;
        n = n * 10 + (line[i] - '0');
    }
    return n;
}

bool isPlayStartLogLine(const std::string& line) {
    static const std::string kPrefix = "I/debugPrint: play start ";
    return line.compare(0, kPrefix.size(), kPrefix) == 0;
}

std::string playResultOfLogLine(const std::string& line) {
    static const std::string kPrefix = "I/debugPrint: play result {";
    // back() needs a line that is not empty, which the prefix test before it has established.
    if (line.compare(0, kPrefix.size(), kPrefix) != 0 || line.back() != '}') return std::string();
    // The prefix ends in the opening brace; starting one character earlier keeps it in the
    // returned object.
    return line.substr(kPrefix.size() - 1);
}

namespace {
// `nulls` runs parallel to `items` and marks entries to print as a bare null, which keeps a null
// argument apart from an empty string. It may be absent or shorter; entries beyond it print as
// strings.
std::string stringList(const std::vector<std::string>& items, const std::vector<bool>* nulls) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out +=
            nulls != nullptr && i < nulls->size() && (*nulls)[i] ? std::string("null") : jsonString(items[i]);
    }
    return out + "]";
}
}  // namespace

std::string HostSummary::toJson() const {
    std::string out = "{\n";
    out += "  \"libraryLoaded\": " + std::string(libraryLoaded ? "true" : "false") + ",\n";
    out += "  \"frames\": " + std::to_string(frames) + ",\n";
    out += "  \"hostFrames\": " + std::to_string(hostFrames) + ",\n";
    out += "  \"javaException\": " + std::string(javaException ? "true" : "false") + ",\n";
    out += "  \"exceptions\": " + stringList(exceptions, nullptr) + ",\n";
    out += "  \"hostThrows\": [";
    for (size_t i = 0; i < hostThrows.size(); ++i) {
        const HostThrow& t = hostThrows[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"method\": " + jsonString(t.method) + ", \"count\": " + std::to_string(t.count) +
               ", \"firstFrame\": " + std::to_string(t.firstFrame) +
               ", \"lastFrame\": " + std::to_string(t.lastFrame) + "}";
    }
    out += hostThrows.empty() ? "],\n" : "\n  ],\n";
    out += "  \"bootSteps\": [";
    for (size_t i = 0; i < bootSteps.size(); ++i) {
        const BootStep& b = bootSteps[i];
        char ms[40] = "";
        // A negative time means none was taken: `ms` then stays empty and the key is left out.
        // 12.5 prints as 12.500.
        if (b.ms >= 0.0) std::snprintf(ms, sizeof ms, ", \"ms\": %.3f", b.ms);
        out += i == 0 ? "\n" : ",\n";
        out +=
            "    {\"step\": " + std::to_string(b.step) + ", \"frame\": " + std::to_string(b.frame) + ms + "}";
    }
    out += bootSteps.empty() ? "],\n" : "\n  ],\n";
    out += "  \"playStarts\": [";
    for (size_t i = 0; i < playStarts.size(); ++i) out += (i ? ", " : "") + std::to_string(playStarts[i]);
    out += "],\n  \"plays\": [";
    // Inserted unquoted, so an entry has to be valid JSON by itself or the whole document stops
    // parsing.
    for (size_t i = 0; i < plays.size(); ++i) out += (i ? ",\n    " : "\n    ") + plays[i];
    out += plays.empty() ? "],\n" : "\n  ],\n";
    out += "  \"states\": [";
    for (size_t i = 0; i < states.size(); ++i)
        out += (i ? ",\n    " : "\n    ") + std::string("{\"state\": ") + jsonString(states[i].state) +
               ", \"frame\": " + std::to_string(states[i].frame) + "}";
    out += states.empty() ? "],\n" : "\n  ],\n";
    out += "  \"lifecycle\": [";
    for (size_t i = 0; i < lifecycle.size(); ++i) {
        const Step& s = lifecycle[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"call\": " + jsonString(s.call) + ", \"args\": " + stringList(s.args, nullptr) +
               ", \"firstFrame\": " + std::to_string(s.firstFrame) +
               ", \"lastFrame\": " + std::to_string(s.lastFrame) + ", \"count\": " + std::to_string(s.count) +
               (s.result.empty() ? std::string() : ", \"result\": " + jsonString(s.result)) + "}";
    }
    out += lifecycle.empty() ? "],\n" : "\n  ],\n";
    out += "  \"hostCalls\": [";
    for (size_t i = 0; i < hostCalls.size(); ++i) {
        const HostCall& c = hostCalls[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"frame\": " + std::to_string(c.frame) + ", \"method\": " + jsonString(c.method) +
               ", \"args\": " + stringList(c.args, &c.nullArgs) + "}";
    }
    out += hostCalls.empty() ? "],\n" : "\n  ],\n";
    // The last key, hence no comma. The entries before it end in one, so a new key belongs above
    // this line.
    out += "  \"hostCallsDropped\": " + std::to_string(hostCallsDropped) + "\n";
    return out + "}\n";
}

// The temporary file sits beside the target, so the rename stays within one file system and
// replaces an old file in one step. On failure the old file remains and the temporary one is
// removed.
bool writeFileAtomically(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The call stands left of `ok` so that it runs even after an earlier failure; otherwise fclose
    // could be skipped and the stream leaked.
    ok = std::fflush(f) == 0 && ok;
    // Follows fflush, which moves the stdio buffer to the kernel, and precedes the rename, so the
    // final name is not given to data that has yet to reach the disk.
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

}  // namespace host
}  // namespace vesk

#include "host/launcher/TouchScript.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace vesk {
namespace host {
namespace {

bool toInt(const std::string& t, long lo, long hi, int& out) {
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Any float the host could pass, NaN and infinities included: the library has to cope with them.
bool toFloat(const std::string& t, float& out) {
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtof(t.c_str(), &end);
    return *end == '\0';
}

}  // namespace

int touchAction(ScriptEvent::Kind kind) {
    switch (kind) {
        case ScriptEvent::Kind::Down:
            return 0;
        case ScriptEvent::Kind::Up:
            return 1;
        case ScriptEvent::Kind::Move:
            return 2;
        case ScriptEvent::Kind::Tap:
            return 3;
        default:
            return -1;
    }
}

bool parseTouchScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string::size_type hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            out.clear();
            return false;
        };
        ScriptEvent e;
        e.line = lineNo;
        if (!toInt(w[0], 1, INT_MAX, e.frame)) return fail("bad frame number '" + w[0] + "'");
        if (w.size() < 2) return fail("missing event");
        const std::string& verb = w[1];
        if (verb == "down" || verb == "move" || verb == "up" || verb == "tap") {
            e.kind = verb == "down"   ? ScriptEvent::Kind::Down
                     : verb == "move" ? ScriptEvent::Kind::Move
                     : verb == "up"   ? ScriptEvent::Kind::Up
                                      : ScriptEvent::Kind::Tap;
            if (w.size() != 5) return fail(verb + " needs ID X Y");
            if (!toInt(w[2], INT_MIN, INT_MAX, e.id)) return fail("bad touch id '" + w[2] + "'");
            if (!toFloat(w[3], e.x) || !toFloat(w[4], e.y)) return fail("bad coordinates");
        } else if (verb == "back" || verb == "suspend" || verb == "resume") {
            e.kind = verb == "back"      ? ScriptEvent::Kind::Back
                     : verb == "suspend" ? ScriptEvent::Kind::Suspend
                                         : ScriptEvent::Kind::Resume;
            if (w.size() != 2) return fail(verb + " takes no arguments");
        } else if (verb == "mic") {
            e.kind = ScriptEvent::Kind::Mic;
            if (w.size() != 3 || !toFloat(w[2], e.level)) return fail("mic needs LEVEL");
        } else {
            return fail("unknown event '" + verb + "'");
        }
        out.push_back(e);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

}  // namespace host
}  // namespace vesk

/*
 * Parses a script into events tied to the last wait above them, and hands them out frame by frame.
 * Log lines become the same ScriptState that waits hold, so ScriptRunner::observe can compare the
 * two by kind and value. The frame that met a wait is stored and added to the frame number of its
 * events. take() has to be called for each frame in turn, because an event is returned only when
 * its due frame equals the frame asked for.
 */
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
    // strtol reports overflow through errno but does not reset it on success, so an old error
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    // The whole token has to be used up: "12" passes and "12x" fails. On failure, out keeps its
    // old value.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

// Any float the host could pass, NaN and infinities included: the library has to cope with them.
bool toFloat(const std::string& t, float& out) {
    // Overflow is not refused: strtof gives an infinity for "1e99", which is accepted. Unlike
    // toInt, this also writes out when trailing text makes it fail.
    if (t.empty()) return false;
    char* end = nullptr;
    out = std::strtof(t.c_str(), &end);
    return *end == '\0';
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// "wait scene N", "wait menu N", "wait window", "wait play", "wait result".
bool parseWait(const std::vector<std::string>& w, ScriptState& out) {
    if (w.size() == 3 && (w[1] == "scene" || w[1] == "menu")) {
        out.kind = w[1] == "scene" ? ScriptState::Kind::Scene : ScriptState::Kind::Menu;
        return toInt(w[2], 0, 255, out.value);
    }
    if (w.size() != 2) return false;
    // observe() compares the value for every kind, so kinds without an index need the same 0 here
    // as in scriptStateOfLogLine.
    out.value = 0;
    if (w[1] == "window") {
        out.kind = ScriptState::Kind::Window;
    } else if (w[1] == "play") {
        out.kind = ScriptState::Kind::Play;
    } else if (w[1] == "result") {
        out.kind = ScriptState::Kind::Result;
    } else {
        return false;
    }
    return true;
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

bool parseTouchScript(const std::string& text, TouchScript& out, std::string& error) {
    out = TouchScript();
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
        // Clearing out here means that a script with one bad line yields no events at all, even
        // from the good lines before it.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            out = TouchScript();
            return false;
        };
        if (w[0] == "wait") {
            ScriptWait wait;
            wait.line = lineNo;
            if (!parseWait(w, wait.state)) return fail("wait needs scene N, menu N, window, play or result");
            out.waits.push_back(wait);
            continue;
        }
        ScriptEvent e;
        e.line = lineNo;
        // Index of the latest wait above this line: -1 before any wait, 1 after the second one.
        e.wait = static_cast<int>(out.waits.size()) - 1;
        // Frames start at 1 because a state is observed after its frame's events were taken. The
        // first frame that can still run an event is the one after the wait was met.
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
        } else if (verb == "shot") {
            e.kind = ScriptEvent::Kind::Shot;
            if (w.size() != 3) return fail("shot needs PATH (without spaces)");
            e.path = w[2];
        } else {
            return fail("unknown event '" + verb + "'");
        }
        out.events.push_back(e);
    }
    // The sort has to be stable: a "down" and an "up" written for the same frame must reach the
    // library in file order. Sorting by wait first is what lets take() stop at the first unmet
    // wait.
    std::stable_sort(out.events.begin(), out.events.end(), [](const ScriptEvent& a, const ScriptEvent& b) {
        return a.wait != b.wait ? a.wait < b.wait : a.frame < b.frame;
    });
    return true;
}

bool scriptStateOfLogLine(const std::string& line, ScriptState& out) {
    static const std::string kTag = "I/debugPrint: ";
    if (!startsWith(line, kTag)) return false;
    const std::string text = line.substr(kTag.size());
    if (startsWith(text, "scene ") || startsWith(text, "menu ")) {
        const bool scene = text[0] == 's';
        ScriptState s;
        s.kind = scene ? ScriptState::Kind::Scene : ScriptState::Kind::Menu;
        // The offset is the length of "scene " or "menu ", so "scene 12" leaves "12". Trailing
        // text makes toInt fail, and out is then left untouched because the result is built in a
        // local.
        if (!toInt(text.substr(scene ? 6 : 5), 0, INT_MAX, s.value)) return false;
        out = s;
        return true;
    }
    ScriptState s;
    if (text == "window open") {
        s.kind = ScriptState::Kind::Window;
    } else if (startsWith(text, "play start ")) {
        s.kind = ScriptState::Kind::Play;
    } else if (startsWith(text, "play result {")) {
        s.kind = ScriptState::Kind::Result;
    } else {
        return false;
    }
    out = s;
    return true;
}

std::string scriptStateText(const ScriptState& s) {
    switch (s.kind) {
        case ScriptState::Kind::Scene:
            return "scene " + std::to_string(s.value);
        case ScriptState::Kind::Menu:
            return "menu " + std::to_string(s.value);
        case ScriptState::Kind::Window:
            return "window";
        case ScriptState::Kind::Play:
            return "play";
        case ScriptState::Kind::Result:
            return "result";
    }
    return std::string();
}

// Members are initialised in declaration order, so m_script has to stay declared before m_met and
// m_taken, whose sizes are read from it after the move.
ScriptRunner::ScriptRunner(TouchScript script)
    : m_script(std::move(script)), m_met(m_script.waits.size(), -1), m_taken(m_script.events.size(), false) {}

// Only the next unmet wait is compared. With waits for scene 2 and then menu 1, a "menu 1"
// reported first is ignored and has to be reported again after scene 2.
void ScriptRunner::observe(const ScriptState& state, int frame) {
    if (m_nextWait >= m_script.waits.size()) return;
    const ScriptState& want = m_script.waits[m_nextWait].state;
    if (want.kind != state.kind || want.value != state.value) return;
    m_met[m_nextWait++] = frame;
}

int ScriptRunner::metAt(int i) const {
    return i >= 0 && static_cast<size_t>(i) < m_met.size() ? m_met[static_cast<size_t>(i)] : -1;
}

// For a wait met in frame 40, an event with frame 5 is due in frame 45. The -1 for an unmet wait
// equals no host frame.
int ScriptRunner::dueFrame(const ScriptEvent& e) const {
    if (e.wait < 0) return e.frame;
    const int met = metAt(e.wait);
    return met < 0 ? -1 : met + e.frame;
}

std::vector<ScriptEvent> ScriptRunner::take(int frame) {
    std::vector<ScriptEvent> due;
    // Events are ordered by wait and waits are met in order, so everything before the first open event ran.
    while (m_firstOpen < m_taken.size() && m_taken[m_firstOpen]) ++m_firstOpen;
    for (size_t i = m_firstOpen; i < m_script.events.size(); ++i) {
        const ScriptEvent& e = m_script.events[i];
        // Later events belong to this wait or a later one, so none of them can be due yet.
        if (e.wait >= 0 && metAt(e.wait) < 0) break;
        // The scan goes on past events that are not due, because order in the list is not order in
        // time: a plain event for frame 100 stands before one due in frame 45 through a wait.
        if (m_taken[i] || dueFrame(e) != frame) continue;
        m_taken[i] = true;
        due.push_back(e);
    }
    return due;
}

bool ScriptRunner::done() const {
    // A script without events is done from the start.
    return std::find(m_taken.begin(), m_taken.end(), false) == m_taken.end();
}

std::vector<std::string> ScriptRunner::leftOver() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < m_script.events.size(); ++i) {
        if (m_taken[i]) continue;
        const ScriptEvent& e = m_script.events[i];
        // This reason holds for plain events and for those whose wait was met: their due frame did
        // not come up in the run.
        std::string why = "is past the last frame";
        if (e.wait >= 0 && metAt(e.wait) < 0) {
            const ScriptWait& w = m_script.waits[static_cast<size_t>(e.wait)];
            why = "never ran: its wait for " + scriptStateText(w.state) + " (line " + std::to_string(w.line) +
                  ") was not met";
        }
        out.push_back("script line " + std::to_string(e.line) + " " + why);
    }
    return out;
}

}  // namespace host
}  // namespace vesk

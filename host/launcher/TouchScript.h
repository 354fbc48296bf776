#pragma once
// The launcher's touch script: frame-numbered host events, and waits for states the library reports in its
// diagnostic log (a scene, a menu, a message window, the start or the end of a play), from which the
// following lines count their frames.
#include <string>
#include <vector>

namespace vesk {
namespace host {

struct ScriptEvent {
    enum class Kind { Down, Move, Up, Tap, Back, Suspend, Resume, Mic, Shot };
    int frame = 0;  // host frame, or frames after the frame that met `wait`
    Kind kind = Kind::Down;
    int id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float level = 0.0f;
    std::string path = {};  // Shot: the PNG written after the frame
    int wait = -1;          // index of the wait the frame counts from; -1 for a plain host frame
    int line = 0;
};

// A state the library's log reports: "scene N", "menu N", "window open", "play start ...", "play result
// {...}".
struct ScriptState {
    enum class Kind { Scene, Menu, Window, Play, Result };
    Kind kind = Kind::Scene;
    int value = 0;  // the scene or menu index; 0 for the others
};

struct ScriptWait {
    ScriptState state = {};
    int line = 0;
};

struct TouchScript {
    std::vector<ScriptEvent> events = {};  // by wait, then frame, in file order within a frame
    std::vector<ScriptWait> waits = {};
};

// The host's touch action for a touch event (0 down, 1 up, 2 move, 3 down and up at once); -1 for the rest.
int touchAction(ScriptEvent::Kind kind);

// Parses the whole script. False with "line N: ..." in `error` for the first bad line (and nothing in `out`).
bool parseTouchScript(const std::string& text, TouchScript& out, std::string& error);

// The state a line of the log stand-in's file reports; false for any other line.
bool scriptStateOfLogLine(const std::string& line, ScriptState& out);

// Text of a state as a script names it ("scene 2", "window", "play").
std::string scriptStateText(const ScriptState& s);

// Runs a script against the states the library reports. Waits are met in order, each by the first reported
// state that matches it after the one that met the wait before (one state meets at most one wait); an event
// after a wait is due in the frame that met the wait plus its own frame number.
// Threads: the launcher's one thread.
class ScriptRunner {
  public:
    explicit ScriptRunner(TouchScript script);

    // A state the log reported after host frame `frame`.
    void observe(const ScriptState& state, int frame);
    // The events due in host frame `frame` that have not been taken yet, in script order.
    std::vector<ScriptEvent> take(int frame);
    // Whether every event has been taken.
    bool done() const;
    // Lines that never ran, each with why (for the end of the run).
    std::vector<std::string> leftOver() const;
    // The host frame that met wait i, or -1.
    int metAt(int i) const;
    const TouchScript& script() const { return m_script; }

  private:
    int dueFrame(const ScriptEvent& e) const;

    TouchScript m_script;
    std::vector<int> m_met = {};
    std::vector<bool> m_taken = {};
    size_t m_nextWait = 0;
    size_t m_firstOpen = 0;
};

}  // namespace host
}  // namespace vesk

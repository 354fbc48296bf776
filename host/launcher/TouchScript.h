#pragma once
// The launcher's touch script: frame-numbered host events.
#include <string>
#include <vector>

namespace vesk {
namespace host {

struct ScriptEvent {
    enum class Kind { Down, Move, Up, Tap, Back, Suspend, Resume, Mic };
    int frame = 0;
    Kind kind = Kind::Down;
    int id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float level = 0.0f;
    int line = 0;
};

// The host's touch action for a touch event (0 down, 1 up, 2 move, 3 down and up at once); -1 for the rest.
int touchAction(ScriptEvent::Kind kind);

// Parses the whole script. Events come out ordered by frame, in file order within a frame. False with
// "line N: ..." in `error` for the first bad line.
bool parseTouchScript(const std::string& text, std::vector<ScriptEvent>& out, std::string& error);

}  // namespace host
}  // namespace vesk

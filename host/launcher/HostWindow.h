#pragma once
// An X11 window for playing with the mouse: the left button is finger 0, Escape or Backspace the back key.
#include <string>
#include <vector>

namespace vesk {
namespace host {

class HostWindow {
  public:
    struct Event {
        enum class Kind { Down, Move, Up, Back, Close };
        Kind kind = Kind::Down;
        float x = 0.0f;
        float y = 0.0f;
    };

    HostWindow() = default;
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Opens a window of width x height pixels on $DISPLAY. False with a reason in `error`.
    bool open(int width, int height, std::string& error);
    void close();
    // What happened since the last call.
    std::vector<Event> poll();

    void* display() const { return display_; }
    unsigned long window() const { return window_; }

  private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
    unsigned long deleteAtom_ = 0;
    bool pressed_ = false;
};

}  // namespace host
}  // namespace vesk

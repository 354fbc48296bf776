/*
 * Owns one X connection with one window of fixed size and translates its events into finger, back
 * key and close events. open() sets up the window and stores the handles last, poll() drains what
 * is queued without waiting, and close() releases both. `pressed_` carries the button state from
 * one poll to the next, so a drag may span several calls.
 */
#include "host/launcher/HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace vesk {
namespace host {

HostWindow::~HostWindow() {
    close();
}

bool HostWindow::open(int width, int height, std::string& error) {
    // Opening again replaces the earlier window, whose handles would otherwise be overwritten and
    // leaked.
    close();
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        error = "no X display (is DISPLAY set?)";
        return false;
    }
    int screen = DefaultScreen(dpy);
    Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, BlackPixel(dpy, screen),
                                   BlackPixel(dpy, screen));
    // A fixed size: the library's screen does not change while it runs.
    XSizeHints hints = {};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(dpy, w, &hints);
    XStoreName(dpy, w, "vesk-host");
    XSelectInput(
        dpy, w, ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | StructureNotifyMask);
    // Asks the window manager to send a message when the user closes the window, instead of
    // cutting the connection, which would make Xlib end the process.
    Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, w, &del, 1);
    XMapWindow(dpy, w);
    // Xlib buffers requests; the flush makes the window appear without waiting for the first poll.
    XFlush(dpy);
    display_ = dpy;
    window_ = w;
    deleteAtom_ = del;
    return true;
}

// Harmless when nothing is open, so open() and the destructor can call it freely. The window goes
// first because the display pointer is invalid after XCloseDisplay.
void HostWindow::close() {
    if (display_ == nullptr) return;
    Display* dpy = static_cast<Display*>(display_);
    XDestroyWindow(dpy, static_cast<Window>(window_));
    XCloseDisplay(dpy);
    display_ = nullptr;
    window_ = 0;
    pressed_ = false;
}

std::vector<HostWindow::Event> HostWindow::poll() {
    std::vector<Event> out;
    if (display_ == nullptr) return out;
    Display* dpy = static_cast<Display*>(display_);
    // XNextEvent blocks on an empty queue, so it is called only while events are pending.
    while (XPending(dpy) > 0) {
        XEvent e;
        XNextEvent(dpy, &e);
        Event ev;
        switch (e.type) {
            case ButtonPress:
                if (e.xbutton.button != Button1) break;
                pressed_ = true;
                ev.kind = Event::Kind::Down;
                ev.x = static_cast<float>(e.xbutton.x);
                ev.y = static_cast<float>(e.xbutton.y);
                out.push_back(ev);
                break;
            case ButtonRelease:
                // A release counts only after a press seen here, so an Up has a Down before it.
                if (e.xbutton.button != Button1 || !pressed_) break;
                pressed_ = false;
                ev.kind = Event::Kind::Up;
                ev.x = static_cast<float>(e.xbutton.x);
                ev.y = static_cast<float>(e.xbutton.y);
                out.push_back(ev);
                break;
            case MotionNotify:
                // Motion without the button is hovering, which a touch screen does not have.
                // During a drag X also reports positions outside the window, so coordinates can be
                // negative.
                if (!pressed_) break;
                ev.kind = Event::Kind::Move;
                ev.x = static_cast<float>(e.xmotion.x);
                ev.y = static_cast<float>(e.xmotion.y);
                out.push_back(ev);
                break;
            case KeyPress: {
                // Index 0 is the key without modifiers, so Shift+Escape works too. A held key may
                // repeat and give several Back events.
                KeySym k = XLookupKeysym(&e.xkey, 0);
                if (k == XK_Escape || k == XK_BackSpace) {
                    ev.kind = Event::Kind::Back;
                    out.push_back(ev);
                }
                break;
            }
            case ClientMessage:
                // Only reports the wish to close; the window stays until close() runs.
                if (static_cast<unsigned long>(e.xclient.data.l[0]) == deleteAtom_) {
                    ev.kind = Event::Kind::Close;
                    out.push_back(ev);
                }
                break;
            default:
                break;
        }
    }
    return out;
}

}  // namespace host
}  // namespace vesk

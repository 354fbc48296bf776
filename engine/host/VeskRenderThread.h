#pragma once
// The rendering thread and the work handed over to it. Natives that arrive on
// a host thread (connection completions, web-view and shop answers) and touch
// game state queue their work here; the bridge runs it at the start of the
// next drawn frame, on the rendering thread, in the order it was queued.
//
// Threads: markCurrent, forget and drain on the rendering thread; isCurrent
// and post on any thread. One mutex guards the thread id and the queue.
#include <functional>

class VeskRenderThread {
  public:
    // Records the calling thread as the rendering thread (the host's onCreate).
    static void markCurrent();
    // Forgets the thread and drops queued work (onDestroy).
    static void forget();
    // True on the rendering thread, and on every thread while none is recorded.
    static bool isCurrent();
    static void post(std::function<void()> task);
    // Runs the work queued before the call; returns how many tasks ran.
    static int drain();
    static int pending();
};

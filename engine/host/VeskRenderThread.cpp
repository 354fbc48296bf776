/*
 * Keeps one process-wide record of the rendering thread and a queue of tasks for it. Any thread
 * may add a task through post; drain takes the whole queue at once and runs it in order on its
 * caller. forget empties both, after which isCurrent answers true everywhere.
 */
#include "engine/host/VeskRenderThread.h"

#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct RenderThreadState {
    std::mutex lock;
    bool known = false;
    std::thread::id id = {};
    std::deque<std::function<void()>> queue = {};
};

RenderThreadState& state() {
    // Built on first use, so a call during the static initialisation of another unit still finds a
    // constructed mutex.
    static RenderThreadState s;
    return s;
}

}  // namespace

void VeskRenderThread::markCurrent() {
    RenderThreadState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.known = true;
    s.id = std::this_thread::get_id();
}

void VeskRenderThread::forget() {
    RenderThreadState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.known = false;
    s.id = {};
    s.queue.clear();
}

bool VeskRenderThread::isCurrent() {
    RenderThreadState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return !s.known || s.id == std::this_thread::get_id();
}

void VeskRenderThread::post(std::function<void()> task) {
    RenderThreadState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.queue.push_back(std::move(task));
}

int VeskRenderThread::pending() {
    RenderThreadState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    return static_cast<int>(s.queue.size());
}

int VeskRenderThread::drain() {
    std::deque<std::function<void()>> due;
    {
        RenderThreadState& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        // The swap empties the queue under the lock and the tasks run without it: a task that
        // calls post would otherwise deadlock on the non-recursive mutex.
        due.swap(s.queue);
    }
    // Work queued while these run waits for the next frame.
    for (auto& task : due) task();
    return static_cast<int>(due.size());
}

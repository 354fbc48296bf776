#pragma once
// A fixed-rate worker: calls a function once per 1/rate seconds on its own
// thread until destroyed.
#include <pthread.h>

#include <atomic>

class QelThread {
  public:
    typedef void (*Function)(void* argument);

    QelThread() = default;
    ~QelThread();
    QelThread(const QelThread&) = delete;
    QelThread& operator=(const QelThread&) = delete;

    // The rate (calls per second) is at least 0.0001.
    bool Create(Function function, void* argument, double rate);
    bool Run();
    // Clears the run flag and joins the thread.
    void Destroy();

    bool isRunning() const { return m_running.load(); }
    double getRate() const { return m_rate; }

  private:
    static void* entry(void* self);
    void loop();

    Function m_function = nullptr;
    void* m_argument = nullptr;
    double m_rate = 0.0;
    std::atomic<bool> m_running{false};
    pthread_t m_thread = {};
    bool m_started = false;
};

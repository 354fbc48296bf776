/*
 * Runs a function repeatedly on its own pthread: Create stores the settings, Run then starts loop,
 * and Destroy clears m_running and joins.
 */
#include "engine/host/QelThread.h"

#include <time.h>

QelThread::~QelThread() {
    Destroy();
}

bool QelThread::Create(Function function, void* argument, double rate) {
    if (!function || m_started) return false;
    m_function = function;
    m_argument = argument;
    m_rate = rate < 0.0001 ? 0.0001 : rate;
    return true;
}

bool QelThread::Run() {
    if (!m_function || m_started) return false;
    // Set before the thread exists, since loop ends at once when it reads false.
    m_running.store(true);
    if (pthread_create(&m_thread, nullptr, &QelThread::entry, this) != 0) {
        m_running.store(false);
        return false;
    }
    m_started = true;
    return true;
}

void QelThread::Destroy() {
    m_running.store(false);
    if (m_started) pthread_join(m_thread, nullptr);
    m_started = false;
}

void* QelThread::entry(void* self) {
    static_cast<QelThread*>(self)->loop();
    return nullptr;
}

void QelThread::loop() {
    // Rate 30 gives 33 ms, slept as 10, 10, 10 and 3 after each call; above 1000 the period is 0
    // and there is no pause.
    const long periodMs = static_cast<long>(1000.0 / m_rate);
    while (m_running.load()) {
        m_function(m_argument);
        // Sleep in short steps so that Destroy does not wait a whole period.
        for (long slept = 0; slept < periodMs && m_running.load(); slept += 10) {
            const long step = periodMs - slept < 10 ? periodMs - slept : 10;
            const struct timespec ts = {step / 1000, (step % 1000) * 1000000L};
            nanosleep(&ts, nullptr);
        }
    }
}

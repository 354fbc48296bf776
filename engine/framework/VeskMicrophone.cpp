/*
 * Keeps recent sound levels in a ring with a running sum, so push updates the average without a
 * loop while getVolume walks back over the newest k entries. m_lock guards the ring and its
 * counters; g_globalLock guards replacing and deleting gpMicrophone, and pushGlobal takes it
 * before m_lock. Pushed levels are dropped until initialize has made a ring.
 */
#include "engine/framework/VeskMicrophone.h"

#include <cmath>

#include "app/VeskOptionSetting.h"
#include "engine/host/JNILib.h"

VeskMicrophone* gpMicrophone = nullptr;

namespace {

std::mutex g_globalLock;

constexpr int kDefaultScaleOption = 0;
constexpr int kDefaultThreshold = 50;

}  // namespace

VeskMicrophone::~VeskMicrophone() {
    finalize();
}

bool VeskMicrophone::initialize(int n) {
    std::lock_guard<std::mutex> g(m_lock);
    delete[] m_ring;
    m_ring = nullptr;
    m_size = 0;
    m_head = 0;
    m_sum = 0.0;
    m_filled = 0;
    m_average = 0.0;
    if (n < 1) return false;
    m_ring = new double[n];
    if (m_ring == nullptr) return false;
    for (int i = 0; i < n; ++i) m_ring[i] = 0.0;
    m_size = n;
    return true;
}

void VeskMicrophone::finalize() {
    std::lock_guard<std::mutex> g(m_lock);
    delete[] m_ring;
    m_ring = nullptr;
    m_size = 0;
}

void VeskMicrophone::rewind() {
    std::lock_guard<std::mutex> g(m_lock);
    // Only slot 0 needs clearing: m_head returns there and getCurrentRate reads it. With m_filled
    // at 0, getVolume cannot reach the older levels before a push overwrites them.
    if (m_ring != nullptr) m_ring[0] = 0.0;
    m_head = 0;
    m_sum = 0.0;
    m_filled = 0;
}

void VeskMicrophone::push(double level) {
    // One NaN in the running sum would disable the line until the next start.
    if (!std::isfinite(level)) return;
    std::lock_guard<std::mutex> g(m_lock);
    if (m_ring == nullptr || m_size < 1) return;
    const int next = (m_head + 1) % m_size;
    // In a full ring, next holds the oldest level, which must leave the sum before it is
    // overwritten. With size 3, levels 3, 6 and 9 sum to 18; pushing 12 gives 18 - 3 + 12 = 27,
    // average 9.
    if (m_filled >= m_size)
        m_sum -= m_ring[next];
    else
        ++m_filled;
    m_sum += level;
    m_head = next;
    m_ring[m_head] = level;
    m_average = m_sum / m_filled;
}

double VeskMicrophone::getVolume(int k, bool scaled) {
    const double rate = scaled ? option2rate(currentScaleOption()) : 1.0;
    std::lock_guard<std::mutex> g(m_lock);
    if (k <= 0 || m_ring == nullptr || k > m_filled || k >= m_size) return 0.0;
    double sum = 0.0;
    int idx = m_head;
    for (int i = 0; i < k; ++i) {
        sum += m_ring[idx] * rate;
        // Adding m_size - 1 avoids a negative remainder: slot 0 of 20 steps back to 19.
        idx = (idx + m_size - 1) % m_size;
    }
    return sum / k;
}

double VeskMicrophone::getAverage() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_average;
}

double VeskMicrophone::getCurrentRate() {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_ring == nullptr) return 0.0;
    return m_ring[m_head];
}

void VeskMicrophone::adjustHammer(double cap) {
    if (!(cap > 0.0)) return;
    std::lock_guard<std::mutex> g(m_lock);
    for (int i = 0; i < m_size; ++i)
        if (m_ring[i] > cap) m_ring[i] = cap;
}

void VeskMicrophone::recordAction(bool on) {
    if (on == m_recording) return;
    m_recording = on;
    JNILib::callMethod_micAction(on);
}

// Option -20 gives 0.05, 0 gives 1.0 and 2 gives 3.0.
double VeskMicrophone::option2rate(int option) {
    if (option < 0) return 1.0 + 0.0475 * option;
    if (option == 0) return 1.0;
    return option + 1.0;
}

int VeskMicrophone::rate2option(double rate) {
    if (rate >= 1.0) {
        // Rounds to the nearest option: rate 2.6 becomes 2.
        const int o = static_cast<int>(rate + 0.5 - 1.0);
        return o > 30 ? 30 : o;
    }
    // The cast truncates toward zero: rate 0.5 gives -10.5, so option -10.
    const int o = static_cast<int>((rate - 1.0) / 0.0475);
    return o < -20 ? -20 : o;
}

// Before the shell publishes the options, and after tear-down, the built-in
// values hold.
int VeskMicrophone::currentScaleOption() {
    const VeskOptionSetting* options = VeskOptionSetting::getInstance();
    return options != nullptr ? options->current.microphoneScale : kDefaultScaleOption;
}

int VeskMicrophone::currentThreshold() {
    const VeskOptionSetting* options = VeskOptionSetting::getInstance();
    return options != nullptr ? options->current.microphoneThreshold : kDefaultThreshold;
}

void VeskMicrophone::createGlobal(int n) {
    VeskMicrophone* mic = new VeskMicrophone();
    if (mic == nullptr) return;
    // The ring is ready before the pointer is swapped, so a host thread never pushes into a
    // half-made instance.
    mic->initialize(n);
    std::lock_guard<std::mutex> g(g_globalLock);
    delete gpMicrophone;
    gpMicrophone = mic;
}

void VeskMicrophone::destroyGlobal() {
    std::lock_guard<std::mutex> g(g_globalLock);
    delete gpMicrophone;
    gpMicrophone = nullptr;
}

void VeskMicrophone::pushGlobal(double level) {
    std::lock_guard<std::mutex> g(g_globalLock);
    if (gpMicrophone != nullptr) gpMicrophone->push(level);
}

#pragma once
// The last microphone levels pushed by the host, for the microphone touch line.
#include <mutex>

class VeskMicrophone {
  public:
    VeskMicrophone() = default;
    ~VeskMicrophone();
    VeskMicrophone(const VeskMicrophone&) = delete;
    VeskMicrophone& operator=(const VeskMicrophone&) = delete;

    // A new ring of n zeroed levels (n < 1 leaves no ring).
    bool initialize(int n);
    void finalize();
    void rewind();
    // Host thread. Non-finite levels are ignored.
    void push(double level);
    // Mean of the last k levels, each times the scale rate when scaled; 0 when
    // k <= 0, no ring, fewer than k levels, or k >= the ring size.
    double getVolume(int k, bool scaled);
    double getAverage();
    double getCurrentRate();
    void adjustHammer(double cap);
    // Asks the host to start or stop capture when the wish changes.
    void recordAction(bool on);
    bool isRecording() const { return m_recording; }

    int getSize() const { return m_size; }
    int getFilledCount() const { return m_filled; }
    double getSum() const { return m_sum; }

    static double option2rate(int option);
    static int rate2option(double rate);

    // The scale and threshold options in force (defaults without options).
    static int currentScaleOption();
    static int currentThreshold();

    // The process-wide instance, guarded against host threads that deliver a
    // level while the shell makes or deletes it.
    static void createGlobal(int n);
    static void destroyGlobal();
    static void pushGlobal(double level);

  private:
    std::mutex m_lock;
    double* m_ring = nullptr;
    int m_size = 0;
    int m_head = 0;
    double m_sum = 0.0;
    int m_filled = 0;
    double m_average = 0.0;
    bool m_recording = false;
};

extern VeskMicrophone* gpMicrophone;

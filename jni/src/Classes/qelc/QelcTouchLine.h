#pragma once
// Per-finger touch state machines (pressed, holding, sliding, released), fed by
// the touch pad's events and advanced once per logic frame.
#include "qelc/QelcChain.h"

class QelcTouchLine {
  public:
    enum EventType { kTouchDown = 1, kTouchUp = 2, kTouchMove = 3, kTouchDownUp = 4 };
    enum Status {
        kIdle = 0,
        kPressed = 1,
        kHolding = 2,
        kSliding = 3,
        kReleased = 4,
        kReleasedSliding = 5,
    };
    enum FrameFlag { kFlagDown = 1, kFlagUp = 2 };
    static constexpr int kLineCount = 10;
    static constexpr int kSlideDistance = 20;

    struct LineStat {
        int id = 0;
        int status = kIdle;
        int frameFlags = 0;
        int eventCount = 0;
        int startX = 0;
        int startY = 0;
        int currentX = 0;
        int currentY = 0;
        unsigned char limitFlag = 0;
        qelc::CChainLinks<LineStat> chainLinks;

        // Changes the status when the transition table allows it.
        bool setStatus(int to);
        bool isPressing() const { return status >= kPressed && status <= kSliding; }
    };

    QelcTouchLine();
    virtual ~QelcTouchLine();
    QelcTouchLine(const QelcTouchLine&) = delete;
    QelcTouchLine& operator=(const QelcTouchLine&) = delete;

    virtual void initialize();
    virtual void onFrameInitialize();
    virtual void onTouchEvent(float x, float y, int type, int id);
    virtual void invalidLine(int id);
    virtual void invalidLineAll();

    // The frame step of one line.
    static void onFrameInitializeSub(LineStat* stat);

    // Most recently pressed first.
    LineStat* firstLine() const { return m_chain.first(); }
    LineStat* getLine(int id);

  protected:
    qelc::CChainHead<LineStat> m_chain;
    LineStat m_lines[kLineCount];
};


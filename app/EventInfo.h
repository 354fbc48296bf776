#pragma once
// The event being played: held through SmartPtr<EventInfo> by the application
// object, the menus and the hand-over record.
//
// Threads: rendering thread only.

class EventInfo {
  public:
    EventInfo() = default;
    virtual ~EventInfo() { delete[] m_text; }
    EventInfo(const EventInfo&) = delete;
    EventInfo& operator=(const EventInfo&) = delete;

    // Event id -1, every other field 0, valid 1.
    void Reset() {
        m_eventId = -1;
        m_playId = 0;
        m_kind = 0;
        m_value4 = 0;
        delete[] m_text;
        m_text = nullptr;
        m_value6 = 0;
        m_valid = 1;
    }

    int m_eventId = -1;  // -1: none
    int m_playId = 0;
    int m_kind = 0;
    int m_value4 = 0;
    char* m_text = nullptr;  // owned, from new[]
    int m_value6 = 0;
    unsigned char m_valid = 1;
};

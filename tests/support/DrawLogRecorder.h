#pragma once
// Keeps every event of the graphics facade's draw log, texts copied.
//
//   vesk_test::DrawLogRecorder log;
//   g.SetDrawLog(&log);
//   ... Paint ...
//   EXPECT_EQ(log.strings()[0].text, "Connecting...");
#include <string>
#include <vector>

#include "engine/framework/QelDrawLog.h"

namespace vesk_test {

class DrawLogRecorder : public QelDrawLog {
  public:
    struct Entry {
        QelDrawEvent event;
        std::string text;  // event.text is cleared: it pointed into the caller's string
    };

    void onDraw(const QelDrawEvent& e) override {
        Entry r{e, e.text != nullptr ? std::string(e.text) : std::string()};
        r.event.text = nullptr;
        m_entries.push_back(r);
    }
    const std::vector<Entry>& entries() const { return m_entries; }
    std::vector<Entry> of(QelDrawEvent::Kind kind) const {
        std::vector<Entry> out;
        for (const Entry& e : m_entries)
            if (e.event.kind == kind) out.push_back(e);
        return out;
    }
    void clear() { m_entries.clear(); }

  private:
    std::vector<Entry> m_entries;
};

}  // namespace vesk_test

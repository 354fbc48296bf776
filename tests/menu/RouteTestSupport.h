#pragma once
// What the route view and start hub tests share: a message window that
// records what it was asked to show, and the rig's stages made available
// and opened as a test needs them.
#include <string>
#include <vector>

#include "app/VeskAppMain.h"
#include "app/VeskAppPorts.h"

namespace menu_test {

class RecordingWindow : public VeskMessageWindowPort {
  public:
    bool IsMsgWindowOpen() const override { return false; }
    void StartMsgWindow(const char* text) override { texts.emplace_back(text != nullptr ? text : ""); }
    void StartMsgComErr() override {}
    void StartMsgFatal(const char*) override {}
    void ExecMsgWindow(const QelTouchPanel*) override {}
    void DrawMsgWindow(QelGraphics3D&) override {}
    void DestroyMsgWindow() override {}

    std::vector<std::string> texts;
};

// Every stage available with artwork i (atlas cell i); the stages in opened
// carry the opened flag; an empty route in route order; nothing queued.
inline void prepareStages(VeskAppMain& app, const std::vector<int>& opened) {
    VeskMasterData& m = app.GetMasterData();
    for (int i = 0; i < m.m_stageCount; ++i) {
        m.m_stages[i].m_availability = 0x02;
        m.m_stages[i].m_artwork = i;
    }
    VeskSaveData& s = app.GetSaveData();
    for (StageSaveParam& p : s.m_stageSave) p.m_flags = 0;
    for (int i : opened) s.m_stageSave[i].m_flags |= kFlagUnlocked;
    s.m_routeCount = 0;
    s.m_sortKind = 0;
    s.m_routeView = 0.0f;
    s.m_friendCount = 0;
    app.GetMenuKeep() = VeskMenuKeep();
}

}  // namespace menu_test

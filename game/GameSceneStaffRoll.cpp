// The staff-roll stage of the play scene: the staff names floating beside
// their marks, the discs of the stages the player visited along the route,
// and the hand-over route given to the chart.
#include <GLES/gl.h>

#include <algorithm>
#include <cstring>

#include "app/VeskAppMain.h"
#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"
#include "engine/framework/QelGraphics3D.h"
#include "game/GameScene.h"

namespace {

constexpr float kPi = 3.14159265f;

// Fewer than three vertices make no triangle, so such a mesh returns before any attribute is set.
// The pointers lead straight into the mesh's own vectors, which must stay unchanged until the draw
// call is done.
void drawMesh(QelGraphics3D& g, const VeskSceneryMesh& m) {
    const int n = m.vertexCount();
    if (n < 3) return;
    g.SetAttr(2);
    g.VertexPointer(m.xyz.data());
    g.ColorPointer(m.rgba.data());
    g.DrawArrays(GL_TRIANGLES, n);
    g.ResetAttr();
}

}  // namespace

int GameScene::SetRootChange() {
    // The chart is handed points only while a route change is on and at least one point exists;
    // otherwise the result is 0 and the chart is left alone.
    if (!m_routeChange || m_routePoints.empty()) return 0;
    return m_chart.SetRootChange(m_routePoints.data(), static_cast<int>(m_routePoints.size()));
}

void GameScene::SetStaffRollItem(const char* text, const vector3& position) {
    m_staffRoll.SetStaffRollItem(text, position);
}

void GameScene::postStaffName(const VeskMarkData& m, const vector3& position) {
    if (!m_staffRollStage) return;
    // A negative id marks a trailing value with no name to show, and an id without message text is
    // dropped too, so SetStaffRollItem gets no null text from here.
    const int id = VeskStaffRoll::nameMessage(m.trailing);
    if (id < 0) return;
    if (const char* text = m_app.GetSystemMessage(id)) SetStaffRollItem(text, position);
}

void GameScene::DrawStaffRollItem(QelGraphics3D& g) {
    // White. The UV string branch below reads this value back as its colour argument.
    g.m_color = 0xFFFFFFFFu;
    UVList& uvFont = m_app.GetUVList(0);
    const char* player = m_app.GetGameCenterPlayerName();
    m_staffRoll.drawAndAge([&](const StaffRollItemInfo& s) {
        g.PushMatrix();
        g.SetTransposeMatrix(s.position.x, s.position.y, s.position.z, m_billboard);
        // The lift comes before the flip and the scale, so 0.6 is measured upwards and in unscaled
        // units.
        g.Translate(0.0f, 0.6f, 0.0f);
        // Text space has y downwards.
        g.RotateRad(vector3(1.0f, 0.0f, 0.0f), kPi);
        // Together the two half turns negate x and y and leave z as it was.
        if (m_player.mirror) g.RotateRad(vector3(0.0f, 1.0f, 0.0f), kPi);
        // The item reading "YOU" gives way to the player's name; with no name available, the word
        // itself is drawn by the other branch.
        const bool you = s.text != nullptr && std::strcmp(s.text, "YOU") == 0;
        if (you && player != nullptr) {
            g.Scale(0.0625f, 0.0625f, 1.0f, 1.0f);
            QelFont* font = g.GetFont();
            // The font is state of the shared graphics object, so the previous one is kept and put
            // back after the name.
            g.SetFont(g.GetSystemFont());
            g.DrawString(player, 0, 0, 18);
            g.SetFont(font);
        } else {
            g.Scale(0.04375f, 0.04375f, 1.0f, 1.0f);
            g.DrawUVDataString(uvFont, 2, s.text, 0, 0, static_cast<int>(g.m_color), 18);
        }
        g.PopMatrix();
    });
}

void GameScene::drawStaffRollDiscs(QelGraphics3D& g) {
    // Cleared before the early return, so a frame without discs reports 0.
    m_staffRollDiscsDrawn = 0;
    const VeskSaveData& save = m_app.GetSaveData();
    const VeskMasterData& master = m_app.GetMasterData();
    std::vector<int> route;
    const int entries = std::min(save.m_routeCount, VeskStaffRoll::kMaxDiscStages);
    for (int i = 0; i < entries; ++i) route.push_back(save.m_route[i].m_stageId);
    // A stage number from the result indexes m_stages further down, so the stage count is given as
    // 0 when that table is null.
    VeskStaffRoll::routeDiscs(m_routeChange ? m_routeStages : 0, m_pointsPerStage, m_chart.m_wayPoints, route,
                              master.m_stages != nullptr ? master.m_stageCount : 0, m_staffRollDiscs);
    if (m_staffRollDiscs.empty()) return;
    const GameViewShape shape = viewShape();
    const int frame = static_cast<int>(getGameCount(2));
    // Depth writes are off only for the loop. The empty case has returned by now, so it can't
    // leave them off.
    glDepthMask(GL_FALSE);
    for (const VeskStaffRoll::Disc& d : m_staffRollDiscs) {
        g.SetBlendMode(2);
        g.PushMatrix();
        g.SetTransposeMatrix(d.point.x, d.point.y, d.point.z, m_billboard);
        g.Scale(0.1f, 0.1f, 1.0f, 1.0f);
        // The test reads the current matrices, so it must follow the placement and scale of this
        // disc. A disc out of view still reaches the blend reset and PopMatrix below.
        if (VeskStaffRoll::discInView(*g.GetMatrix(1), *g.GetMatrix(0), shape)) {
            if (d.stage == 0)
                VeskStaffRoll::sun(frame, m_staffRollMesh);
            else
                VeskStaffRoll::stageDisc(static_cast<unsigned>(master.m_stages[d.stage].m_valueD), frame,
                                         m_staffRollMesh);
            // One mesh buffer serves all the discs, so each is drawn before the next one fills it.
            drawMesh(g, m_staffRollMesh);
            ++m_staffRollDiscsDrawn;
        }
        g.SetBlendMode(1);
        g.PopMatrix();
    }
    glDepthMask(GL_TRUE);
}

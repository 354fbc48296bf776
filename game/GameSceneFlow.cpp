// Flow items of the play scene: emission placed through the camera of the
// key's target time, and each live item drawn as a one-shot skin effect.
#include <algorithm>
#include <cmath>
#include <functional>

#include "app/VeskAppMain.h"
#include "engine/framework/QelEffectManager.h"
#include "game/GameScene.h"

namespace {

// The camera of a target time and the route's speed there.
class ScenePlacement : public VeskFlowPlacement {
  public:
    ScenePlacement(const VeskGameData& chart, const GameViewShape& shape, std::function<int(int)> rand)
        : m_chart(chart), m_shape(shape), m_rand(std::move(rand)) {}

    // Has to run before worldUnder, because it stores the target, view and projection that
    // worldUnder reads. The result is the straight distance the route covers in the frame that
    // ends at targetTime. Near the start the interval is clamped, so a targetTime of 0 measures
    // from 0 to one frame later. A chart without way points gives 0.
    float prepare(float targetTime) override {
        const camera3D c = m_chart.GetCameraData(targetTime, true);
        m_target = c.target;
        m_view.LookAt(c);
        m_projection.Perspective(60.0f, m_shape.aspect(), 1.0f, 1000.0f);
        if (m_chart.m_wayPoints.empty()) return 0.0f;
        const float from = std::max(0.0f, targetTime - VeskFlowItems::kFrameMs);
        const vector3 q = m_chart.GetWayPosition(from);
        const vector3 r = m_chart.GetWayPosition(from + VeskFlowItems::kFrameMs);
        const float dx = q.x - r.x, dy = q.y - r.y, dz = q.z - r.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // Answers for the targetTime last given to prepare, not for the scene's current camera.
    vector3 worldUnder(float x, float y) const override {
        return VeskFlowItems::worldUnderScreenPoint(x, y, m_target, m_view, m_projection,
                                                    static_cast<float>(m_shape.width),
                                                    static_cast<float>(m_shape.height));
    }
    int random(int n) override { return m_rand(n); }

  private:
    // Held by reference, so the chart must outlive this object; ExecFlowItem keeps the placement
    // on its stack for a single call.
    const VeskGameData& m_chart;
    GameViewShape m_shape;
    std::function<int(int)> m_rand;
    vector3 m_target;
    matrix44 m_view;
    matrix44 m_projection;
};

}  // namespace

void GameScene::ExecFlowItem() {
    const GameViewShape s = viewShape();
    ScenePlacement place(m_chart, s, [this](int n) { return GetRand(n); });
    m_flowItems.ExecFlowItem(m_chart.m_bgEffects, static_cast<float>(m_displayTime), m_beat, s.width,
                             s.height, place);
}

void GameScene::DrawFlowItem(QelGraphics3D&) {
    QelEffectManager& m = m_app.GetEffectManager();
    // The effects are one-shots, so a live item is played again at each draw with its frame worked
    // out afresh. Nothing on the item itself changes here.
    for (const FlowItemInfo* e = m_flowItems.active().first(); e != nullptr; e = e->chainLinks.next) {
        if (e->life < 0.0f || e->effectId < 0) continue;
        EffectData* d = m.Play(1, e->effectId, EffectData::kOneShot, 1, 0, 0);
        // A null effect ends the whole pass, so items further down the list are not drawn this
        // time.
        if (d == nullptr) return;
        // Age in frames: an item that has just started has life equal to initialLife and shows
        // frame 0.
        d->m_frame = static_cast<int>((e->initialLife - e->life) / VeskFlowItems::kFrameMs);
        d->m_position = e->position;
        d->m_scale = vector3(0.025f, 0.025f, 1.0f);
        d->m_direction = e->velocity;
        d->m_color = e->colour;
        // Multiplied rather than assigned, so the alpha in the item's own colour still counts.
        d->m_color.a *= VeskFlowItems::fade(*e, m_beat);
    }
}

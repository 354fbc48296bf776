#pragma once
// Flow items: short-lived skin effects that a chart's background effect keys
// emit into the space in front of the camera. A fixed pool of 128 items moves
// between a free and an active list; nothing is allocated per item.
//
// Threads: the scene's logic and drawing thread only (the lists have no lock).
#include <vector>

#include "engine/framework/QelMath.h"
#include "game/VeskChartData.h"
#include "qelc/QelcChain.h"

struct FlowItemInfo {
    float life = -1.0f;  // ms; -1 when free
    float initialLife = 0.0f;
    int effectId = -1;
    vector3 emission;
    vector3 position;
    vector3 velocity;  // per frame
    color4f colour{1.0f, 1.0f, 1.0f, 0.5f};
    qelc::CChainLinks<FlowItemInfo> chainLinks;

    void Initialize();
};

// What emission needs from the scene at a key's target time.
class VeskFlowPlacement {
  public:
    virtual ~VeskFlowPlacement() = default;
    // Sets up the camera of target time T; returns the route speed per frame there.
    virtual float prepare(float targetTime) = 0;
    // The world point under screen point (x, y) at the depth of the camera target.
    virtual vector3 worldUnder(float x, float y) const = 0;
    virtual int random(int n) = 0;
};

class VeskFlowItems {
  public:
    static constexpr int kCount = 128;
    static constexpr float kFrameMs = 1000.0f / 60.0f;

    VeskFlowItems() { initFlowItem(); }
    VeskFlowItems(const VeskFlowItems&) = delete;
    VeskFlowItems& operator=(const VeskFlowItems&) = delete;

    void initFlowItem();
    FlowItemInfo* AllocFlowItem();
    // One logic frame at display time t: ages, moves and frees, then emits.
    void ExecFlowItem(const std::vector<VeskBGEffectData>& keys, float t, float beat, int width, int height,
                      VeskFlowPlacement& place);

    const qelc::CChainHead<FlowItemInfo>& active() const { return m_active; }
    int activeCount() const { return m_active.count(); }
    int freeCount() const { return m_free.count(); }

    // True on the frames where t passes a multiple of the interval after the
    // key; an interval of one frame or less emits on every frame.
    static bool emitsAt(float sinceKey, float intervalMs);
    // The screen points of one emission (kind 1 random, 2 grid, 3 ring of eight).
    static void emissionPoints(int kind, int spacing, int width, int height, VeskFlowPlacement& place,
                               std::vector<vector2>& out);
    // The item's alpha factor: fades in over its first beat and out over its last.
    static float fade(const FlowItemInfo& item, float beat);
    // The world point under a screen point at the depth of a target, for view V and
    // projection P of a width x height viewport.
    static vector3 worldUnderScreenPoint(float x, float y, const vector3& target, const matrix44& view,
                                         const matrix44& projection, float width, float height);

  private:
    void release(FlowItemInfo* item);

    FlowItemInfo m_items[kCount];
    qelc::CChainHead<FlowItemInfo> m_free;
    qelc::CChainHead<FlowItemInfo> m_active;
    std::vector<vector2> m_points;
};

/*
 * Runs a fixed pool of drifting background items, each on either a free or an active list.
 * initFlowItem puts them all on the free list, and AllocFlowItem and release move them between the
 * two. ExecFlowItem is a per-frame step: it ages, moves and retires the active items, then finds
 * the current key and emits new ones at the points from emissionPoints, which the placement turns
 * into world positions.
 */
#include "game/VeskFlowItems.h"

#include <cmath>

void FlowItemInfo::Initialize() {
    life = -1.0f;
    initialLife = 0.0f;
    effectId = -1;
    emission = position = velocity = vector3();
    colour = color4f(1.0f, 1.0f, 1.0f, 0.5f);
}

// Both lists are emptied first, because clearing the links of an item still on a list would break
// that list.
void VeskFlowItems::initFlowItem() {
    while (FlowItemInfo* e = m_active.first()) m_active.unchain(e);
    while (FlowItemInfo* e = m_free.first()) m_free.unchain(e);
    for (FlowItemInfo& item : m_items) {
        item.Initialize();
        item.chainLinks = {};
        m_free.pushFront(&item);
    }
}

// Null when the pool is used up. The item comes with life -1, which ExecFlowItem neither ages nor
// moves, so the caller must set it.
FlowItemInfo* VeskFlowItems::AllocFlowItem() {
    FlowItemInfo* e = m_free.first();
    if (e == nullptr || !m_free.unchain(e)) return nullptr;
    m_active.pushFront(e);
    return e;
}

void VeskFlowItems::release(FlowItemInfo* item) {
    // An item that is not on the active list is left alone, so a second release cannot enter it in
    // the free list twice.
    if (!m_active.unchain(item)) return;
    item->Initialize();
    m_free.pushFront(item);
}

bool VeskFlowItems::emitsAt(float sinceKey, float intervalMs) {
    if (!(sinceKey >= 0.0f)) return false;
    if (!(intervalMs > kFrameMs)) return true;
    // True when an interval boundary was passed during the last frame. With an interval of 100
    // and, say, a 10 ms frame, 205 compares 2 with 1 and emits, while 215 compares 2 with 2 and
    // does not. At 0 it compares 0 with -1, so a key emits at once.
    return std::floor(sinceKey / intervalMs) != std::floor((sinceKey - kFrameMs) / intervalMs);
}

void VeskFlowItems::emissionPoints(int kind, int spacing, int width, int height, VeskFlowPlacement& place,
                                   std::vector<vector2>& out) {
    out.clear();
    switch (kind) {
        case 1:
            out.emplace_back(static_cast<float>(place.random(width)),
                             static_cast<float>(place.random(height)));
            break;
        case 2: {
            if (spacing < 1) break;
            const int hw = width / 2, hh = height / 2;
            // The extra step carries the centred grid past the screen edges: width 800 and spacing
            // 150 give nx = 3 and x from -50 to 850.
            const int nx = hw / spacing + 1, ny = hh / spacing + 1;
            for (int y = hh - spacing * ny; y <= hh + spacing * ny; y += spacing)
                for (int x = hw - spacing * nx; x <= hw + spacing * nx; x += spacing)
                    out.emplace_back(static_cast<float>(x), static_cast<float>(y));
            break;
        }
        case 3:
            for (int i = 0; i < 8; ++i) {
                const float a = static_cast<float>(i) * 3.14159265f / 4.0f;
                out.emplace_back(static_cast<float>(width / 2) + static_cast<float>(spacing) * std::cos(a),
                                 static_cast<float>(height / 2) + static_cast<float>(spacing) * std::sin(a));
            }
            break;
        default:
            break;
    }
}

void VeskFlowItems::ExecFlowItem(const std::vector<VeskBGEffectData>& keys, float t, float beat, int width,
                                 int height, VeskFlowPlacement& place) {
    for (FlowItemInfo* e = m_active.first(); e != nullptr;) {
        // Read before release, which relinks the item into the free list.
        FlowItemInfo* next = e->chainLinks.next;
        if (e->life >= 0.0f) {
            e->life -= kFrameMs;
            if (e->life < 0.0f) {
                release(e);
            } else {
                e->position = vector3(e->position.x + e->velocity.x, e->position.y + e->velocity.y,
                                      e->position.z + e->velocity.z);
            }
        }
        e = next;
    }
    // The search stops at the first key later than t, so the keys must be in ascending time order.
    int i = -1;
    for (int k = 0;
         k < static_cast<int>(keys.size()) && static_cast<float>(keys[static_cast<size_t>(k)].time) <= t; ++k)
        i = k;
    if (i < 0) return;
    const VeskBGEffectData& key = keys[static_cast<size_t>(i)];
    if (!emitsAt(t - static_cast<float>(key.time), key.interval * beat)) return;
    const float life = key.life * beat;
    if (!(life > 0.0f) || !std::isfinite(life)) return;
    emissionPoints(key.emissionKind, key.spacing, width, height, place, m_points);
    if (m_points.empty()) return;
    const float speed = place.prepare(t + life / 2.0f);
    const vector3 v(key.velocity.x * speed, key.velocity.y * speed, key.velocity.z * speed);
    // Half the life counted in frames. Starting that many steps back makes the item cross its
    // emission point in mid-life; a life of 2000 with a 10 ms frame would give 100 steps.
    const float back = life / 2.0f / kFrameMs;
    for (const vector2& p : m_points) {
        FlowItemInfo* e = AllocFlowItem();
        if (e == nullptr) break;
        const vector3 w = place.worldUnder(p.x, p.y);
        e->life = e->initialLife = life;
        e->emission = w;
        e->velocity = v;
        e->position = vector3(w.x - v.x * back, w.y - v.y * back, w.z - v.z * back);
        e->effectId = key.effectId;
        e->colour = key.colour;
    }
}

float VeskFlowItems::fade(const FlowItemInfo& item, float beat) {
    if (!(beat > 0.0f)) return 1.0f;
    float a = 1.0f;
    // Lives under two beats get both ramps at once: beat 500, initialLife 600 and life 300 give
    // 0.6 x 0.6 = 0.36.
    if (item.life < beat) a *= std::max(0.0f, item.life) / beat;
    const float age = item.initialLife - item.life;
    if (age < beat) a *= std::max(0.0f, age) / beat;
    return a;
}

vector3 VeskFlowItems::worldUnderScreenPoint(float x, float y, const vector3& target, const matrix44& view,
                                             const matrix44& projection, float width, float height) {
    vector4 clip(target.x, target.y, target.z, 1.0f);
    clip.Mul(view);
    clip.Mul(projection);
    matrix44 viewport;
    viewport.ViewPort(0.0f, 0.0f, width, height);
    matrix44 inverseViewport = viewport;
    inverseViewport.Invert();
    matrix44 inverseProjection = projection;
    inverseProjection.Invert();
    matrix44 inverseView = view;
    inverseView.Invert();
    vector4 p(x, y, 0.0f, 1.0f);
    p.Mul(inverseViewport);
    // A screen point alone stands for a whole line of world points. Taking the target's clip z and
    // w picks the one at its depth, and multiplying x and y by w undoes the perspective divide.
    p = vector4(p.x * clip.w, p.y * clip.w, clip.z, clip.w);
    p.Mul(inverseProjection);
    p.Mul(inverseView);
    if (std::fabs(p.w) > 1e-12f && std::isfinite(p.w)) return vector3(p.x / p.w, p.y / p.w, p.z / p.w);
    return vector3(p.x, p.y, p.z);
}

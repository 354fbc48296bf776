// The effects the play frame starts on its own: the stream from a held long
// mark, the sparks after a flick and the particles drifting off the route.
// They run with the effect manager's frames and free themselves when done.
#include "app/VeskAppMain.h"
#include "engine/framework/QelEffectManager.h"
#include "game/GameScene.h"
#include "game/VeskPlayEffects.h"

namespace {

constexpr int kEffectBank = 1;
constexpr int kMarkEffectGroup = 2;
constexpr int kRouteGroup = 1;
constexpr int kUvBase = 14;
constexpr float kEffectScale = 0.025f;
constexpr float kFeverParticleScale = 0.0375f;

// Turns a random draw into a factor around one: 0 gives 0.75, 25 gives 1.0 and 50 gives 1.25. The
// beat effects use it for their size as well as their speed.
float randomSpeed(int r50) {
    return static_cast<float>(r50 + 75) / 100.0f;
}

}  // namespace

// Null when the manager hands out no effect, so callers have to test the result before they set a
// direction, speed or scale of their own on it.
EffectData* GameScene::playMarkStream(const VeskMarkData& m, const vector3& position) {
    EffectData* e =
        m_app.GetEffectManager().Play(kEffectBank, m.display7, 0, kMarkEffectGroup, 0, m.display6 - kUvBase);
    if (e == nullptr) return nullptr;
    e->m_position = position;
    e->m_scale = vector3(kEffectScale, kEffectScale, 1.0f);
    e->m_color = VeskPlayEffects::colourOf(m.colour);
    return e;
}

void GameScene::startHoldEffects(int firstNear, int t) {
    const std::vector<MarkInfo>& infos = m_judge.infos();
    const int start = VeskPlayEffects::holdScanStart(infos, firstNear, t);
    if (start < 0) return;
    const int frame = judgeFrame();
    const float tf = static_cast<float>(t);
    // The loop ends at the first mark whose earlyBound lies after t, so it relies on infos being
    // in earlyBound order; an open mark behind a later one would be missed.
    for (size_t k = static_cast<size_t>(start); k < infos.size() && infos[k].mark->earlyBound <= tf; ++k) {
        const MarkInfo& info = infos[k];
        if (!VeskPlayEffects::holdEffectActive(info, t)) continue;
        const VeskMarkData& m = *info.mark;
        const bool stream = m.kind == kMarkHold || m.kind == kMarkDualHold || m.kind == kMarkScratch;
        // Hold, dual hold and scratch marks emit on frames divisible by 4 and beat marks on those
        // divisible by 3, so at frame 12 both do; other kinds are skipped.
        if (stream ? frame % 4 != 0 : (m.kind != kMarkBeat || frame % 3 != 0)) continue;
        const int i = VeskPlayEffects::splitInterval(m, static_cast<float>(m_displayTime));
        if (i < 0) continue;
        const vector3 route = VeskPlayEffects::splitDirection(m, i);
        if (m.kind == kMarkBeat) {
            for (float side : {1.0f, -1.0f}) {
                // The draws are separate statements, which fixes their order; as arguments of a
                // single call they could be evaluated in any order.
                const float speed = randomSpeed(GetRand(50));
                const float k2 = randomSpeed(GetRand(50)) * kEffectScale;
                const int r500 = GetRand(500);
                const int r800 = GetRand(800);
                const vector3 o = VeskPlayEffects::beatOffset(route, side, r500, r800);
                vector3 at = m_routePosition;
                at += o;
                EffectData* e = playMarkStream(m, at);
                // Failing to get an effect ends the whole pass, not just this mark, so the marks
                // behind it emit nothing this frame.
                if (e == nullptr) return;
                e->m_speed = speed;
                e->m_scale = vector3(k2, k2, 1.0f);
                e->m_direction = VeskPlayEffects::beatDirection(o, route);
            }
            continue;
        }
        EffectData* e = playMarkStream(m, m_routePosition);
        if (e == nullptr) return;
        e->m_direction = m.kind == kMarkScratch ? VeskPlayEffects::scratchDirection(route, i)
                                                : VeskPlayEffects::holdDirection(route);
    }
}

void GameScene::startFlickSparks(int t) {
    const int frame = judgeFrame();
    if (frame % 2 != 0) return;
    for (const MarkInfo& info : m_judge.infos()) {
        if (!VeskPlayEffects::flickSparkActive(info, frame, m_displayTime, m_beat)) continue;
        const VeskMarkData& m = *info.mark;
        const float speed = randomSpeed(GetRand(50));
        // A draw of 0 gives -15 degrees, 150 gives 0 and 300 gives 15, so the sparks scatter to
        // both sides of the mark's angle.
        const float turn = static_cast<float>(GetRand(301) - 150) / 10.0f;
        EffectData* e =
            playMarkStream(m, VeskPlayEffects::flickSparkPosition(m, info.judgeTime, m_beat, kVeskFrameMs));
        if (e == nullptr) return;
        e->m_speed = speed;
        e->m_extraOffset = VeskPlayEffects::flickSparkOffset(m.screenAngle, t, info.judgeTime, m_beat);
        e->m_extraRotation = 90.0f - m.screenAngle + turn;
    }
}

void GameScene::startRouteParticles() {
    const int frame = judgeFrame();
    const bool fever = m_judge.m_feverStart >= 0;
    // One particle starts on frames divisible by 8, and during fever also on the other multiples
    // of 4: frame 12 starts one in fever but not otherwise.
    if (frame % 8 != 0 && !(fever && frame % 4 == 0)) return;
    EffectData* e = m_app.GetEffectManager().Play(kEffectBank, GetRand(2), 0, kRouteGroup, 0, 0);
    if (e == nullptr) return;
    const int r100 = GetRand(100);
    const float turn = static_cast<float>(GetRand(360));
    const float speed = fever ? m_chart.m_routeSpeed : m_chart.m_routeSpeed / 4.0f;
    const float scale = fever ? kFeverParticleScale : kEffectScale;
    e->m_position = m_routePositionBefore;
    e->m_direction =
        VeskPlayEffects::routeParticleDirection(m_routePositionBefore, m_routePosition, r100, turn, speed);
    e->m_rotation = static_cast<float>(GetRand(360));
    // A draw of 25 adds 0.5, so this speed becomes 1.25 in normal play and 1.0 in fever. The route
    // speed passed above goes the other way and is quartered outside fever.
    e->m_speed = static_cast<float>(GetRand(50)) / 50.0f + (fever ? 0.5f : 0.75f);
    e->m_scale = vector3(scale, scale, 1.0f);
}

// The avatar: its files loaded with the stage, its animation on the judge
// clock, the avatar itself (a model or an effect) riding the route, and its
// reaction effects (the idle loop and the reaction to the last touched rank,
// one-shot skin effects painted in draw group 3).
#include <GLES/gl.h>

#include <cmath>

#include "app/VeskAppMain.h"
#include "app/VeskMasterData.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "game/GameScene.h"
#include "game/VeskAvatarPose.h"
#include "qelc/QelcDevice.h"
#include "qelc/QelcLibUtil.h"

namespace {
// Reaction effects sit directly after the idle one: ranks 1 to 5 give effects 29 to 33.
constexpr int kIdleEffect = 28;
// Play and Paint must get the same group, or the reactions would be queued but not painted by
// drawAvatarReactions.
constexpr int kAvatarGroup = 3;
constexpr int kNearestFilter = 0x10;

// One NaN or infinite component is enough to refuse the whole vector.
bool finite(const vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

// Returns null when the table is absent or the id lies outside 0 to m_playerCount - 1, so each
// caller must test the result. playAvatarReactions falls back to white instead of giving up.
const PlayerParam* GameScene::avatarParam() const {
    const VeskMasterData& master = m_app.GetMasterData();
    if (master.m_players == nullptr || m_avatarId < 0 || m_avatarId >= master.m_playerCount) return nullptr;
    return &master.m_players[m_avatarId];
}

// The previous avatar is released before anything is checked, so an early return does not keep the
// old one.
void GameScene::LoadPlayerData() {
    ReleasePlayerData();
    const PlayerParam* p = avatarParam();
    if (p == nullptr) {
        qelc_logPrint("play: no avatar %d in the table", m_avatarId);
        return;
    }
    // Null and empty names pass, since a slot may be unused, but a single refused name abandons
    // the whole load before any file is touched.
    for (const char* name : p->m_fileName)
        if (name != nullptr && *name != 0 && !safeName(name)) return;
    VeskAvatarFiles files;
    files.kind = p->m_kind;
    files.bigTexture = p->m_fileName[0];
    files.texture = p->m_fileName[1];
    files.modelOrUV = p->m_fileName[2];
    files.sceneOrEffect = p->m_fileName[3];
    files.nearest = (p->m_flags & kNearestFilter) != 0;
    m_avatar.load(files, &m_app.GetModelFileManager(), m_app.GetModelDataManager());
}

void GameScene::ReleasePlayerData() {
    m_avatar.release();
}

// Uses the judge clock, while drawAvatar takes its position tint and direction from m_displayTime.
void GameScene::setAvatarFrame() {
    m_avatar.setFrame(judgeFrame(), kVeskFrameMs);
}

void GameScene::drawAvatar(QelGraphics3D& g) {
    const PlayerParam* p = avatarParam();
    const vector3& at = m_drawRoutePosition;
    // A non-finite route position would spread through the whole matrix, so nothing is drawn.
    if (p == nullptr || m_avatar.kind() == VeskAvatarAssets::kNone || !finite(at)) return;
    const int flags = p->m_flags;
    // The table holds the scale in thousandths: 1500 gives 1.5.
    const float s = static_cast<float>(p->m_valueP1) / 1000.0f;
    const float t = static_cast<float>(m_displayTime);
    const color4f tint = VeskAvatarPose::tint(m_chart.m_styleKeys, t);
    if (QelModelControl* model = m_avatar.model()) {
        // The route direction over the half beat before the moment, ending at the score's end.
        const float end = m_chart.m_scoreReferenceTime * 1000.0f;
        // With a beat of 500 and t at 2000 the window is 1750 to 2000. At t = 100 the start clamps
        // to 0 and the window becomes 0 to 250, so it still has a length to take a direction from.
        const float t1 = std::max(0.0f, std::min(t, end) - m_beat / 2.0f);
        const float t2 = std::min(t1 + m_beat / 2.0f, end);
        matrix44 m;
        // Matrix products do not commute, so the order of translation, billboard, pitch, route
        // turn and scale must stay.
        m.Translate(at.x, at.y, at.z);
        if (flags & VeskAvatarPose::kBillboard) m.Mul(m_billboard);
        // A quarter turn in radians.
        if (flags & VeskAvatarPose::kPitchUp) m.Mul(RotateHPB(0.0f, 1.5707964f, 0.0f).ToMatrix());
        m.Mul(VeskAvatarPose::routeTurn(flags, m_chart.GetWayPosition(t1), m_chart.GetWayPosition(t2)));
        m.MultScale(s, s, s, 1.0f);
        g.PushMatrix();
        g.Mul(m);
        model->SetColor(tint.r, tint.g, tint.b, tint.a);
        if (flags & VeskAvatarPose::kAlphaTest) g.SetAlphaTest(true);
        model->Draw(g);
        if (flags & VeskAvatarPose::kAlphaTest) g.SetAlphaTest(false);
        g.PopMatrix();
    } else if (EffectData* e = m_avatar.effect()) {
        e->m_position = at;
        e->m_scale = vector3(s, s, 1.0f);
        e->m_color = tint;
        // The effect is painted regardless of depth. The test is then switched on outright, not
        // put back to a saved value.
        qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, false);
        g.m_effectFlip = (flags & VeskAvatarPose::kFlipEffect) != 0;
        e->Draw(g, (flags & VeskAvatarPose::kBillboard) ? &m_billboard : nullptr);
        g.m_effectFlip = false;
        qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, true);
    }
}

// Asks for the effects anew on each draw and sets their frames from the clocks, so the picture
// depends on the current time and not on earlier calls.
void GameScene::playAvatarReactions() {
    QelEffectManager& m = m_app.GetEffectManager();
    color4f colour(1.0f, 1.0f, 1.0f, 1.0f);
    if (const PlayerParam* p = avatarParam())
        colour = color4f(p->m_color[0], p->m_color[1], p->m_color[2], p->m_color[3]);
    const float t = static_cast<float>(m_displayTime);
    const int rank = m_judge.m_lastTouchedRank;
    // Negative when the display clock is still before the touch; no reaction is shown then.
    const float since = t - static_cast<float>(m_judge.m_lastTouchedTime);
    bool reacting = false;
    if (rank >= 1 && rank <= 5) {
        const int effect = kIdleEffect + rank;
        const int frames = m.CalcPlayFrame(1, effect);
        if (since >= 0.0f && since <= static_cast<float>(frames) * kVeskFrameMs) {
            reacting = true;
            if (EffectData* e = m.Play(1, effect, EffectData::kOneShot, kAvatarGroup, 0, 0)) {
                e->m_position = m_drawRoutePosition;
                e->m_scale = vector3(0.03f, 0.03f, 1.0f);
                // Truncates: 10.5 frame lengths after the touch shows frame 10.
                e->m_frame = static_cast<int>(since / kVeskFrameMs);
                e->m_rotation = static_cast<float>(m_judge.m_lastTouchedAngle);
                // The other ranks keep the colour that Play gave them.
                if (rank == 5) e->m_color = colour;
            }
        }
    }
    // A miss or a free tap replaces the idle loop while it runs; a hit plays over it.
    if (!(reacting && (rank == 1 || rank == 5))) {
        if (EffectData* e = m.Play(1, kIdleEffect, EffectData::kOneShot, kAvatarGroup, 0, 0)) {
            e->m_position = m_drawRoutePosition;
            e->m_scale = vector3(0.03f, 0.03f, 1.0f);
            // Advances one frame for every two counts: 40 and 41 both give frame 20.
            e->m_frame = static_cast<int>(m_gameCount) / 2;
            e->m_color = colour;
        }
    }
}

void GameScene::drawAvatarReactions(QelGraphics3D& g) {
    playAvatarReactions();
    QelEffectManager& m = m_app.GetEffectManager();
    // Depth writes are off so that blended effects do not hide what is drawn later. The mask and
    // blend mode 1 are put back after painting.
    glDepthMask(GL_FALSE);
    g.SetBlendMode(2);
    m.Paint(g, kAvatarGroup, &m_billboard);
    g.SetBlendMode(1);
    glDepthMask(GL_TRUE);
}

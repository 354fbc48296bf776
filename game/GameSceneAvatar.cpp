// The avatar's reaction effects: the idle loop and the reaction to the last
// touched rank, one-shot skin effects painted in draw group 3.
#include <GLES/gl.h>

#include "app/VeskAppMain.h"
#include "app/VeskMasterData.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "game/GameScene.h"
#include "qelc/QelcDevice.h"

namespace {
constexpr int kIdleEffect = 28;
constexpr int kAvatarGroup = 3;
}  // namespace

void GameScene::playAvatarReactions() {
    QelEffectManager& m = m_app.GetEffectManager();
    const VeskMasterData& master = m_app.GetMasterData();
    color4f colour(1.0f, 1.0f, 1.0f, 1.0f);
    if (master.m_players != nullptr && m_avatarId >= 0 && m_avatarId < master.m_playerCount) {
        const float* c = master.m_players[m_avatarId].m_color;
        colour = color4f(c[0], c[1], c[2], c[3]);
    }
    const float t = static_cast<float>(m_displayTime);
    const int rank = m_judge.m_lastTouchedRank;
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
                e->m_frame = static_cast<int>(since / kVeskFrameMs);
                e->m_rotation = static_cast<float>(m_judge.m_lastTouchedAngle);
                if (rank == 5) e->m_color = colour;
            }
        }
    }
    // A miss or a free tap replaces the idle loop while it runs; a hit plays over it.
    if (!(reacting && (rank == 1 || rank == 5))) {
        if (EffectData* e = m.Play(1, kIdleEffect, EffectData::kOneShot, kAvatarGroup, 0, 0)) {
            e->m_position = m_drawRoutePosition;
            e->m_scale = vector3(0.03f, 0.03f, 1.0f);
            e->m_frame = static_cast<int>(m_gameCount) / 2;
            e->m_color = colour;
        }
    }
}

void GameScene::drawAvatarReactions(QelGraphics3D& g) {
    playAvatarReactions();
    QelEffectManager& m = m_app.GetEffectManager();
    glDepthMask(GL_FALSE);
    g.SetBlendMode(2);
    m.Paint(g, kAvatarGroup, &m_billboard);
    g.SetBlendMode(1);
    glDepthMask(GL_TRUE);
}

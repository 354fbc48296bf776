// The fever burst: streaks of a shell that grows while a fever builds up,
// drawn with common texture 22 in a plain perspective.
#include <GLES/gl.h>

#include "app/VeskAppMain.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTexture.h"
#include "game/GameScene.h"
#include "qelc/QelcDevice.h"

namespace {
constexpr int kFeverTexture = 22;
}

// Relies on the earlier layers of the frame for the view snapshot, the route position and the
// billboard, so it cannot run first. A fever frame of 0 or less means there is nothing to draw.
void GameScene::DrawGameStageFeverEffect(QelGraphics3D& g) {
    if (m_omitEffects) return;
    const int e = m_judge.FeverFrame(m_displayTime);
    if (e <= 0) return;
    QelTexture& tex = m_app.GetTexture(kFeverTexture);
    const float tw = static_cast<float>(tex.GetTextureWidth());
    const float th = static_cast<float>(tex.GetTextureHeight());
    // Without the texture there is no size to divide its coordinates by.
    if (!tex.IsEnable() || !(tw > 0.0f) || !(th > 0.0f)) return;
    float rect[4];
    VeskFeverBurst::textureRect(m_judge.getFeverLevel(m_judge.m_chain), rect);
    const float scale = tex.GetUVScale() > 0.0f ? tex.GetUVScale() : 1.0f;
    // Turns texture pixels into coordinates: 64 pixels of a width of 256 give 0.25 at a scale of
    // 1.
    const float uv[4] = {rect[0] / tw * scale, rect[1] / th * scale, rect[2] / tw * scale,
                         rect[3] / th * scale};
    // The mesh is a member kept between frames, so the last frame's streaks are emptied first.
    m_feverMesh.xyz.clear();
    m_feverMesh.uv.clear();
    m_feverMesh.rgba.clear();
    VeskFeverBurst::streaks(m_feverShell, e, uv, m_feverMesh);
    const int n = m_feverMesh.vertexCount();
    if (n < 3) return;

    const GameViewShape s = viewShape();
    g.PushMatrix();
    g.SetMatrixMode(1);
    // This perspective is not put back afterwards; the effect layer that follows loads the
    // snapshot's projection again.
    g.LoadIdentiry();
    g.Perspective(s.fovDegrees, s.aspect(), 1.0f, 1000.0f);
    g.SetMatrixMode(0);
    g.LoadMatrix(m_drawView);
    const vector3 at = VeskFeverBurst::anchorAt(e, m_drawRoutePosition, m_camera.eye, m_viewDirection);
    g.Translate(at.x, at.y, at.z);
    // Applied after the move, so the shell turns about its own anchor.
    g.Mul(m_billboard);
    g.SetTexture(tex);
    g.SetBlendMode(2);
    qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, false);
    g.SetAttr(3);
    g.Begin(GL_TRIANGLES, n);
    for (int i = 0; i < n; ++i) {
        const size_t v = static_cast<size_t>(i);
        g.Vertex3f(m_feverMesh.xyz[v * 3], m_feverMesh.xyz[v * 3 + 1], m_feverMesh.xyz[v * 3 + 2]);
        g.TexCoord2f(m_feverMesh.uv[v * 2], m_feverMesh.uv[v * 2 + 1]);
        g.Color4d(m_feverMesh.rgba[v * 4], m_feverMesh.rgba[v * 4 + 1], m_feverMesh.rgba[v * 4 + 2],
                  m_feverMesh.rgba[v * 4 + 3]);
    }
    g.End();
    g.ResetAttr();
    g.SetBlendMode(1);
    // Returns to the depth state the models' layer had set.
    qelc::QelcDevice::GL::setServerState(GL_DEPTH_TEST, true);
    g.PopMatrix();
}

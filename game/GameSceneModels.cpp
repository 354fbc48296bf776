// The play scene's 3D background objects: posed from their tracks, culled by
// their boxes and drawn through their model controls in chart order.
#include <GLES/gl.h>

#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelModelControl.h"
#include "game/GameScene.h"
#include "game/VeskChartAssetLoader.h"
#include "game/VeskObjectPose.h"
#include "qelc/QelcDevice.h"

void GameScene::GetLocalMatrixObj3DModel(matrix44& out, const VeskObject3DData& object, float t) const {
    out = VeskObjectPose::localMatrix(object, t);
}

void GameScene::GetColorObj3DModel(color4f& out, const VeskObject3DData& object, float t) const {
    out = VeskObjectPose::colour(object, t);
}

namespace {

// Client arrays: controls of one model may be posed differently, and a shared
// vertex buffer would show the first one's pose for all of them.
void poseObject(QelModelControl& c, const VeskObject3DData& o, float ms) {
    c.SetTime(ms);
    if (o.wireframe)
        c.BuildVertexLineData(false);
    else
        c.BuildVertexData(false);
    c.SetFrameBoundingBox();
}

}  // namespace

void GameScene::prepareObjects() {
    if (!m_assets) return;
    for (size_t i = 0; i < m_chart.m_objects.size(); ++i) {
        QelModelControl* c = m_assets->objectControl(static_cast<int>(i));
        if (c != nullptr) poseObject(*c, m_chart.m_objects[i], 0.0f);
    }
}

void GameScene::DrawObj3DModel(QelGraphics3D& g, int t) {
    m_drawnObjects = 0;
    if (!m_assets) return;
    vector3 nudge = m_camera.eye;
    nudge.Sub(m_camera.target);
    nudge.Normalize();
    nudge.Mul(0.01f);
    const float time = static_cast<float>(t);
    const float finale = VeskObjectPose::finaleFade(time, m_chart.m_fogEndTime);
    matrix44 view = m_projection;
    view.Mul(m_viewMatrix);
    for (size_t i = 0; i < m_chart.m_objects.size(); ++i) {
        QelModelControl* c = m_assets->objectControl(static_cast<int>(i));
        if (c == nullptr) continue;
        const VeskObject3DData& o = m_chart.m_objects[i];
        VeskObjectPose::Pose p;
        if (!VeskObjectPose::pose(o, time, finale, p)) continue;
        matrix44 m = view;
        m.Mul(p.matrix);
        const float* box = c->GetBoundingBox();
        if (!Is3DObjView(vector3(box[0], box[1], box[2]), vector3(box[3], box[4], box[5]), m)) continue;
        ++m_drawnObjects;
        // The motion plays with the song; the box of the last pose decided the culling.
        if (c->HasSceneData()) poseObject(*c, o, time);
        g.PushMatrix();
        g.Mul(p.matrix);
        color4f colour = p.colour;
        if (o.beatColouring) {
            colour = VeskObjectPose::beatColour(colour, m_beatPulse);
            if (!o.wireframe) g.Translate(nudge.x, nudge.y, nudge.z);
        }
        c->SetColor(colour.r, colour.g, colour.b, colour.a);
        if (o.wireframe)
            c->DrawWirerFrame(g);
        else
            c->Draw(g);
        g.PopMatrix();
    }
}

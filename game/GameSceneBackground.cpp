// The play scene's background: the colour gradient, the image track, the
// visualizers and the fog of the background objects. The patterns come as
// vertex and colour arrays from VeskScenery; this file hands them to the
// graphics facade.
#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

#include "app/VeskAppMain.h"
#include "app/VeskMasterData.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "engine/framework/QelView.h"
#include "game/GameScene.h"
#include "game/VeskChartAssetLoader.h"
#include "game/VeskScenery.h"
#include "qelc/QelcDevice.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kBGPictureTexture = 24;
constexpr int kBGPatternList = 50;

int packed(const color4f& c, float alphaScale) {
    auto byte = [](float v) { return std::min(255, std::max(0, static_cast<int>(v * 255.0f))); };
    return QelGraphics3D::CalcRGBAColor(byte(c.r), byte(c.g), byte(c.b), byte(c.a * alphaScale));
}

// Draws a mesh as plain coloured triangles. A mesh with fewer than three vertices is skipped, so
// DrawVisualizer can pass the glow mesh without asking whether the pattern filled it.
void submit(QelGraphics3D& g, const VeskSceneryMesh& m) {
    const int n = m.vertexCount();
    if (n < 3) return;
    // Mode 2 goes with vertices that carry colour only; drawBGPattern uses 3 because it also sends
    // texture coordinates.
    g.SetAttr(2);
    g.Begin(GL_TRIANGLES, n);
    for (int i = 0; i < n; ++i) {
        // Positions have a stride of three and colours of four, so vertex 2 starts at xyz[6] and
        // rgba[8]. The stored z is ignored and the mesh lies flat at 0.
        g.Vertex3f(m.xyz[static_cast<size_t>(i) * 3], m.xyz[static_cast<size_t>(i) * 3 + 1], 0.0f);
        const uint8_t* c = &m.rgba[static_cast<size_t>(i) * 4];
        g.Color4d(c[0], c[1], c[2], c[3]);
    }
    g.End();
    g.ResetAttr();
}

}  // namespace

// Paints nothing when the colour keys yield no colours at time t. Otherwise the view is filled
// either by one rectangle with four colours or by four quads built from nine.
void GameScene::DrawBGColor(QelGraphics3D& g, int t, float pulse) {
    VeskScenery::BGColours c;
    if (!VeskScenery::backgroundColours(m_chart.m_colorKeys, t, pulse, c)) return;
    const GameViewShape s = viewShape();
    // The fills use colour alone, so the texture left from earlier drawing is dropped first.
    g.ResetTexture();
    if (!c.nine) {
        g.FillRect(0, 0, s.width, s.height, static_cast<int>(c.colours[0]), static_cast<int>(c.colours[1]),
                   static_cast<int>(c.colours[2]), static_cast<int>(c.colours[3]));
        return;
    }
    // Four quads of four corners: 48 floats and 64 colour bytes. Quad 2 therefore starts at float
    // 24 and byte 32.
    float xyz[16 * 3];
    uint8_t rgba[16 * 4];
    VeskScenery::nineColourQuads(c, static_cast<float>(s.width), static_cast<float>(s.height), xyz, rgba);
    for (int q = 0; q < 4; ++q) g.FillRect(xyz + q * 12, rgba + q * 16);
}

// Kind 3 scales a chart texture to cover the view, kind 2 centres a shared texture at its own
// size, and kind 1 tiles a scrolling pattern. Other kinds draw nothing.
void GameScene::DrawBGImage(QelGraphics3D& g, int t) {
    const std::vector<VeskImageKeyData>& keys = m_chart.m_imageKeys;
    const int i = VeskScenery::keyAt(keys, t);
    // A negative index means that no key applies at this time.
    if (i < 0) return;
    const VeskImageKeyData& k = keys[static_cast<size_t>(i)];
    // A texture index outside the chart's textures names nothing.
    if (k.textureIndex < 0 || static_cast<size_t>(k.textureIndex) >= m_chart.m_textures.size()) return;
    const float fade = VeskScenery::imageFade(keys, i, static_cast<float>(t), m_beat);
    const GameViewShape s = viewShape();
    const float w = static_cast<float>(s.width);
    const float h = static_cast<float>(s.height);
    switch (k.kind) {
        case 3: {
            QelTexture* tex = m_assets ? m_assets->texture(k.textureIndex) : nullptr;
            if (tex == nullptr) return;
            // The UV scale relates stored pixels to drawn ones: a 512 pixel image with scale 2
            // counts as 256 wide. Zero or negative scales are taken as 1, which also keeps the
            // divisions valid.
            const float scale = tex->GetUVScale() > 0.0f ? tex->GetUVScale() : 1.0f;
            const int pw = static_cast<int>(static_cast<float>(tex->GetImageWidth()) / scale);
            const int ph = static_cast<int>(static_cast<float>(tex->GetImageHeight()) / scale);
            if (pw <= 0 || ph <= 0) return;
            float x = 0.0f, y = 0.0f, dw = w, dh = h;
            // Cross-multiplying compares the two aspect ratios exactly in integers. A 400 by 240
            // picture in an 800 by 480 view gives 192000 on both sides and simply fills it.
            if (ph * s.width != pw * s.height) {
                // The larger ratio makes the picture cover the view, with the surplus cut off
                // evenly. A 400 by 400 picture in an 800 by 480 view gets factor 2, becomes 800 by
                // 800 and starts at y = -160.
                const float f = std::max(w / static_cast<float>(pw), h / static_cast<float>(ph));
                dw = static_cast<float>(pw) * f;
                dh = static_cast<float>(ph) * f;
                x = (w - dw) / 2.0f;
                y = (h - dh) / 2.0f;
            }
            // The source rectangle is in stored image pixels, not in the size divided by the UV
            // scale.
            g.DrawImageEx(*tex, x, y, dw, dh, 0.0f, 0.0f, static_cast<float>(tex->GetImageWidth()),
                          static_cast<float>(tex->GetImageHeight()), 0, packed(k.colour, fade));
            break;
        }
        case 2: {
            QelTexture& tex = m_app.GetTexture(kBGPictureTexture);
            if (!tex.IsEnable()) return;
            const float scale = tex.GetUVScale() > 0.0f ? tex.GetUVScale() : 1.0f;
            // The inner cast drops any fraction, so the picture is drawn at a whole pixel size.
            const float pw =
                static_cast<float>(static_cast<int>(static_cast<float>(tex.GetImageWidth()) / scale));
            const float ph =
                static_cast<float>(static_cast<int>(static_cast<float>(tex.GetImageHeight()) / scale));
            // A picture larger than the view gets a negative offset and is cropped on both sides,
            // not shrunk.
            g.DrawImageEx(tex, (w - pw) / 2.0f, (h - ph) / 2.0f, pw, ph, 0.0f, 0.0f,
                          static_cast<float>(tex.GetImageWidth()), static_cast<float>(tex.GetImageHeight()),
                          0, packed(k.colour, fade));
            break;
        }
        case 1:
            drawBGPattern(g, k, fade);
            break;
        default:
            break;
    }
}

// Covers the view with copies of one UV entry, moving down two pixels per game count. Any missing
// list entry, disabled texture or empty size ends it before blend state is touched.
void GameScene::drawBGPattern(QelGraphics3D& g, const VeskImageKeyData& k, float fade) {
    UVList& list = m_app.GetUVList(kBGPatternList);
    const UVData* uv = list.GetUVData(k.uvEntry);
    QelTexture* tex = list.GetTexture();
    // Positive tile sizes are needed below, where w and h are divisors.
    if (uv == nullptr || tex == nullptr || !tex->IsEnable() || uv->w <= 0 || uv->h <= 0) return;
    const float tw = static_cast<float>(tex->GetTextureWidth());
    const float th = static_cast<float>(tex->GetTextureHeight());
    if (!(tw > 0.0f) || !(th > 0.0f)) return;
    const float scale = tex->GetUVScale() > 0.0f ? tex->GetUVScale() : 1.0f;
    const float u0 = static_cast<float>(uv->x) / tw * scale;
    const float v0 = static_cast<float>(uv->y) / th * scale;
    const float u1 = static_cast<float>(uv->x + uv->w) / tw * scale;
    const float v1 = static_cast<float>(uv->y + uv->h) / th * scale;
    const GameViewShape s = viewShape();
    const int frame = static_cast<int>(m_gameCount);
    // Top of the first row, kept between -h and -1 so that no gap opens at the upper edge. With h
    // = 64 and frame 40, 80 leaves 16 and the row starts at -48. Adding h before the second
    // remainder keeps a negative count in range.
    const int first = ((2 * frame) % uv->h + uv->h) % uv->h - uv->h;
    // Rounds up so a partly visible tile is counted: a width of 800 with 64 pixel tiles needs 13
    // columns.
    const int columns = (s.width + uv->w - 1) / uv->w;
    // The hidden part above the view counts too. With first at -48, height 480 and h = 64, nine
    // rows reach down to 528.
    const int rows = (s.height - first + uv->h - 1) / uv->h;
    auto byte = [](float v) { return std::min(255, std::max(0, static_cast<int>(v * 255.0f))); };
    const int r = byte(k.colour.r), gr = byte(k.colour.g), b = byte(k.colour.b), a = byte(k.colour.a * fade);
    g.SetBlendMode(2);
    g.SetTexture(*tex);
    g.SetAttr(3);
    // The count announced here must match what the loops send: six vertices for each tile.
    g.Begin(GL_TRIANGLES, rows * columns * 6);
    for (int row = 0; row < rows; ++row) {
        const float y0 = static_cast<float>(first + row * uv->h);
        const float y1 = y0 + static_cast<float>(uv->h);
        for (int col = 0; col < columns; ++col) {
            const float x0 = static_cast<float>(col * uv->w);
            const float x1 = x0 + static_cast<float>(uv->w);
            // Two triangles that share the diagonal from the upper left to the lower right corner.
            const float pts[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                     {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
            for (const auto& p : pts) {
                g.Vertex3f(p[0], p[1], 0.0f);
                g.TexCoord2f(p[2], p[3]);
                g.Color4d(r, gr, b, a);
            }
        }
    }
    g.End();
    g.ResetAttr();
    g.SetBlendMode(1);
}

// Draws the chart's own visualizer, with a strength computed from the keys, the time and the beat.
void GameScene::DrawBGVisualizer(QelGraphics3D& g, int t) {
    const std::vector<VeskVisualizerKeyData>& keys = m_chart.m_visualizerKeys;
    const int i = VeskScenery::keyAt(keys, t);
    if (i < 0) return;
    const int a = VeskScenery::visualizerStrength(keys, i, static_cast<float>(t), m_beat);
    if (a <= 0) return;
    const VeskVisualizerKeyData& k = keys[static_cast<size_t>(i)];
    // The strength replaces the key's alpha byte instead of multiplying it: 0x11223380 with
    // strength 300 becomes 0x112233FF.
    DrawVisualizer(g, k.kind,
                   static_cast<int>((k.colour & 0xFFFFFF00u) | static_cast<unsigned>(std::min(a, 255))));
}

// Returns true only for a skin with a positive kind. Without a skin the outputs keep the caller's
// values.
bool GameScene::skinVisualizer(int& kind, int& colour) const {
    const int id = playSkin();
    if (id < 0) return false;
    const SkinParam& skin = m_app.GetMasterData().m_skins[id];
    kind = skin.m_valueK1;
    colour = skin.m_valueK2;
    return kind > 0;
}

// Draws one of seven patterns in view pixels. The kind is checked before any state changes, so an
// unknown one needs no cleanup.
void GameScene::DrawVisualizer(QelGraphics3D& g, int kind, int colour) {
    if (kind < 1 || kind > 7) return;
    const unsigned c = static_cast<unsigned>(colour);
    const GameViewShape s = viewShape();
    VeskScenery::VisualizerInput in;
    in.time = static_cast<float>(m_displayTime);
    // Converts milliseconds to frames at 60 per second: 500 gives 30.
    in.frame = static_cast<int>(in.time * 60.0f / 1000.0f);
    in.beat = m_beat;
    in.fall = m_beatFraction;
    in.layout = SwitchAspectValue(1.0f, 1.2f, 1.4f);
    // Colours are packed with red in the highest byte and alpha in the lowest.
    in.r = static_cast<int>(c >> 24);
    in.g = static_cast<int>((c >> 16) & 0xFF);
    in.b = static_cast<int>((c >> 8) & 0xFF);
    in.a = static_cast<int>(c & 0xFF);

    g.ResetTexture();
    g.PushMatrix();
    g.SetMatrixMode(1);
    g.LoadIdentiry();
    // Giving the height as bottom and 0 as top makes y grow downwards, with one unit per view
    // pixel.
    g.Ortho(0.0f, static_cast<float>(s.width), static_cast<float>(s.height), 0.0f, 0.0f, 1000.0f);
    g.SetMatrixMode(0);
    g.LoadIdentiry();
    // The rotating pattern sets its own transforms and fills no mesh, so it leaves early and must
    // pop the matrix itself.
    if (kind == 7) {
        DrawVisualizerRotation(g, colour, in.time, in.fall);
        g.PopMatrix();
        return;
    }
    // The mesh patterns are built around the origin, which this moves to the middle of the view.
    g.Translate(static_cast<float>(s.width / 2), static_cast<float>(s.height / 2), 0.0f);
    // The meshes are members reused between calls; without clearing, the previous pattern would be
    // drawn again. Only kind 6 fills the glow.
    m_sceneryMesh.clear();
    m_sceneryGlow.clear();
    switch (kind) {
        case 1:
            VeskScenery::burstPattern(in, m_sceneryMesh);
            break;
        case 2:
            VeskScenery::ripplePattern(in, m_sceneryMesh);
            break;
        case 3: {
            const float tr = m_chart.m_scoreReferenceTime * 1000.0f;
            // Same half-beat window along the route as in drawAvatar, clamped to the start and the
            // end of the score.
            const float t1 = std::max(0.0f, std::min(in.time, tr) - m_beat / 2.0f);
            const float t2 = std::min(t1 + m_beat / 2.0f, tr);
            vector4 p(0.0f, 0.0f, 0.0f, 1.0f), q(0.0f, 0.0f, 0.0f, 1.0f);
            // Without way points both ends stay at the origin and the pattern gets a direction of
            // (0, 0).
            if (!m_chart.m_wayPoints.empty()) {
                const vector3 a = m_chart.GetWayPosition(t1);
                const vector3 b = m_chart.GetWayPosition(t2);
                p = vector4(a.x, a.y, a.z, 1.0f);
                q = vector4(b.x, b.y, b.z, 1.0f);
                // Both points go through the view matrix so that their x and y difference is the
                // direction as the camera sees it.
                p.Mul(m_drawView);
                q.Mul(m_drawView);
            }
            VeskScenery::barPattern(in, q.x - p.x, q.y - p.y, m_sceneryMesh);
            break;
        }
        case 4:
            VeskScenery::pulseRingPattern(in, m_sceneryMesh);
            break;
        case 5:
            VeskScenery::starPattern(in, m_sceneryMesh);
            break;
        case 6:
            VeskScenery::sunPattern(in, m_sceneryMesh, m_sceneryGlow);
            break;
        default:
            break;
    }
    if (kind == 6) g.SetBlendMode(2);
    // The glow comes second and so lies over the main mesh.
    submit(g, m_sceneryMesh);
    submit(g, m_sceneryGlow);
    if (kind == 6) g.SetBlendMode(1);
    g.PopMatrix();
}

// Draws turning arcs and still rings around the view centre. It overwrites the current matrix
// repeatedly, so the caller must have pushed it and set the pixel projection first.
void GameScene::DrawVisualizerRotation(QelGraphics3D& g, int colour, float time, float level) {
    const GameViewShape s = viewShape();
    const unsigned c = static_cast<unsigned>(colour);
    // The level moves alpha between half and full: an alpha of 200 gives 100 at level 0 and 200 at
    // level 1. The rings take half of that again.
    const int a = static_cast<int>(static_cast<float>(c & 0xFF) * (0.5f + 0.5f * level));
    const int arcColour =
        static_cast<int>((c & 0xFFFFFF00u) | static_cast<unsigned>(std::min(255, std::max(0, a))));
    const int ringColour =
        static_cast<int>((c & 0xFFFFFF00u) | static_cast<unsigned>(std::min(255, std::max(0, a / 2))));
    static const float radius[4] = {50.0f, 90.0f, 160.0f, 200.0f};
    static const float start[4] = {100.0f, 225.0f, 305.0f, 445.0f};
    static const float speed[4] = {1.45f, 1.55f, 1.5f, 1.35f};
    const vector3 centre(0.0f, 0.0f, 0.0f);
    const vector3 axis(0.0f, 0.0f, 1.0f);
    const float cx = static_cast<float>(s.width / 2);
    const float cy = static_cast<float>(s.height / 2);
    // Degrees, at 60 per second, so a half arc needs six seconds for a full turn.
    const float turns = time / 1000.0f * 60.0f;
    for (int i = 0; i < 4; ++i) {
        // Starts from identity for each arc; otherwise the rotations and offsets would add up from
        // one arc to the next.
        g.LoadIdentiry();
        g.Translate(cx, cy, 0.0f);
        g.RotateRad(axis, (turns + start[i]) * kPi / 180.0f);
        g.DrawBoldCircleArc(centre, radius[i], 0.0f, kPi, arcColour, 20, 25.0f, true);
        // The second and fourth radii also carry a quarter arc, which turns faster by its speed
        // factor and so drifts against the half arc.
        if (i == 1 || i == 3) {
            g.LoadIdentiry();
            g.Translate(cx, cy, 0.0f);
            g.RotateRad(axis, (start[i] + 90.0f + turns * speed[i]) * kPi / 180.0f);
            g.DrawBoldCircleArc(centre, radius[i], 0.0f, kPi / 2.0f, arcColour, 20, 25.0f, true);
        }
    }
    g.LoadIdentiry();
    g.Translate(cx, cy, 0.0f);
    // Three fixed rings and one that follows the level, shrinking from 220 to nothing as it falls
    // to 0.
    const float rings[4] = {70.0f, 140.0f, 220.0f, 220.0f * level};
    for (float r : rings) g.DrawBoldCircle(centre, r, ringColour, 40, 3.0f);
    g.LoadIdentiry();
}

// Returns whether fog is now on. Fog is switched off for zero or negative density, and the negated
// test sends NaN the same way.
bool GameScene::setFog(unsigned colour, float density) {
    if (!(density > 0.0f)) {
        qelc::QelcDevice::GL::setServerState(GL_FOG, false);
        return false;
    }
    // Unpacks red from the top byte down to alpha and maps 0 to 255 onto 0 to 1.
    const GLfloat c[4] = {
        static_cast<float>(colour >> 24) / 255.0f, static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
        static_cast<float>((colour >> 8) & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f};
    qelc::QelcDevice::GL::setServerState(GL_FOG, true);
    glFogf(GL_FOG_MODE, static_cast<GLfloat>(GL_EXP2));
    glFogf(GL_FOG_DENSITY, density);
    glFogfv(GL_FOG_COLOR, c);
    return true;
}

// Sets the fog for the current display time and remembers the applied flag, which releaseBGFog
// reads later.
void GameScene::applyBGFog() {
    const VeskScenery::FogState f = VeskScenery::fogAt(m_chart, m_displayTime);
    m_fogApplied = f.applied;
    setFog(f.colour, f.density);
}

// Leaves GL alone when neither the last applied state nor the chart calls for fog.
void GameScene::releaseBGFog() {
    if (m_fogApplied || m_chart.m_fogOn) qelc::QelcDevice::GL::setServerState(GL_FOG, false);
}

// Layers are painted from back to front, beginning with the colour. A skin with its own visualizer
// replaces both the chart's image and the chart's visualizer; otherwise the image goes down first
// and the visualizer over it.
void GameScene::drawBackground(QelGraphics3D& g) {
    DrawBGColor(g, m_displayTime, m_beatPulse);
    int kind = 0;
    int colour = 0;
    if (skinVisualizer(kind, colour)) {
        DrawVisualizer(g, kind, colour);
        return;
    }
    DrawBGImage(g, m_displayTime);
    DrawBGVisualizer(g, m_displayTime);
}

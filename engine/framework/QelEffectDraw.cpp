// Drawing of effect instances through the graphics facade, and the manager's
// Paint.
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/UVList.h"

namespace {

const vector3 kAxisX(1.0f, 0.0f, 0.0f);
const vector3 kAxisY(0.0f, 1.0f, 0.0f);
const vector3 kAxisZ(0.0f, 0.0f, 1.0f);

bool isZero(const vector3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Values of one layer at one frame, defaults for tracks without keys.
struct LayerValues {
    // Sized for the layer type with the most values, so track 0 of any type fits.
    float type[QelEffectBank::kMaxFields] = {};
    float position[3] = {0.0f, 0.0f, 0.0f};
    // Colour and scale start at 1 and the rest at 0, so a track without keys changes nothing when
    // combined.
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float scale[2] = {1.0f, 1.0f};
    float rotation[1] = {0.0f};
    bool visible = true;
};

}  // namespace

// Draws the layers in record order, later ones over earlier ones. A layer without the attach flag
// leaves its position, colour, scale and rotation behind as the parent values, which the attached
// layers after it take on until the next such layer. Attached layers never become parents, so
// inheritance is one level deep.
void EffectData::Draw(QelGraphics3D& g, const matrix44* outer) {
    if (m_record == nullptr) return;
    const int frame = CalcLayerFrame();
    const bool flipOk = !m_noFlip;

    float parentX = 0.0f;
    float parentY = 0.0f;
    color4f parentColour(1.0f, 1.0f, 1.0f, 1.0f);
    float parentScaleX = 1.0f;
    float parentScaleY = 1.0f;
    float parentRotation = 0.0f;
    bool hasMover = false;
    vector3 mover;

    const int layers = GetLayerCount();
    for (int i = 0; i < layers; ++i) {
        const uint8_t* l = layer(i);
        const int type = QelEffectBank::LayerType(l);
        LayerValues v;
        // Indexed by track number, so the order must match the bank's tracks 0 to 4.
        float* tracks[QelEffectBank::kTracks] = {v.type, v.position, v.colour, v.scale, v.rotation};
        for (int t = 0; t < QelEffectBank::kTracks; ++t) {
            const bool keyed = InterpolateKey(i, t, frame, tracks[t], CalcFieldCount(i, t));
            // Track 0 alone decides visibility: a layer is hidden until its first key there, but
            // shown if that track has no keys.
            if (t == 0) v.visible = keyed || QelEffectBank::KeyCount(QelEffectBank::Track(l, 0)) == 0;
        }
        // Layer 0 has nothing before it to attach to, so it is drawn as unattached even with the
        // flag set; the parent values then stay neutral.
        const bool attached = QelEffectBank::Attach(l) && i > 0;
        // Runs before the mover and visibility tests, so a mover or a hidden layer can still serve
        // as parent. Clearing hasMover ends the shift of an earlier mover.
        if (!QelEffectBank::Attach(l)) {
            parentX = v.position[0];
            parentY = v.position[1];
            parentColour = color4f(v.colour[0], v.colour[1], v.colour[2], v.colour[3]);
            parentScaleX = v.scale[0];
            parentScaleY = v.scale[1];
            parentRotation = v.rotation[0];
            hasMover = false;
        }
        if (type == QelEffectBank::kMover) {
            // A mover draws nothing; it scales m_direction by its value, and the layers attached
            // after it are shifted by the result. Direction (0, 2, 0) with value 3 shifts by (0,
            // 6, 0).
            if (v.type[0] != 0.0f && !isZero(m_direction)) {
                mover = m_direction;
                mover.Mul(v.type[0]);
                hasMover = true;
            }
            continue;
        }
        // Must leave before PushMatrix, or the push would have no matching pop.
        if (!v.visible) continue;

        g.PushMatrix();
        matrix44 m;
        // The matrix is built from the effect's placement inward: position, mover, outer matrix,
        // flips, effect rotation and scale, then the parent's values, then the layer's own. Matrix
        // products do not commute, so moving a step changes the picture.
        m.Translate(m_position.x, m_position.y, m_position.z);
        if (hasMover && attached) m.MultTranslate(mover);
        if (outer != nullptr) m.Mul(*outer);
        if (g.m_effectFlip && flipOk) m.MultRotateDeg(kAxisX, 180.0f);
        if (m_mirror && flipOk) m.MultRotateDeg(kAxisY, 180.0f);
        m.MultRotateDeg(kAxisZ, m_rotation);
        m.MultScale(m_scale.x, m_scale.y, m_scale.z, 1.0f);
        color4f colour(v.colour[0], v.colour[1], v.colour[2], v.colour[3]);
        // Own red 0.5 under a parent red of 0.5 gives 0.25, before the effect's own colour is
        // multiplied in.
        if (attached) {
            m.MultTranslate(parentX, parentY, 0.0f);
            if (!isZero(m_extraOffset)) m.MultTranslate(m_extraOffset);
            m.MultScale(parentScaleX, parentScaleY, 1.0f, 1.0f);
            m.MultRotateDeg(kAxisZ, parentRotation);
            colour.r *= parentColour.r;
            colour.g *= parentColour.g;
            colour.b *= parentColour.b;
            colour.a *= parentColour.a;
        }
        m.MultTranslate(v.position[0], v.position[1], 0.0f);
        // The extra offset is applied once per layer: inside the parent's block for attached
        // layers, here for the others.
        if (!attached && !isZero(m_extraOffset)) m.MultTranslate(m_extraOffset);
        m.MultScale(v.scale[0], v.scale[1], 1.0f, 1.0f);
        m.MultRotateDeg(kAxisZ, v.rotation[0] + m_extraRotation);
        g.Mul(m);
        // Blend byte 0 maps to mode 1, the mode set again after the layer is drawn.
        g.SetBlendMode(QelEffectBank::Blend(l) + 1);
        colour.r *= m_color.r;
        colour.g *= m_color.g;
        colour.b *= m_color.b;
        colour.a *= m_color.a;

        switch (type) {
            case QelEffectBank::kSprite:
                drawSprite(g, l, v.type, colour);
                break;
            case QelEffectBank::kRect: {
                g.m_color = static_cast<uint32_t>(
                    QelGraphics3D::CalcRGBAColorf(colour.r, colour.g, colour.b, colour.a));
                const int w = QelEffectToInt(v.type[1]);
                const int h = QelEffectToInt(v.type[2]);
                // Value 0 picks outline or fill. Halving truncates, so a width of 7 starts at -3.
                if (v.type[0] == 0.0f) {
                    g.DrawRect(-(w / 2), -(h / 2), w, h);
                } else {
                    g.FillRect(-(w / 2), -(h / 2), w, h);
                }
                break;
            }
            case QelEffectBank::kNested:
                // A nested layer draws only while its value 0 is zero. It passes on no layer
                // colour; the child takes m_color instead.
                if (v.type[0] == 0.0f) drawNested(g, l, v.type, CalcLoop(i, 0, frame));
                break;
            case QelEffectBank::kCircle: {
                g.m_color = static_cast<uint32_t>(
                    QelGraphics3D::CalcRGBAColorf(colour.r, colour.g, colour.b, colour.a));
                // The facade bounds the segment count.
                g.DrawCircle(0, 0, v.type[0], QelEffectToInt(v.type[1]));
                break;
            }
            default:
                // Groups and reserved layers draw nothing themselves but can still act as parents.
                break;
        }
        g.SetBlendMode(1);
        g.PopMatrix();
    }
}

void EffectData::drawSprite(QelGraphics3D& g, const uint8_t* l, const float* values, const color4f& colour) {
    const int index = QelEffectBank::DataIndex(l);
    // The index is an unsigned word, so only the upper bound needs a test.
    if (m_uvList == nullptr || index >= m_uvListCount) return;
    UVList& list = m_uvList[index];
    const int r = QelEffectToInt(values[0]);
    const UVData* rect = list.GetUVData(r);
    if (list.GetTexture() == nullptr || rect == nullptr) return;
    int w = QelEffectToInt(values[1]);
    int h = QelEffectToInt(values[2]);
    // One negative size is enough to take both from the source rectangle.
    if (w < 0 || h < 0) {
        w = rect->w;
        h = rect->h;
    }
    // The stretch values 4 and 6 matter only with a crop, so an uncropped sprite needs just one
    // image.
    if (values[3] == 0.0f && values[5] == 0.0f) {
        g.DrawUVDataEx(list, r, static_cast<float>(-(w / 2)), static_cast<float>(-(h / 2)),
                       static_cast<float>(w), static_cast<float>(h), m_orientation, colour.r, colour.g,
                       colour.b, colour.a);
        return;
    }
    const QelEffectCropAxis x = QelEffectCalcCrop(values[3], values[4], w, rect->x, rect->w);
    const QelEffectCropAxis y = QelEffectCalcCrop(values[5], values[6], h, rect->y, rect->h);
    const int rgba = QelGraphics3D::CalcRGBAColorf(colour.r, colour.g, colour.b, colour.a);
    QelTexture& texture = *list.GetTexture();
    // The fill goes first so that the main piece lies on top where the two overlap.
    g.DrawImageEx(texture, x.fillPos, y.fillPos, x.fillSize, y.fillSize, x.fillSource, y.fillSource,
                  x.fillSourceSize, y.fillSourceSize, m_orientation, rgba);
    g.DrawImageEx(texture, x.mainPos, y.mainPos, x.mainSize, y.mainSize, x.mainSource, y.mainSource,
                  x.mainSourceSize, y.mainSourceSize, m_orientation, rgba);
}

// The bank's check bounds the nesting, so this recursion ends.
void EffectData::drawNested(QelGraphics3D& g, const uint8_t* l, const float* values, int trackFrame) {
    if (m_manager == nullptr) return;
    EffectData child;
    if (!m_manager->SetupEffect(child, m_bank, QelEffectBank::DataIndex(l), 0, 0, 0, 0)) return;
    // The child borrows this effect's texture and UV lists, so its data indexes refer to the same
    // tables.
    child.m_textureList = m_textureList;
    child.m_textureListCount = m_textureListCount;
    child.m_uvList = m_uvList;
    child.m_uvListCount = m_uvListCount;
    child.m_color = m_color;
    // The parent's matrix is still on the stack and already holds any flip; flipping again would
    // undo it.
    child.m_noFlip = true;
    // Values 1 and 2 map the layer's time to the child's: with 5 and 20, track frame 26 plays
    // child frame 5 + (26 - 20) = 11.
    child.m_frame = QelEffectToInt(values[1] + (static_cast<float>(trackFrame) - values[2]));
    // No outer matrix is passed because the one on the stack already includes it.
    child.Draw(g, nullptr);
}

void QelEffectManager::Paint(QelGraphics3D& g, int group, const matrix44* outer) {
    for (EffectData* e = m_activeHead; e != nullptr;) {
        // Read before drawing, since e may be freed below and its link must not be used after
        // that.
        EffectData* next = e->m_next;
        if (e->m_active && e->m_drawGroup == group && !(e->m_flags & EffectData::kHidden)) {
            e->Draw(g, outer);
            // A one-shot effect is freed only after a Paint of its own group has drawn it; while
            // hidden or inactive it stays in the list.
            if (e->m_flags & EffectData::kOneShot) FreeEffect(e);
        }
        e = next;
    }
}

/*
 * Poses a model's points from a motion and draws them as triangles and lines. SetModelData sizes
 * the work arrays, SetTime turns a time into bone matrices and skinned points, the two Build
 * methods expand those points into flat vertex arrays, and the draw methods send the arrays to GL.
 * Each stage reads what the previous one left in m_meshWork and m_boneWork, so a new time shows in
 * the arrays only after building again. Work entries are matched to the model's meshes, layers and
 * bones by index, so the model's structure must not change while it is set.
 */
#include "engine/framework/QelModelControl.h"

#include <GLES/gl.h>

#include <cassert>

#include "engine/framework/QelModelData.h"
#include "engine/framework/QelModelRead.h"
#include "engine/framework/QelModelScene.h"
#include "engine/framework/QelTexture.h"
#include "qelc/QelcDevice.h"
#include "qelc/QelcNumeric.h"

using qelc::QelcDevice;

namespace {

constexpr int kTriangleOrder[3] = {0, 1, 2};
// Splits a quadrangle along the diagonal from corner 1 to corner 3, giving triangles 3-0-1 and
// 1-2-3. Both run in the same direction as the corners 0-1-2-3, so they face the same way.
constexpr int kQuadOrder[6] = {3, 0, 1, 1, 2, 3};

// Lines are drawn in the current color alone, so texturing and the arrays that a previous draw may
// have left on are switched off.
void drawStateOff() {
    QelcDevice::GL::disableServerState(GL_TEXTURE_2D);
    QelcDevice::GL::disableClientState(GL_COLOR_ARRAY);
    QelcDevice::GL::disableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Positions from the buffer (bound, offset 0) or from client memory.
void positionsFrom(qelc::QelcGLVBO* buffer, const float* positions) {
    QelcDevice::GL::enableClientState(GL_VERTEX_ARRAY);
    if (buffer != nullptr) {
        buffer->bind();
        // With a buffer bound, GL reads the pointer argument as an offset into it, so null means
        // its start.
        QelcDevice::GL::vertexPointer(3, GL_FLOAT, 0, nullptr);
    } else {
        // The buffer must be unbound first, or GL would take the client address as an offset into
        // whatever is bound.
        QelcDevice::GL::bindArrayBuffer(0);
        QelcDevice::GL::vertexPointer(3, GL_FLOAT, 0, positions);
    }
}

}  // namespace

QelModelControl::~QelModelControl() {
    Release();
}

// Resets fields without finalizing the layers' vertex buffers, which is why Release does that
// before calling it. The bounding box starts at the widest float range, so an unmeasured control
// counts as reaching everywhere.
void QelModelControl::Initialize() {
    m_model = nullptr;
    m_motion = nullptr;
    m_meshWork.clear();
    m_vertexBufferMode = false;
    m_lineVertexBufferMode = false;
    m_boneWork.clear();
    for (float& c : m_color) c = 1.0f;
    m_time = 0.0f;
    for (int i = 0; i < 3; ++i) {
        m_boundingBox[i] = -3.40282e38f;
        m_boundingBox[i + 3] = 3.40282e38f;
    }
    m_extent = 0.0f;
}

void QelModelControl::Release() {
    // The layer buffers are reached through m_model, so the model must still exist here. Both mode
    // flags and the pointer are needed by these loops, so Initialize has to come last.
    if (m_vertexBufferMode && m_model != nullptr) {
        for (int i = 0; i < m_model->GetMeshCount(); ++i) {
            for (const std::unique_ptr<QelModelLayer>& layer : m_model->GetMesh(i).m_layers) {
                layer->m_buffer.m_vbo.finalize();
            }
        }
    }
    if (m_lineVertexBufferMode) {
        for (const std::unique_ptr<MeshWork>& work : m_meshWork) work->lineBuffer.finalize();
    }
    Initialize();
}

// Builds one work entry per mesh and one LayerWork per layer, including layers of kinds that are
// not drawn, so that indices match the model's. Points start in the rest pose. A motion that was
// set earlier stays set.
void QelModelControl::SetModelData(QelModelData& model) {
    m_meshWork.clear();
    m_boneWork.clear();
    m_vertexBufferMode = false;
    m_lineVertexBufferMode = false;
    m_model = &model;
    m_extent = 0.0f;
    bool bones = false;
    for (int i = 0; i < model.GetMeshCount(); ++i) {
        const QelModelMesh& mesh = model.GetMesh(i);
        auto work = std::make_unique<MeshWork>();
        work->skinned = mesh.m_points;
        for (const std::unique_ptr<QelModelLayer>& layer : mesh.m_layers) {
            LayerWork lw;
            const size_t n = static_cast<size_t>(layer->m_vertexCount);
            // m_vertexCount is the capacity that BuildVertexData later fills up to; the arrays do
            // not grow after this.
            lw.positions.assign(n * 3, 0.0f);
            if (mesh.GetTextureCount() > 0) lw.texcoords.assign(n * 2, 0.0f);
            work->layers.push_back(std::move(lw));
        }
        work->lines.assign(mesh.m_lines.size() * 3, 0.0f);
        m_meshWork.push_back(std::move(work));
        // The extent is the largest of these two header values over all meshes, and never below 0.
        if (mesh.m_header[3] > m_extent) m_extent = mesh.m_header[3];
        if (mesh.m_header[7] > m_extent) m_extent = mesh.m_header[7];
        if (mesh.GetBoneCount() > 0) bones = true;
    }
    if (bones) {
        for (int i = 0; i < model.GetMeshCount(); ++i) {
            // Once one mesh has bones, every mesh gets an entry, empty for a mesh without any, so
            // the mesh index stays valid. If no mesh has bones, m_boneWork stays empty and
            // skinning is skipped.
            m_boneWork.emplace_back(static_cast<size_t>(model.GetMesh(i).GetBoneCount()));
        }
    }
}

void QelModelControl::SetSceneData(QelModelScene& motion) {
    m_motion = &motion;
}

void QelModelControl::SetColor(float r, float g, float b, float a) {
    m_color[0] = r;
    m_color[1] = g;
    m_color[2] = b;
    m_color[3] = a;
}

// Only stores the angles. They take effect at the next bone calculation, and only on a bone that
// an item of the motion drives.
void QelModelControl::SetBoneRotation(int mesh, int bone, const RotateHPB& degrees) {
    if (mesh < 0 || mesh >= static_cast<int>(m_boneWork.size())) return;
    std::vector<BoneWork>& bones = m_boneWork[static_cast<size_t>(mesh)];
    if (bone < 0 || bone >= static_cast<int>(bones.size())) return;
    bones[static_cast<size_t>(bone)].extra = degrees;
}

// Wraps the time into the motion's frame range and poses the points at once; without a motion it
// does nothing. At 50 frames per second a frame is 20 ms, so frames 50 to 100 span 1000 to 2000
// ms. A time of 2500 gives (2500 - 1000) % 1000 = 500, and m_time becomes 0.5 seconds from the
// first frame.
void QelModelControl::SetTime(float ms) {
    if (m_motion == nullptr) return;
    const long long now = qelc_truncToInt(ms);
    if (m_motion->m_frameRate <= 0) {
        // No frame rate gives no loop: the motion's own time.
        m_time = static_cast<float>(now) / 1000.0f;
    } else {
        const float f = 1000.0f / static_cast<float>(m_motion->m_frameRate);
        const long long start = qelc_truncToInt(static_cast<float>(m_motion->m_firstFrame) * f);
        const long long end = qelc_truncToInt(static_cast<float>(m_motion->m_lastFrame) * f);
        const long long span = end - start;
        // When the first and last frame give the same time there is nothing to wrap, and the
        // remainder would divide by zero.
        const long long at = span != 0 ? (now - start) % span : now - start;
        m_time = static_cast<float>(at) / 1000.0f;
    }
    CalcSetFramePointList();
}

// Skins on the CPU by adding weighted displacements to the rest points. The points are first reset
// to rest, as otherwise the offsets of successive calls would pile up. Without a motion or bones
// they stay there.
void QelModelControl::CalcSetFramePointList() {
    if (m_model == nullptr) return;
    for (int i = 0; i < GetMeshCount(); ++i)
        m_meshWork[static_cast<size_t>(i)]->skinned = m_model->GetMesh(i).m_points;
    if (m_motion == nullptr || m_boneWork.empty()) return;
    CalcSetBoneFrameMatrix(m_time);
    for (int i = 0; i < GetMeshCount(); ++i) {
        const QelModelMesh& mesh = m_model->GetMesh(i);
        std::vector<vector3>& skinned = m_meshWork[static_cast<size_t>(i)]->skinned;
        for (int b = 0; b < mesh.GetBoneCount(); ++b) {
            const QelBoneInfo& bone = mesh.m_bones[static_cast<size_t>(b)];
            if (bone.m_weights.empty()) continue;
            // The inverse bind matrix takes a rest point into the bone's own space and the world
            // matrix places it in the current pose. When the two cancel out, the point does not
            // move.
            matrix44 m = m_boneWork[static_cast<size_t>(i)][static_cast<size_t>(b)].world;
            m.Mul(bone.m_inverseBindMatrix);
            for (const QelBoneWeight& w : bone.m_weights) {
                if (w.weight == 0.0f) continue;
                assert(w.point >= 0 && w.point < mesh.GetPointCount());
                const vector3& rest = mesh.m_points[static_cast<size_t>(w.point)];
                vector3 moved = rest;
                // Only the difference from the rest position is weighted. If one bone would move a
                // point by 2 and its weight is 0.5, the point moves by 1. Weights that add up to
                // less than 1 therefore leave it nearer to rest instead of pulling it to the
                // origin.
                moved.Mul(m).Sub(rest).Mul(w.weight);
                skinned[static_cast<size_t>(w.point)].Add(moved);
            }
        }
    }
}

// Sets the local matrices first and then walks down from the roots, because a bone's world matrix
// needs the finished matrices of all bones above it. Each item applies to the bone of that index
// in every mesh, and a bone without an item keeps its earlier local matrix.
void QelModelControl::CalcSetBoneFrameMatrix(float seconds) {
    if (m_model == nullptr) return;
    for (size_t i = 0; i < m_boneWork.size(); ++i) {
        std::vector<BoneWork>& bones = m_boneWork[i];
        if (bones.empty()) continue;
        if (m_motion != nullptr) {
            for (const QelModelSceneItem& item : m_motion->m_items) {
                // The same motion is applied to meshes with different bone counts, so an index
                // that this mesh lacks is skipped.
                if (item.m_boneIndex < 0 || item.m_boneIndex >= static_cast<int>(bones.size())) continue;
                BoneWork& work = bones[static_cast<size_t>(item.m_boneIndex)];
                work.pose = item.GetMotion(seconds);
                work.local = work.pose.ToMatrix();
                if (work.extra.heading != 0.0f || work.extra.pitch != 0.0f || work.extra.bank != 0.0f) {
                    // Multiplying on the right turns the bone within its own frame, before the
                    // motion's pose is applied.
                    work.local.Mul(work.extra.ToMatrix_Deg());
                }
            }
        }
        const matrix44 identity;
        for (int root : m_model->GetMesh(static_cast<int>(i)).m_roots) {
            CalcSetChildBoneFrameMatrix(static_cast<int>(i), root, identity);
        }
    }
}

// Places a bone and everything below it under the given parent matrix. The mesh index is checked
// here because walkBones uses it unchecked, and the done marks start fresh for each call.
void QelModelControl::CalcSetChildBoneFrameMatrix(int mesh, int bone, const matrix44& parent) {
    if (mesh < 0 || mesh >= static_cast<int>(m_boneWork.size())) return;
    std::vector<char> done(m_boneWork[static_cast<size_t>(mesh)].size(), 0);
    walkBones(mesh, bone, parent, done, 0);
}

// Each bone is placed once per walk and the depth never passes the bone
// count, so child lists that repeat a bone or loop cannot run away.
void QelModelControl::walkBones(int mesh, int bone, const matrix44& parent, std::vector<char>& done,
                                int depth) {
    std::vector<BoneWork>& bones = m_boneWork[static_cast<size_t>(mesh)];
    if (bone < 0 || bone >= static_cast<int>(bones.size()) || done[static_cast<size_t>(bone)] ||
        depth >= static_cast<int>(bones.size())) {
        return;
    }
    done[static_cast<size_t>(bone)] = 1;
    BoneWork& work = bones[static_cast<size_t>(bone)];
    work.world = parent;
    // World is parent * local, so a child inherits every transform above it.
    work.world.Mul(work.local);
    const matrix44 world = work.world;
    for (int child : m_model->GetMesh(mesh).m_bones[static_cast<size_t>(bone)].m_children) {
        walkBones(mesh, child, world, done, depth + 1);
    }
}

// Passes each drawable layer on together with its work entry. Layers of other kinds are skipped,
// but j still counts them, which keeps layer and LayerWork paired.
template <class F>
void QelModelControl::forEachDrawnLayer(F f) {
    if (m_model == nullptr) return;
    for (int i = 0; i < GetMeshCount(); ++i) {
        QelModelMesh& mesh = m_model->GetMesh(i);
        MeshWork& work = *m_meshWork[static_cast<size_t>(i)];
        for (int j = 0; j < mesh.GetLayerCount(); ++j) {
            QelModelLayer& layer = *mesh.m_layers[static_cast<size_t>(j)];
            if (layer.m_kind != QelModelLayer::kPolygon && layer.m_kind != QelModelLayer::kLine) continue;
            f(mesh, layer, work, work.layers[static_cast<size_t>(j)]);
        }
    }
}

// Expands the indexed polygons into one position per drawn vertex, taken from the skinned points.
// Call it after posing and before drawing; lw.built records how many vertices are ready.
void QelModelControl::BuildVertexData(bool useBuffers) {
    forEachDrawnLayer([&]([[maybe_unused]] const QelModelMesh& mesh, QelModelLayer& layer,
                          const MeshWork& work, LayerWork& lw) {
        const bool polygons = layer.m_kind == QelModelLayer::kPolygon;
        // Texture coordinates are written only for polygon layers with a texture, in a mesh where
        // SetModelData made room for them.
        const bool uv = polygons && layer.m_textureIndex >= 0 && !lw.texcoords.empty();
        const int capacity = static_cast<int>(lw.positions.size() / 3);
        int n = 0;
        for (const QelModelPolygon& polygon : layer.m_polygons) {
            const int v = static_cast<int>(polygon.vertices.size());
            const int* order = nullptr;
            int count = v;
            if (polygons) {
                // Only triangles and quadrangles can be turned into GL triangles here. The loader
                // counts other shapes as yielding no vertices, in step with this.
                if (v != 3 && v != 4) continue;
                order = v == 3 ? kTriangleOrder : kQuadOrder;
                count = v == 3 ? 3 : 6;
            }
            // The capacity can be smaller than what the polygons yield, since the file's own count
            // may be lower. With a capacity of 3 and two triangles, only the first is written.
            for (int k = 0; k < count && n < capacity; ++k, ++n) {
                const QelModelVertex& vertex = polygon.vertices[static_cast<size_t>(order ? order[k] : k)];
                assert(vertex.point >= 0 && vertex.point < mesh.GetPointCount());
                const vector3& p = work.skinned[static_cast<size_t>(vertex.point)];
                float* out = &lw.positions[static_cast<size_t>(n) * 3];
                out[0] = p.x;
                out[1] = p.y;
                out[2] = p.z;
                if (uv) {
                    lw.texcoords[static_cast<size_t>(n) * 2] = vertex.u;
                    lw.texcoords[static_cast<size_t>(n) * 2 + 1] = vertex.v;
                }
            }
        }
        lw.built = n;
        if (useBuffers && n > 0) {
            if (!layer.HasBuffer()) layer.UploadPositions(lw.positions.data(), n);
            m_vertexBufferMode = true;
        }
    });
}

// m_lines holds point indices in pairs, one pair per line, and each is replaced by the skinned
// position.
void QelModelControl::BuildVertexLineData(bool useBuffers) {
    if (m_model == nullptr) return;
    for (int i = 0; i < GetMeshCount(); ++i) {
        const QelModelMesh& mesh = m_model->GetMesh(i);
        MeshWork& work = *m_meshWork[static_cast<size_t>(i)];
        for (size_t e = 0; e < mesh.m_lines.size(); ++e) {
            const vector3& p = work.skinned[static_cast<size_t>(mesh.m_lines[e])];
            work.lines[e * 3] = p.x;
            work.lines[e * 3 + 1] = p.y;
            work.lines[e * 3 + 2] = p.z;
        }
        work.lineVertexCount = static_cast<int>(mesh.m_lines.size());
        if (useBuffers && work.lineVertexCount > 0) {
            // A vertex is 3 floats of 4 bytes, so one line with its two ends takes 24 bytes. The
            // buffer belongs to this control alone and is filled again on each build, so it
            // follows the pose.
            work.lineBuffer.setBufferData(work.lines.data(), work.lineVertexCount * 12);
            m_lineVertexBufferMode = true;
        }
    }
}

void QelModelControl::drawLayers(BindTexture bind, void* context) {
    forEachDrawnLayer([&](const QelModelMesh& mesh, QelModelLayer& layer, const MeshWork&, LayerWork& lw) {
        // A layer that has not been built, or that yielded nothing, is not drawn.
        if (lw.built == 0) return;
        // Texture coordinates come from client memory even when positions come from a buffer, so
        // no buffer may be bound when their pointer is set.
        QelcDevice::GL::bindArrayBuffer(0);
        if (layer.m_kind == QelModelLayer::kPolygon) {
            const int t = layer.m_textureIndex;
            QelTexture* texture = t >= 0 && t < mesh.GetTextureCount()
                                      ? mesh.m_textures[static_cast<size_t>(t)].get()
                                      : nullptr;
            if (texture != nullptr && texture->IsEnable() && !lw.texcoords.empty()) {
                bind(context, *texture);
                QelcDevice::GL::enableClientState(GL_TEXTURE_COORD_ARRAY);
                QelcDevice::GL::texCoordPointer(2, GL_FLOAT, 0, lw.texcoords.data());
            } else {
                QelcDevice::GL::disableServerState(GL_TEXTURE_2D);
                QelcDevice::GL::disableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            QelcDevice::GL::disableClientState(GL_COLOR_ARRAY);
        } else {
            drawStateOff();
        }
        QelcDevice::GL::setColor4f(m_color[0], m_color[1], m_color[2], m_color[3]);
        // A buffer is used only once it holds the layer's vertices.
        const bool buffered = m_vertexBufferMode && layer.GetUploadedCount() >= lw.built;
        positionsFrom(buffered ? &layer.m_buffer.m_vbo : nullptr, lw.positions.data());
        glDrawArrays(layer.m_kind == QelModelLayer::kPolygon ? GL_TRIANGLES : GL_LINES, 0, lw.built);
        // Leaves no buffer bound, so that client pointers set by later code are not read as
        // offsets.
        QelcDevice::GL::bindArrayBuffer(0);
    });
}

void QelModelControl::drawWireFrame() {
    for (const std::unique_ptr<MeshWork>& work : m_meshWork) {
        // Nothing is drawn for a mesh until BuildVertexLineData has run and found lines.
        if (work->lineVertexCount == 0) continue;
        drawStateOff();
        QelcDevice::GL::setColor4f(m_color[0], m_color[1], m_color[2], m_color[3]);
        positionsFrom(m_lineVertexBufferMode ? &work->lineBuffer : nullptr, work->lines.data());
        glDrawArrays(GL_LINES, 0, work->lineVertexCount);
        QelcDevice::GL::bindArrayBuffer(0);
    }
}

// Measures the skinned points as they are now, minimums in the first three values and maximums in
// the last three. Posing does not update the box, so this has to be called again after a new time.
void QelModelControl::SetFrameBoundingBox() {
    bool any = false;
    float box[6] = {0, 0, 0, 0, 0, 0};
    for (const std::unique_ptr<MeshWork>& work : m_meshWork) {
        for (const vector3& p : work->skinned) {
            const float v[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                // The first point sets all six values. Starting from the zeros in box would
                // wrongly pull the origin into the result.
                if (!any || v[k] < box[k]) box[k] = v[k];
                if (!any || v[k] > box[k + 3]) box[k + 3] = v[k];
            }
            any = true;
        }
    }
    // With no points at all the box falls back to the widest range, as after Initialize.
    if (!any) {
        for (int i = 0; i < 3; ++i) {
            box[i] = -3.40282e38f;
            box[i + 3] = 3.40282e38f;
        }
    }
    for (int i = 0; i < 6; ++i) m_boundingBox[i] = box[i];
}

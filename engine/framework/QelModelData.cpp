/*
 * Reads a model image into meshes of points, layers, lines and bones, and prepares the matrices
 * needed for skinning. LoadModelData opens the shared RomRead cursor, parse reads the meshes in
 * file order, and the helpers return null on success or a text saying why the file is refused.
 * Indices are checked while reading because later code uses them directly, and one bad value drops
 * the whole model. Inverse bind matrices and root lists are computed only after all meshes are
 * read, and textures are loaded by a separate call.
 */
#include "engine/framework/QelModelData.h"

#include <string>

#include "engine/framework/QelFileManager.h"
#include "engine/framework/QelModelRead.h"
#include "engine/framework/QelRomRead.h"
#include "engine/host/VeskFile.h"
#include "qelc/QelcLibUtil.h"

using qelmodel::readCount;

namespace {

// The smallest number of bytes each record can take in the file.
constexpr int kMeshBytes = 4 + 4 + 32 + 4 + 4 + 4;
constexpr int kNameBytes = 1;
constexpr int kPointBytes = 12;
// Four 4-byte integers: kind, texture index, stated vertex count and polygon count.
constexpr int kLayerBytes = 16;
constexpr int kPolygonBytes = 4;
// A point index and the two texture coordinates, 4 bytes each.
constexpr int kVertexBytes = 12;
constexpr int kLineBytes = 8;
constexpr int kBoneBytes = 1 + 12 + 36;
constexpr int kIndexBytes = 4;
constexpr int kWeightBytes = 8;

// The reads move a shared cursor, so they are separate statements in file order; as arguments of
// one call their order would not be fixed.
vector3 readVector() {
    vector3 v;
    v.x = RomReadFloatBig();
    v.y = RomReadFloatBig();
    v.z = RomReadFloatBig();
    return v;
}

bool validIndex(int i, int count) {
    return i >= 0 && i < count;
}

// The vertices a layer can yield when built: 3 per triangle and 6 per
// quadrangle of a polygon layer, every vertex of a line (or unknown) layer.
int yieldOf(const QelModelLayer& layer) {
    long long n = 0;
    for (const QelModelPolygon& p : layer.m_polygons) {
        const size_t v = p.vertices.size();
        if (layer.m_kind == QelModelLayer::kPolygon) {
            // Must agree with the expansion in QelModelControl::BuildVertexData. Two quadrangles
            // and a triangle give 6 + 6 + 3 = 15, and a five-cornered polygon gives none.
            n += v == 3 ? 3 : v == 4 ? 6 : 0;
        } else {
            n += static_cast<long long>(v);
        }
    }
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

const char* readLayer(QelModelLayer& layer, int points, int textures, int size) {
    layer.m_kind = RomReadIntBig();
    const int texture = RomReadIntBig();
    // A texture index the mesh does not have is no reason to refuse the file; the layer just
    // becomes untextured.
    layer.m_textureIndex = validIndex(texture, textures) ? texture : -1;
    const int stated = RomReadIntBig();
    const int q = readCount(kPolygonBytes, size);
    if (stated < 0 || q < 0) return "a layer's vertex or polygon count does not fit the file";
    layer.Create(q);
    for (QelModelPolygon& polygon : layer.m_polygons) {
        const int v = readCount(kVertexBytes, size);
        if (v < 0) return "a polygon's vertex count does not fit the file";
        polygon.vertices.resize(static_cast<size_t>(v));
        for (QelModelVertex& vertex : polygon.vertices) {
            vertex.point = RomReadIntBig();
            vertex.u = RomReadFloatBig();
            vertex.v = RomReadFloatBig();
            if (!validIndex(vertex.point, points)) return "a polygon names a point the mesh does not have";
        }
    }
    // The control sizes its arrays by this count; more than the polygons can
    // yield would only be memory never written.
    const int yield = yieldOf(layer);
    // A layer that states 100 vertices but holds two quadrangles gets 12. If it states fewer than
    // its polygons yield, the stated number stands and limits what is built.
    layer.m_vertexCount = stated < yield ? stated : yield;
    return nullptr;
}

// Reads one bone and checks its links against the counts of the whole mesh. A parent or child may
// come later in the list than the bone itself, so cycles can be found only after all bones are
// read.
const char* readBone(QelBoneInfo& bone, int points, int bones, int size) {
    bone.m_name = qelmodel::readName();
    bone.m_parent = RomReadIntBig();
    if (bone.m_parent >= bones) return "a bone's parent is past the bones";
    // Every negative parent becomes -1, the one mark for a root.
    if (bone.m_parent < 0) bone.m_parent = -1;
    const int k = readCount(kIndexBytes, size);
    if (k < 0) return "a bone's child count does not fit the file";
    bone.m_children.resize(static_cast<size_t>(k));
    for (int& child : bone.m_children) {
        child = RomReadIntBig();
        if (!validIndex(child, bones)) return "a bone names a child the mesh does not have";
    }
    const int w = readCount(kWeightBytes, size);
    if (w < 0) return "a bone's weight count does not fit the file";
    bone.m_weights.resize(static_cast<size_t>(w));
    for (QelBoneWeight& weight : bone.m_weights) {
        weight.point = RomReadIntBig();
        weight.weight = RomReadFloatBig();
        if (!validIndex(weight.point, points)) return "a bone weights a point the mesh does not have";
    }
    bone.m_pivot = readVector();
    bone.m_transform.translate = readVector();
    bone.m_transform.scale = readVector();
    bone.m_transform.rotate.heading = RomReadFloatBig();
    // The pitch has the opposite sign in the file. It must be negated before ToMatrix, as the
    // local matrix is built from it.
    bone.m_transform.rotate.pitch = -RomReadFloatBig();
    bone.m_transform.rotate.bank = RomReadFloatBig();
    bone.m_localMatrix = bone.m_transform.ToMatrix();
    return nullptr;
}

// A parent chain longer than the bones is a cycle.
bool hasParentCycle(const QelModelMesh& mesh) {
    const int n = mesh.GetBoneCount();
    for (int b = 0; b < n; ++b) {
        int at = b;
        int steps = 0;
        while (at >= 0) {
            // With 3 bones a proper chain visits at most 3 of them, so a fourth step means that
            // some bone came up twice.
            if (++steps > n) return true;
            at = mesh.m_bones[static_cast<size_t>(at)].m_parent;
        }
    }
    return false;
}

// The order of the reads is the file's layout. It also means that the texture and point counts are
// known before the layers, lines and bones that refer to them.
const char* readMesh(QelModelMesh& mesh, int size) {
    const int t = readCount(kNameBytes, size);
    if (t < 0) return "the texture count does not fit the file";
    for (int i = 0; i < t; ++i) {
        mesh.m_textureNames.push_back(qelmodel::readName());
        // Each name gets a texture object at the same index, still empty until LoadTextureData
        // fills it.
        mesh.m_textures.push_back(std::make_unique<QelTexture>());
    }
    const int p = readCount(kPointBytes, size);
    if (p < 0) return "the point count does not fit the file";
    mesh.m_points.resize(static_cast<size_t>(p));
    for (vector3& point : mesh.m_points) point = readVector();
    for (float& h : mesh.m_header) h = RomReadFloatBig();
    const int l = readCount(kLayerBytes, size);
    if (l < 0) return "the layer count does not fit the file";
    for (int i = 0; i < l; ++i) {
        mesh.m_layers.push_back(std::make_unique<QelModelLayer>());
        if (const char* why = readLayer(*mesh.m_layers.back(), p, t, size)) return why;
    }
    const int n = readCount(kLineBytes, size);
    if (n < 0) return "the line count does not fit the file";
    mesh.m_lines.resize(static_cast<size_t>(n) * 2);
    // Two entries per line, one for each end; both must name a point of this mesh.
    for (int& end : mesh.m_lines) {
        end = RomReadIntBig();
        if (!validIndex(end, p)) return "a line names a point the mesh does not have";
    }
    const int b = readCount(kBoneBytes, size);
    if (b < 0) return "the bone count does not fit the file";
    // All bones exist before the first is read, so b is the full count that parent and child
    // indices are checked against.
    mesh.m_bones.resize(static_cast<size_t>(b));
    for (QelBoneInfo& bone : mesh.m_bones) {
        if (const char* why = readBone(bone, p, b, size)) return why;
    }
    if (hasParentCycle(mesh)) return "a bone is its own ancestor";
    return nullptr;
}

}  // namespace

QelModelLayer::~QelModelLayer() {
    m_buffer.m_vbo.finalize();
}

void QelModelLayer::Create(int n) {
    m_polygons.assign(static_cast<size_t>(n < 0 ? 0 : n), QelModelPolygon());
}

void QelModelLayer::Release() {
    m_polygons.clear();
}

// Keeps its own copy of the positions and fills the buffer from that. count is in vertices, each
// of 3 floats or 12 bytes.
void QelModelLayer::UploadPositions(const float* positions, int count) {
    m_uploaded.assign(positions, positions + static_cast<size_t>(count) * 3);
    m_buffer.m_vbo.setBufferData(m_uploaded.data(), count * 12);
}

void QelBoneInfo::Initialize() {
    *this = QelBoneInfo();
}

void QelBoneInfo::Release() {
    Initialize();
}

QelModelData::~QelModelData() {
    Release();
}

void QelModelData::Initialize() {
    m_fileName.clear();
    m_meshes.clear();
}

void QelModelData::Release() {
    Initialize();
}

void QelModelData::SetFileName(const char* name) {
    m_fileName = qelmodel::copyName(name);
}

// The previous meshes are dropped before anything is checked, so a failed load leaves an empty
// model, not the old one. The cursor is closed whether parsing succeeds or not.
bool QelModelData::LoadModelData(const unsigned char* bytes, int size) {
    m_meshes.clear();
    // Stands as the reason when the call returns before parse, which otherwise replaces it with
    // its own reason, or with null on success.
    m_refusal = "no bytes";
    if (bytes == nullptr || size < 0) return false;
    SetRomRead(bytes, 0, size);
    const bool ok = parse(size);
    CloseRomRead();
    if (!ok) m_meshes.clear();
    return ok;
}

bool QelModelData::parse(int size) {
    const char* why = nullptr;
    const int m = readCount(kMeshBytes, size);
    if (m < 0) why = "the mesh count does not fit the file";
    for (int i = 0; why == nullptr && i < m; ++i) {
        m_meshes.push_back(std::make_unique<QelModelMesh>());
        why = readMesh(*m_meshes.back(), size);
    }
    // Single values are read without a check of their own, so this one test after all meshes
    // catches a file that ended early.
    if (why == nullptr && RomReadOverrun()) why = "the file is cut short";
    m_refusal = why;
    if (why != nullptr) {
        qelc_logPrint("model: refused, %s", why);
        return false;
    }
    for (const std::unique_ptr<QelModelMesh>& mesh : m_meshes) {
        for (int k = 0; k < mesh->GetBoneCount(); ++k) {
            matrix44 chain;
            CalcBoneInitMatrix(*mesh, k, chain);
            // Inverts the bone's rest placement, so that skinning can take a point from mesh space
            // into the bone's space. If the chain cannot be inverted, for instance because of a
            // zero scale, Invert gives the identity.
            mesh->m_bones[static_cast<size_t>(k)].m_inverseBindMatrix = chain.Invert();
            // Roots are where the pose walk starts; other bones are reached through the child
            // lists.
            if (mesh->m_bones[static_cast<size_t>(k)].m_parent < 0) mesh->m_roots.push_back(k);
        }
    }
    return true;
}

bool QelModelData::LoadModelData(const char* path) {
    const bool ok =
        qelmodel::parseWholeFile(path, [this](const unsigned char* b, int n) { return LoadModelData(b, n); });
    // The name is recorded only for a file that loaded, so after a refusal the earlier name
    // remains.
    if (ok) SetFileName(path);
    return ok;
}

// Looks for each texture name with ".png" added, in the pack if there is one and otherwise through
// loadFile. A file without data is passed over and its texture left as it was, and the result is
// still true.
bool QelModelData::LoadTextureData(QelFileManager* pack) {
    for (const std::unique_ptr<QelModelMesh>& mesh : m_meshes) {
        for (int i = 0; i < mesh->GetTextureCount(); ++i) {
            const std::string name =
                std::string(mesh->m_textureNames[static_cast<size_t>(i)].data()) + ".png";
            bytearray file = pack != nullptr ? pack->LoadFile(name.c_str()) : loadFile(name.c_str());
            if (file.data == nullptr) continue;
            mesh->m_textures[static_cast<size_t>(i)]->LoadTextureFromPNG(file);
            file.free();
        }
    }
    return true;
}

// Multiplies onto m, so the caller passes a fresh matrix. For bone 2 under bone 1 under bone 0 the
// chain is collected as 2, 1, 0 and applied as local 0 * local 1 * local 2, the same parent *
// local order the pose walk uses.
void QelModelData::CalcBoneInitMatrix(const QelModelMesh& mesh, int bone, matrix44& m) const {
    // The chain is walked from the bone up and applied from the root down;
    // parents were checked at load, so the walk ends within the bone count.
    std::vector<int> chain;
    for (int at = bone; validIndex(at, mesh.GetBoneCount()) && chain.size() <= mesh.m_bones.size();
         at = mesh.m_bones[static_cast<size_t>(at)].m_parent) {
        chain.push_back(at);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        m.Mul(mesh.m_bones[static_cast<size_t>(*it)].m_localMatrix);
}

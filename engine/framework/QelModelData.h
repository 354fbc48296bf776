#pragma once
// Models (".vkmo", big-endian): meshes of points, polygon and line layers that
// index the points, texture names, line pairs and a skeleton of bones with
// per-point weights and rest transforms. Only data: animation, skinning and
// drawing are QelModelControl's, caching QelModelDataManager's.
//
// Every index a file gives (polygon, line and weight points, parents,
// children) is checked at load, so the model control may index with them
// freely; a texture index outside the mesh's textures reads as untextured.
//
// Threads: rendering thread only (loading uses the process-wide byte cursor;
// textures need the GL context).
#include <memory>
#include <vector>

#include "engine/framework/QelMath.h"
#include "engine/framework/QelTexture.h"
#include "qelc/QelcGLVBO.h"

class QelFileManager;

struct QelModelVertex {
    int point = 0;
    float u = 0.0f;
    float v = 0.0f;
};

struct QelModelPolygon {
    std::vector<QelModelVertex> vertices;
};

// A holder of one vertex buffer; the buffer is finalised with it.
class QelModelPointInfo {
  public:
    qelc::QelcGLVBO m_vbo;
};

class QelModelLayer {
  public:
    enum Kind { kPolygon = 0, kLine = 1 };

    QelModelLayer() = default;
    ~QelModelLayer();
    QelModelLayer(const QelModelLayer&) = delete;
    QelModelLayer& operator=(const QelModelLayer&) = delete;

    void Create(int n);
    void Release();
    // Uploads count vertices (3 floats each) once into the shared buffer from
    // a copy the layer keeps, so that the buffer can be made again after a
    // lost context whichever control built it first.
    void UploadPositions(const float* positions, int count);
    bool HasBuffer() const { return m_buffer.m_vbo.getName() != 0; }
    // Vertices held for the buffer; 0 before the first upload.
    int GetUploadedCount() const { return static_cast<int>(m_uploaded.size() / 3); }

    int m_kind = 0;
    int m_textureIndex = -1;
    int m_vertexCount = 0;
    std::vector<QelModelPolygon> m_polygons;
    QelModelPointInfo m_buffer;
    std::vector<float> m_uploaded;
};

struct QelBoneWeight {
    int point = 0;
    float weight = 0.0f;
};

class QelBoneInfo {
  public:
    void Initialize();
    void Release();

    std::vector<char> m_name;  // terminated
    int m_parent = -1;
    std::vector<int> m_children;
    std::vector<QelBoneWeight> m_weights;
    vector3 m_pivot;
    ScaleRotateTranslate m_transform;  // the pitch as the file stores it, negated
    matrix44 m_localMatrix;
    matrix44 m_inverseBindMatrix;
};

class QelModelMesh {
  public:
    std::vector<vector3> m_points;
    float m_header[8] = {};
    std::vector<int> m_lines;  // point pairs
    std::vector<std::unique_ptr<QelModelLayer>> m_layers;
    std::vector<std::vector<char>> m_textureNames;  // terminated, no extension
    std::vector<std::unique_ptr<QelTexture>> m_textures;
    std::vector<QelBoneInfo> m_bones;
    std::vector<int> m_roots;

    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    int GetLineCount() const { return static_cast<int>(m_lines.size() / 2); }
    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
    int GetTextureCount() const { return static_cast<int>(m_textures.size()); }
    int GetBoneCount() const { return static_cast<int>(m_bones.size()); }
};

class QelModelData {
  public:
    QelModelData() = default;
    ~QelModelData();
    QelModelData(const QelModelData&) = delete;
    QelModelData& operator=(const QelModelData&) = delete;

    void Initialize();
    void Release();
    void SetFileName(const char* name);
    // Parses a whole model file of size bytes. False, and the model empty,
    // when the file is cut short, states counts it cannot hold or indexes
    // outside its tables, or has a bone that is its own ancestor.
    bool LoadModelData(const unsigned char* bytes, int size);
    // Through the general file loader; keeps the path as the name.
    bool LoadModelData(const char* path);
    // "name.png" of every texture, from the pack (by path without one); a
    // missing or undecodable file leaves that texture empty.
    bool LoadTextureData(QelFileManager* pack);
    // m := m x the local matrices of the chain from the root down to bone.
    void CalcBoneInitMatrix(const QelModelMesh& mesh, int bone, matrix44& m) const;

    const char* GetFileName() const { return m_fileName.empty() ? nullptr : m_fileName.data(); }
    // Why the last parse refused its file; null after a parse that succeeded.
    const char* GetRefusal() const { return m_refusal; }
    int GetMeshCount() const { return static_cast<int>(m_meshes.size()); }
    QelModelMesh& GetMesh(int i) { return *m_meshes[static_cast<size_t>(i)]; }
    const QelModelMesh& GetMesh(int i) const { return *m_meshes[static_cast<size_t>(i)]; }

  private:
    bool parse(int size);

    std::vector<char> m_fileName;
    std::vector<std::unique_ptr<QelModelMesh>> m_meshes;
    const char* m_refusal = nullptr;
};

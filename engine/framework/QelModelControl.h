#pragma once
// One animated, drawable instance of a model: its own copy of the points,
// posed from an optional motion at a time in milliseconds, skinned on the CPU,
// built into triangle and line arrays and drawn through the GL state cache.
//
// The model and the motion are not owned and must outlive the control. In
// vertex-buffer mode the polygon layers are drawn from the buffers the model's
// layers hold (shared by every control of the model, uploaded once, for
// static models); each control keeps its own line buffers.
//
// Draw takes the graphics facade for one call only, SetTexture(QelTexture&)
// (enable texturing and bind); everything else goes to the GL cache.
//
// Threads: rendering thread only.
#include <memory>
#include <vector>

#include "engine/framework/QelMath.h"
#include "qelc/QelcGLVBO.h"

class QelModelData;
class QelModelScene;
class QelTexture;

class QelModelControl {
  public:
    struct LayerWork {
        std::vector<float> positions;  // 3 per vertex, the layer's vertex count
        std::vector<float> texcoords;  // 2 per vertex, only when the mesh has textures
        int built = 0;
    };
    struct MeshWork {
        std::vector<vector3> skinned;
        std::vector<LayerWork> layers;
        std::vector<float> lines;  // 2 points of 3 floats per line
        int lineVertexCount = 0;
        qelc::QelcGLVBO lineBuffer;
    };
    struct BoneWork {
        ScaleRotateTranslate pose;
        matrix44 local;
        matrix44 world;
        RotateHPB extra;  // degrees, on top of the motion
    };

    QelModelControl() = default;
    ~QelModelControl();
    QelModelControl(const QelModelControl&) = delete;
    QelModelControl& operator=(const QelModelControl&) = delete;

    void Initialize();
    void Release();
    void SetModelData(QelModelData& model);
    void SetSceneData(QelModelScene& motion);
    void SetTime(float ms);
    void CalcSetFramePointList();
    void CalcSetBoneFrameMatrix(float seconds);
    void CalcSetChildBoneFrameMatrix(int mesh, int bone, const matrix44& parent);
    void BuildVertexData(bool useBuffers);
    void BuildVertexLineData(bool useBuffers);
    template <class Graphics>
    void Draw(Graphics& g) {
        drawLayers([](void* context, QelTexture& t) { static_cast<Graphics*>(context)->SetTexture(t); }, &g);
    }
    template <class Graphics>
    void DrawWirerFrame(Graphics&) {
        drawWireFrame();
    }
    void SetFrameBoundingBox();

    void SetColor(float r, float g, float b, float a);
    // The extra rotation of a bone (degrees); ignored for a bone the mesh lacks.
    void SetBoneRotation(int mesh, int bone, const RotateHPB& degrees);

    float GetTime() const { return m_time; }
    bool HasSceneData() const { return m_motion != nullptr; }
    float GetExtent() const { return m_extent; }
    const float* GetBoundingBox() const { return m_boundingBox; }
    bool IsVertexBufferMode() const { return m_vertexBufferMode; }
    int GetMeshCount() const { return static_cast<int>(m_meshWork.size()); }
    const MeshWork& GetMeshWork(int mesh) const { return *m_meshWork[static_cast<size_t>(mesh)]; }
    const BoneWork& GetBoneWork(int mesh, int bone) const {
        return m_boneWork[static_cast<size_t>(mesh)][static_cast<size_t>(bone)];
    }

  private:
    using BindTexture = void (*)(void* context, QelTexture& texture);
    void drawLayers(BindTexture bind, void* context);
    void drawWireFrame();
    // f(mesh, layer, work) for every polygon and line layer of every mesh.
    template <class F>
    void forEachDrawnLayer(F f);
    void walkBones(int mesh, int bone, const matrix44& parent, std::vector<char>& done, int depth);

    QelModelData* m_model = nullptr;
    QelModelScene* m_motion = nullptr;
    std::vector<std::unique_ptr<MeshWork>> m_meshWork;
    bool m_vertexBufferMode = false;
    bool m_lineVertexBufferMode = false;
    std::vector<std::vector<BoneWork>> m_boneWork;
    float m_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_time = 0.0f;
    float m_boundingBox[6] = {-3.40282e38f, -3.40282e38f, -3.40282e38f,
                              3.40282e38f,  3.40282e38f,  3.40282e38f};
    float m_extent = 0.0f;
};

#pragma once
// The player's avatar of one play as the stage load leaves it: a 2D effect
// (kind 1: a texture, a UV list on it and an effect bank, played by an effect
// manager of its own) or an animated model (kind 2: a model and its motion
// from the model cache, posed by one model control). A file that is named and
// cannot be loaded leaves no avatar at all (kind 0), and nothing is drawn.
//
// The pack and the cache are not owned; they must outlive the loaded avatar.
//
// Threads: rendering thread only (textures upload to the current GL context).
#include <cstdint>
#include <vector>

#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelModelControl.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"

class QelFileManager;
class QelModelData;
class QelModelDataManager;
class QelModelScene;

// The names of an avatar's files; null or empty for a file it does not have.
struct VeskAvatarFiles {
    int kind = 0;
    const char* bigTexture = nullptr;     // drawn at UV scale 2
    const char* texture = nullptr;        // drawn at UV scale 1, when the big one is missing
    const char* modelOrUV = nullptr;      // kind 2 a model, kind 1 a UV bank (its first list)
    const char* sceneOrEffect = nullptr;  // kind 2 a motion, kind 1 an effect bank (its effect 0)
    bool nearest = false;
};

class VeskAvatarAssets {
  public:
    static constexpr int kNone = 0;
    static constexpr int kEffect = 1;
    static constexpr int kModel = 2;

    VeskAvatarAssets();
    ~VeskAvatarAssets();
    VeskAvatarAssets(const VeskAvatarAssets&) = delete;
    VeskAvatarAssets& operator=(const VeskAvatarAssets&) = delete;

    // Releases what was loaded, then loads the avatar; false (kind 0) when a file is missing or damaged.
    bool load(const VeskAvatarFiles& files, QelFileManager* pack, QelModelDataManager& cache);
    void release();

    int kind() const { return m_kind; }
    // The animation at a judge frame: the model posed at frame x frameMs and rebuilt, or the effect's frame.
    void setFrame(int frame, float frameMs);
    // Null unless a model avatar is loaded.
    QelModelControl* model() { return m_kind == kModel ? &m_control : nullptr; }
    // Null unless an effect avatar is loaded.
    EffectData* effect() { return m_kind == kEffect ? &m_effect : nullptr; }
    const QelTexture& texture() const { return m_texture; }

  private:
    bool loadTexture(const VeskAvatarFiles& files);
    bool loadEffect(const VeskAvatarFiles& files);
    bool loadModel(const VeskAvatarFiles& files);

    QelFileManager* m_pack = nullptr;
    QelModelDataManager* m_cache = nullptr;
    int m_kind = kNone;
    QelTexture m_texture;
    UVList m_uv;
    std::vector<uint8_t> m_effectBytes;
    QelEffectManager m_effects;
    EffectData m_effect;
    QelModelData* m_model = nullptr;
    QelModelScene* m_scene = nullptr;
    QelModelControl m_control;
};

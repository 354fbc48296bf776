#pragma once
// The play scene's binder of a chart's assets: background textures from the
// skin pack, models and motions through the model cache from the model pack,
// and one model control per 3D object.
//
// Textures, models and motions sit in arrays of fixed capacity, by the chart's
// index; an index outside an array, or a file that is missing or refused,
// leaves its slot empty, and an object bound to an empty slot gets no model or
// no motion. An object with a spread vector plays its own copy of the motion,
// its position keys moved along the spread, so that the motion the cache
// shares is never changed.
//
// The packs and the cache are not owned and must outlive the loader; the
// loader must outlive the charts built with it (their Release calls back).
//
// Threads: rendering thread only (textures upload to the current GL context).
#include <memory>
#include <string>
#include <vector>

#include "engine/framework/QelModelControl.h"
#include "engine/framework/QelModelScene.h"
#include "engine/framework/QelTexture.h"
#include "game/VeskGameData.h"

class QelFileManager;
class QelModelData;
class QelModelDataManager;

class VeskChartAssetLoader : public VeskChartAssets {
  public:
    struct Capacity {
        int textures = 0;
        int models = 0;
        int scenes = 0;
    };

    // Without a pack (null) the files come from the general file loader.
    VeskChartAssetLoader(QelFileManager* skinPack, QelFileManager* modelPack, QelModelDataManager& cache,
                         Capacity capacity, bool bigTextures);
    ~VeskChartAssetLoader() override;
    VeskChartAssetLoader(const VeskChartAssetLoader&) = delete;
    VeskChartAssetLoader& operator=(const VeskChartAssetLoader&) = delete;

    bool useBigTextures() const override { return m_bigTextures; }
    bool loadBGTexture(int index, const std::string& fileName) override;
    bool loadModel(int index, const std::string& fileName) override;
    bool loadScene(int index, const std::string& fileName) override;
    void bindObject(int index, const VeskObject3DData& object, int model, int scene) override;
    void releaseChart(const VeskGameData& chart) override;

    // Null for an index outside the array or an empty slot.
    QelTexture* texture(int index);
    QelModelData* model(int index);
    QelModelScene* scene(int index);
    // The object's control; null when the object has no model.
    QelModelControl* objectControl(int index);
    int objectCount() const { return static_cast<int>(m_objects.size()); }

    // Key k of every position envelope of n > 1 keys moved by k / (n - 1) x spread.
    static void ApplySpread(QelModelScene& motion, const vector3& spread);
    // The model through the cache, its textures loaded from the pack when the cache first holds it;
    // null when it cannot be loaded.
    static QelModelData* LoadCachedModel(QelModelDataManager& cache, const char* name, QelFileManager* pack);

  private:
    struct ObjectSlot {
        QelModelControl control;
        std::unique_ptr<QelModelScene> spreadMotion;
        bool hasModel = false;
    };

    void releaseModel(int index);
    void releaseScene(int index);
    void releaseAll();

    QelFileManager* m_skinPack = nullptr;
    QelFileManager* m_modelPack = nullptr;
    QelModelDataManager* m_cache = nullptr;
    bool m_bigTextures = false;
    std::unique_ptr<QelTexture[]> m_textures;
    int m_textureCapacity = 0;
    std::vector<QelModelData*> m_models;
    std::vector<QelModelScene*> m_scenes;
    std::vector<std::unique_ptr<ObjectSlot>> m_objects;
};

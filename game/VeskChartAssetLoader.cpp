/*
 * Keeps a chart's background textures, models, motions and object controls in numbered slots. The
 * first three kinds have slot counts fixed at construction, while the object list grows as objects
 * are bound. Loading into a slot first gives up what it held, and models and motions go back to
 * the cache they came from. bindObject joins a model and a motion by their slot numbers, so those
 * must be loaded before it, and a slot must not be reloaded while a bound control still uses its
 * contents.
 */
#include "game/VeskChartAssetLoader.h"

#include <GLES/gl.h>

#include <algorithm>

#include "engine/framework/QelModelData.h"
#include "engine/framework/QelModelDataManager.h"
#include "engine/host/VeskFile.h"

namespace {

bool inRange(int index, size_t size) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

}  // namespace

// A negative capacity counts as 0, which puts every index of that kind out of range, so its loads
// return false.
VeskChartAssetLoader::VeskChartAssetLoader(QelFileManager* skinPack, QelFileManager* modelPack,
                                           QelModelDataManager& cache, Capacity capacity, bool bigTextures)
    : m_skinPack(skinPack),
      m_modelPack(modelPack),
      m_cache(&cache),
      m_bigTextures(bigTextures),
      m_textures(new QelTexture[static_cast<size_t>(std::max(capacity.textures, 0))]),
      m_textureCapacity(std::max(capacity.textures, 0)),
      m_models(static_cast<size_t>(std::max(capacity.models, 0)), nullptr),
      m_scenes(static_cast<size_t>(std::max(capacity.scenes, 0)), nullptr) {}

VeskChartAssetLoader::~VeskChartAssetLoader() {
    releaseAll();
}

bool VeskChartAssetLoader::loadBGTexture(int index, const std::string& fileName) {
    if (!inRange(index, static_cast<size_t>(m_textureCapacity))) return false;
    QelTexture& t = m_textures[static_cast<size_t>(index)];
    // The old texture is given up before the new one is tried, so a failed load doesn't bring it
    // back.
    t.Release();
    bool ok = false;
    if (m_skinPack != nullptr) {
        ok = t.LoadTextureForFileManager(fileName.c_str(), m_skinPack);
    } else {
        bytearray file = loadFile(fileName.c_str());
        ok = file.data != nullptr && t.LoadTextureForBuffer(file, 0);
        // Reached whether or not the upload worked, so the file buffer is released on both paths.
        file.free();
    }
    if (!ok) return false;
    t.SetMinMagFilter(GL_NEAREST, GL_NEAREST);
    return true;
}

bool VeskChartAssetLoader::loadModel(int index, const std::string& fileName) {
    if (!inRange(index, m_models.size())) return false;
    // This also nulls the slot, so a failed load below leaves it empty rather than pointing at a
    // released model.
    releaseModel(index);
    QelModelData* model = LoadCachedModel(*m_cache, fileName.c_str(), m_modelPack);
    if (model == nullptr) return false;
    m_models[static_cast<size_t>(index)] = model;
    return true;
}

QelModelData* VeskChartAssetLoader::LoadCachedModel(QelModelDataManager& cache, const char* name,
                                                    QelFileManager* pack) {
    // The count is read after the load, so 1 means this request brought the model in and its
    // textures are still to be loaded; a second request for the same name sees 2 and skips that.
    // Each non-null result needs a matching ReleaseModelData.
    QelModelData* model = cache.LoadModelData(name, pack);
    // A model the cache already held has its textures.
    if (model != nullptr && cache.GetModelCount(name) == 1) model->LoadTextureData(pack);
    return model;
}

bool VeskChartAssetLoader::loadScene(int index, const std::string& fileName) {
    if (!inRange(index, m_scenes.size())) return false;
    releaseScene(index);
    QelModelScene* scene = m_cache->LoadSceneData(fileName.c_str(), m_modelPack);
    // A failed load stores null here, which scene() then returns as an empty slot.
    m_scenes[static_cast<size_t>(index)] = scene;
    return scene != nullptr;
}

void VeskChartAssetLoader::bindObject(int index, const VeskObject3DData& object, int model, int scene) {
    if (index < 0) return;
    // Binding index 5 in an empty list makes six entries, with 0 to 4 null until they are bound.
    // The slots are held by pointer, so growing the list doesn't move controls already handed out.
    if (static_cast<size_t>(index) >= m_objects.size()) m_objects.resize(static_cast<size_t>(index) + 1);
    std::unique_ptr<ObjectSlot>& slot = m_objects[static_cast<size_t>(index)];
    if (slot == nullptr) slot = std::make_unique<ObjectSlot>();
    // Released before the private motion is freed, since the control may still point at it from an
    // earlier binding.
    slot->control.Release();
    slot->spreadMotion.reset();
    slot->hasModel = false;
    // Without a model the slot stays but hasModel is false, so objectControl() returns null for
    // it.
    if (QelModelData* m = this->model(model)) {
        slot->control.SetModelData(*m);
        slot->hasModel = true;
    }
    if (QelModelScene* motion = this->scene(scene)) {
        const vector3& s = object.spread;
        if (s.x != 0.0f || s.y != 0.0f || s.z != 0.0f) {
            // The cached motion can be shared by several objects, so the spread goes into a
            // private copy. The slot owns that copy, which keeps it alive as long as the control
            // uses it.
            slot->spreadMotion = std::make_unique<QelModelScene>(*motion);
            ApplySpread(*slot->spreadMotion, s);
            motion = slot->spreadMotion.get();
        }
        slot->control.SetSceneData(*motion);
    }
    slot->control.SetTime(0.0f);
}

void VeskChartAssetLoader::ApplySpread(QelModelScene& motion, const vector3& spread) {
    const float axes[3] = {spread.x, spread.y, spread.z};
    for (QelModelSceneItem& item : motion.m_items) {
        const size_t channels = std::min<size_t>(item.m_envelopes.size(), 3);
        for (size_t c = 0; c < channels; ++c) {
            std::vector<QelModelEnvelopeKey>& keys = item.m_envelopes[c].m_keys;
            const size_t n = keys.size();
            // A single key has no first and last to spread between, so it keeps its value.
            if (n < 2) continue;
            for (size_t k = 1; k < n; ++k)
                keys[k].value += static_cast<float>(k) / static_cast<float>(n - 1) * axes[c];
        }
    }
}

// The chart passed in is not consulted; everything held is released.
void VeskChartAssetLoader::releaseChart(const VeskGameData&) {
    releaseAll();
}

void VeskChartAssetLoader::releaseAll() {
    // The controls first: they point into the models and motions.
    m_objects.clear();
    // Only the contents go; the slots and their capacity remain, so another chart can be loaded
    // afterwards.
    for (int i = 0; i < static_cast<int>(m_models.size()); ++i) releaseModel(i);
    for (int i = 0; i < static_cast<int>(m_scenes.size()); ++i) releaseScene(i);
    for (int i = 0; i < m_textureCapacity; ++i) m_textures[static_cast<size_t>(i)].Release();
}

void VeskChartAssetLoader::releaseModel(int index) {
    // The index is not checked here, so callers must pass one in range. Binding by reference lets
    // the last line clear the slot itself, which makes a repeated release do nothing.
    QelModelData*& m = m_models[static_cast<size_t>(index)];
    if (m != nullptr) m_cache->ReleaseModelData(*m);
    m = nullptr;
}

void VeskChartAssetLoader::releaseScene(int index) {
    QelModelScene*& s = m_scenes[static_cast<size_t>(index)];
    if (s != nullptr) m_cache->ReleaseSceneData(*s);
    s = nullptr;
}

QelTexture* VeskChartAssetLoader::texture(int index) {
    if (!inRange(index, static_cast<size_t>(m_textureCapacity))) return nullptr;
    QelTexture& t = m_textures[static_cast<size_t>(index)];
    // A slot in range but without a usable texture gives null, just as a bad index does.
    return t.IsEnable() ? &t : nullptr;
}

QelModelData* VeskChartAssetLoader::model(int index) {
    return inRange(index, m_models.size()) ? m_models[static_cast<size_t>(index)] : nullptr;
}

QelModelScene* VeskChartAssetLoader::scene(int index) {
    return inRange(index, m_scenes.size()) ? m_scenes[static_cast<size_t>(index)] : nullptr;
}

QelModelControl* VeskChartAssetLoader::objectControl(int index) {
    if (!inRange(index, m_objects.size())) return nullptr;
    // Entries skipped over when the list grew are null, so the slot is tested before its model
    // flag.
    ObjectSlot* slot = m_objects[static_cast<size_t>(index)].get();
    return slot != nullptr && slot->hasModel ? &slot->control : nullptr;
}

/*
 * Loads one avatar at a time and steps its animation. A load clears the previous avatar, tries the
 * texture and then branches by kind; m_kind is set last, so the accessors and setFrame offer
 * nothing until the needed pieces are in. A failure at any step goes through release(), which also
 * clears a half-finished load. The pieces refer to one another, so release() detaches the users
 * before it frees what they use.
 */
#include "game/VeskAvatarAssets.h"

#include <GLES/gl.h>

#include "engine/framework/QelFileManager.h"
#include "engine/framework/QelModelData.h"
#include "engine/framework/QelModelDataManager.h"
#include "engine/framework/QelModelScene.h"
#include "game/VeskChartAssetLoader.h"
#include "qelc/QelcLibUtil.h"

namespace {

bool named(const char* name) {
    return name != nullptr && *name != 0;
}

// The caller owns the returned buffer and must free it. Without a pack the name goes to loadFile
// instead.
bytearray loadFrom(QelFileManager* pack, const char* name) {
    return pack != nullptr ? pack->LoadFile(name) : loadFile(name);
}

}  // namespace

VeskAvatarAssets::VeskAvatarAssets() {
    m_effects.Create(1, 0);
    m_effect.Initialize();
}

VeskAvatarAssets::~VeskAvatarAssets() {
    release();
}

bool VeskAvatarAssets::load(const VeskAvatarFiles& files, QelFileManager* pack, QelModelDataManager& cache) {
    // Must run before m_cache is replaced, as the old model and motion go back to the cache they
    // came from.
    release();
    m_pack = pack;
    m_cache = &cache;
    // Only an effect depends on this result; a model loads with or without a texture of its own.
    const bool textured = loadTexture(files);
    bool ok = false;
    if (files.kind == kEffect)
        ok = textured && loadEffect(files);
    else if (files.kind == kModel)
        ok = loadModel(files);
    if (!ok) {
        // Other kinds also end with no avatar, but without a log line.
        if (files.kind == kEffect || files.kind == kModel)
            qelc_logPrint("play: the avatar of kind %d could not be loaded", files.kind);
        release();
        return false;
    }
    m_kind = files.kind;
    return true;
}

bool VeskAvatarAssets::loadTexture(const VeskAvatarFiles& files) {
    // A big texture that is named but fails to load falls through to the smaller one, so the
    // result is false only when neither can be used.
    if (named(files.bigTexture) && m_texture.LoadTextureForFileManager(files.bigTexture, m_pack)) {
        m_texture.SetUVScale(2.0f);
    } else if (named(files.texture) && m_texture.LoadTextureForFileManager(files.texture, m_pack)) {
        m_texture.SetUVScale(1.0f);
    } else {
        return false;
    }
    if (files.nearest) m_texture.SetMinMagFilter(GL_NEAREST, GL_NEAREST);
    return true;
}

bool VeskAvatarAssets::loadEffect(const VeskAvatarFiles& files) {
    if (!named(files.modelOrUV) || !named(files.sceneOrEffect)) return false;
    bytearray uv = loadFrom(m_pack, files.modelOrUV);
    const int lists = uv.data != nullptr ? UVList::LoadListData(&m_uv, 0, 1, uv, &m_texture, 0, 1) : 0;
    // Freed ahead of the checks, so the early return doesn't leak it.
    uv.free();
    if (lists < 1 || m_uv.GetTexture() == nullptr) return false;
    bytearray bank = loadFrom(m_pack, files.sceneOrEffect);
    // The bytes are copied because the file buffer is freed at once, while the manager is given a
    // pointer into this vector. The vector must not change until release() has detached the
    // buffer.
    if (bank.data != nullptr) m_effectBytes.assign(bank.data, bank.data + bank.size);
    bank.free();
    if (m_effectBytes.empty() ||
        !m_effects.SetBuffer(0, m_effectBytes.data(), static_cast<int>(m_effectBytes.size())))
        return false;
    m_effects.SetTextureList(0, &m_texture, 0, 1);
    m_effects.SetUVList(0, &m_uv, 0, 1);
    return m_effects.SetupEffect(m_effect, 0, 0, EffectData::kLoop, 0, 0, 0);
}

bool VeskAvatarAssets::loadModel(const VeskAvatarFiles& files) {
    if (!named(files.modelOrUV)) return false;
    // Stored in the member at once, so that if the motion then fails, release() can still hand the
    // model back.
    m_model = VeskChartAssetLoader::LoadCachedModel(*m_cache, files.modelOrUV, m_pack);
    if (m_model == nullptr) return false;
    m_control.SetModelData(*m_model);
    // The motion is optional: an unnamed one is skipped, but a named one that can't be loaded
    // fails the avatar.
    if (named(files.sceneOrEffect)) {
        m_scene = m_cache->LoadSceneData(files.sceneOrEffect, m_pack);
        if (m_scene == nullptr) return false;
        m_control.SetSceneData(*m_scene);
    }
    m_control.SetTime(0.0f);
    // Posed anew every frame: client arrays, as a buffer would keep the first pose.
    m_control.BuildVertexData(false);
    return true;
}

void VeskAvatarAssets::setFrame(int frame, float frameMs) {
    if (m_kind == kModel) {
        // Frame 30 at 16 ms a frame gives time 480. The vertices must be rebuilt afterwards, or
        // the model keeps its former pose.
        m_control.SetTime(static_cast<float>(frame) * frameMs);
        m_control.BuildVertexData(false);
    } else if (m_kind == kEffect) {
        m_effect.SetFrame(frame);
    }
}

void VeskAvatarAssets::release() {
    // The control first: it points into the model and the motion.
    m_control.Release();
    if (m_cache != nullptr) {
        if (m_model != nullptr) m_cache->ReleaseModelData(*m_model);
        if (m_scene != nullptr) m_cache->ReleaseSceneData(*m_scene);
    }
    // Nulled so that a second call, such as the destructor's after a failed load, doesn't release
    // the same model or motion twice.
    m_model = nullptr;
    m_scene = nullptr;
    m_effect.Initialize();
    m_effects.SetBuffer(0, nullptr, 0);
    m_effectBytes.clear();
    m_uv.Release();
    m_texture.Release();
    m_kind = kNone;
}

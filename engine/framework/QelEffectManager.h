#pragma once
// Keyframed 2D effects: EffectData, one playing instance, and QelEffectManager,
// which plays effects from its banks out of a fixed pool, advances them once
// per logic frame and paints them by draw group.
//
// The pool hands out instances last in, first out; the active list keeps play
// order. An instance is freed on the Run after the one that marked it finished
// (0x1), unless it keeps (0x1000); a hidden one (0x2000) is neither run nor
// painted; a one-shot one (0x4000) is not run and is freed right after it is
// painted. No allocation while playing: SetBuffer checks a bank once and
// everything after that reads it in place.
//
// Texture and UV lists are handed to a bank with the length of the array they
// point into, so a base, offset or data index from a caller or a bank that
// lies outside the array gives no list at all.
//
// Threads: rendering thread only.
#include <cstdint>

#include "engine/framework/QelEffectBank.h"
#include "engine/framework/QelMath.h"

class QelEffectManager;
class QelGraphics3D;
class QelTexture;
class UVList;

class EffectData {
  public:
    static constexpr int kFinished = 0x1;
    static constexpr int kLoop = 0x2;
    static constexpr int kKeep = 0x1000;
    static constexpr int kHidden = 0x2000;
    static constexpr int kOneShot = 0x4000;

    void Initialize();
    void Release() { Initialize(); }

    // Marks the instance finished once its scaled frame reaches the frame
    // count, then counts one frame.
    void Run();
    void SetFrame(int frame) { m_frame = frame; }
    int GetFrame() const { return m_frame; }
    // The record's frame count F; 0 without a record.
    int GetFrameMax() const;
    int GetLayerCount() const;
    // int(frame x speed), taken modulo F with the loop flag (F > 0 only).
    int CalcLayerFrame() const;

    // Per layer of the record; the layer and track indexes must be in range.
    int GetDataIndex(int layer) const;
    int GetBlendMode(int layer) const;
    int CalcFieldCount(int layer, int track) const;
    int CalcPitch(int layer, int track) const;
    int CalcLoop(int layer, int track, int frame) const;
    int FindKey(int layer, int track, int frame) const;
    bool InterpolateKey(int layer, int track, int frame, float* values, int n) const;

    // Draws every layer at the current frame under the facade's matrix; outer
    // (may be null) is applied after the instance's position.
    void Draw(QelGraphics3D& g, const matrix44* outer);

    bool m_active = false;
    int m_drawGroup = 0;
    int m_frame = 0;
    int m_flags = 0;
    float m_speed = 1.0f;
    const uint8_t* m_record = nullptr;
    vector3 m_position;
    vector3 m_scale{1.0f, 1.0f, 1.0f};
    float m_rotation = 0.0f;  // degrees
    vector3 m_direction;
    color4f m_color{1.0f, 1.0f, 1.0f, 1.0f};
    vector3 m_extraOffset;
    float m_extraRotation = 0.0f;  // degrees
    bool m_noFlip = false;
    int m_orientation = 0;
    bool m_mirror = false;
    QelTexture* m_textureList = nullptr;
    UVList* m_uvList = nullptr;
    // Entries from m_textureList and m_uvList on that lie inside their arrays.
    int m_textureListCount = 0;
    int m_uvListCount = 0;
    QelEffectManager* m_manager = nullptr;
    int m_bank = 0;
    EffectData* m_prev = nullptr;
    EffectData* m_next = nullptr;

  private:
    const uint8_t* layer(int i) const;
    void drawSprite(QelGraphics3D& g, const uint8_t* layer, const float* values, const color4f& colour);
    void drawNested(QelGraphics3D& g, const uint8_t* layer, const float* values, int trackFrame);
};

class QelEffectManager {
  public:
    QelEffectManager() = default;
    ~QelEffectManager();
    QelEffectManager(const QelEffectManager&) = delete;
    QelEffectManager& operator=(const QelEffectManager&) = delete;

    // All fields zero (nothing freed).
    void Initialize();
    void Create(int banks, int poolSize);
    void Release();
    // Frees every instance.
    void ResetWork();

    // The bank's bytes stay the caller's. False (and the bank without bytes)
    // when its effect table does not fit size; damaged effects inside an
    // accepted bank behave as missing ones.
    bool SetBuffer(int bank, const uint8_t* bytes, int size);
    // count: the length of the array list points into; base indexes it.
    void SetTextureList(int bank, QelTexture* list, int base, int count);
    void SetUVList(int bank, UVList* list, int base, int count);

    // The frame count F, or -1 for a bank or effect that does not exist.
    int CalcPlayFrame(int bank, int effect) const;
    int CalcEffectStartPosition(int bank, int effect) const;
    // Null for a missing bank or effect and when the pool is exhausted.
    EffectData* Play(int bank, int effect, int flags, int group, int textureOffset, int uvOffset);
    // Sets an instance up as Play does, without the pool; false (instance
    // untouched) for a missing bank or effect.
    bool SetupEffect(EffectData& e, int bank, int effect, int flags, int group, int textureOffset,
                     int uvOffset);
    EffectData* AllocEffect();
    void AddFreeList(EffectData* e);
    // Nothing unless e is an active instance of this pool.
    void FreeEffect(EffectData* e);

    void Run();
    void Paint(QelGraphics3D& g, int group, const matrix44* outer);

    int GetBankCount() const { return m_bankCount; }
    int GetPoolSize() const { return m_poolSize; }
    int GetActiveCount() const { return m_activeCount; }
    EffectData* GetActiveHead() const { return m_activeHead; }
    EffectData* GetFreeHead() const { return m_freeHead; }
    // Null for a bank outside the range.
    const QelEffectBank* GetBank(int bank) const;

  private:
    struct Bank {
        QelEffectBank effects;
        QelTexture* textures = nullptr;
        int textureBase = -1;
        int textureCount = 0;
        UVList* lists = nullptr;
        int uvBase = -1;
        int uvCount = 0;
    };

    bool owns(const EffectData* e) const;
    void unlink(EffectData* e);

    int m_bankCount = 0;
    int m_poolSize = 0;
    Bank* m_banks = nullptr;
    EffectData* m_pool = nullptr;
    EffectData* m_activeHead = nullptr;
    EffectData* m_activeTail = nullptr;
    EffectData* m_freeHead = nullptr;
    int m_activeCount = 0;
};

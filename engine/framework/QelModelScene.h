#pragma once
// Motions (".vksc", big-endian): a frame rate, a frame range and one item per
// animated bone with keyframed envelopes (position x, y, z, heading, pitch,
// bank, scale x, y, z). Envelopes hold keys of TCB, Hermite, Bezier, linear,
// stepped and two-dimensional Bezier shape with behaviours before the first
// and after the last key.
//
// Threads: rendering thread only (loading uses the process-wide byte cursor).
#include <cstddef>
#include <vector>

#include "engine/framework/QelMath.h"

// 36 bytes in the file: shape, then time (seconds), value, p0 .. p5.
struct QelModelEnvelopeKey {
    int shape = 0;
    float time = 0.0f;
    float value = 0.0f;
    float p[6] = {};
};

class QelModelEnvelopeInfo {
  public:
    enum Shape { kTCB = 0, kHermite = 1, kBezier = 2, kLinear = 3, kStepped = 4, kBezier2D = 5 };
    enum Behaviour { kReset = 0, kConstant = 1, kRepeat = 2, kOscillate = 3, kOffset = 4, kLinearSlope = 5 };

    float GetValue(float t) const;
    // Tangents of the interval from key k0 to key k1 = k0 + 1.
    float outgoing(int k0, int k1) const;
    float incoming(int k0, int k1) const;
    float Bez2(int k0, int k1, float t) const;
    // The highest key whose time is at most t; 0 when none.
    int CalcKeyIndex(float t) const;

    int m_pre = 0;
    int m_post = 0;
    std::vector<QelModelEnvelopeKey> m_keys;

  private:
    const QelModelEnvelopeKey& key(int i) const { return m_keys[static_cast<size_t>(i)]; }
    int count() const { return static_cast<int>(m_keys.size()); }
};

class QelModelSceneItem {
  public:
    enum { kChannels = 9 };

    // Envelopes 0-2 position, 3 heading, 4 pitch (sign changed, so that
    // ToMatrix applies it as stored), 5 bank, 6-8 scale. Channels the item
    // lacks keep position 0, rotation 0 and scale 1.
    ScaleRotateTranslate GetMotion(float t) const;

    std::vector<char> m_name;  // terminated
    int m_boneIndex = -1;
    std::vector<QelModelEnvelopeInfo> m_envelopes;
};

class QelModelScene {
  public:
    void Initialize();
    void Release();
    void SetFileName(const char* name);
    // Parses a whole motion file of size bytes; false, and the motion empty,
    // when it is cut short or states counts it cannot hold.
    bool LoadSceneData(const unsigned char* bytes, int size);
    // Through the general file loader; keeps the path as the name.
    bool LoadSceneData(const char* path);

    const char* GetFileName() const { return m_fileName.empty() ? nullptr : m_fileName.data(); }
    // Why the last parse refused its file; null after a parse that succeeded.
    const char* GetRefusal() const { return m_refusal; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }

    std::vector<char> m_fileName;
    int m_frameRate = 0;
    int m_firstFrame = 0;
    int m_lastFrame = 0;
    int m_fourthValue = 0;
    std::vector<QelModelSceneItem> m_items;
    const char* m_refusal = nullptr;
};

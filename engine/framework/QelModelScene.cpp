/*
 * Parses motion files and samples their keyframed envelopes. Loading walks the bytes once through
 * the cursor, filling items, then envelopes, then keys, and the first count that does not fit
 * stops it. For sampling, GetMotion asks each channel's envelope for a value; GetValue picks two
 * neighbouring keys and blends them by the later key's shape, with outgoing, incoming and Bez2
 * supplying tangents and curves. Sampling changes no state but needs keys in ascending time, and
 * the loader keeps file order without sorting.
 */
#include "engine/framework/QelModelScene.h"

#include <cfloat>
#include <cmath>

#include "engine/framework/QelModelRead.h"
#include "engine/framework/QelRomRead.h"
#include "engine/host/VeskFile.h"
#include "qelc/QelcLibUtil.h"

using qelmodel::readCount;

namespace {

// The least an item can take: the length byte of an empty name, the bone index and the envelope
// count. An envelope likewise needs two behaviours and a key count, while a key has a fixed size
// of nine 4-byte values.
constexpr int kItemBytes = 1 + 4 + 4;
constexpr int kEnvelopeBytes = 12;
constexpr int kKeyBytes = 36;
// Replaces a two-dimensional Bezier handle's time part in outgoing when that is no larger than
// this, so a zero handle does not divide by zero.
constexpr float kTinyHandle = 1.401298464324817e-43f;

// Keys sharing one time give no span to scale by.
float ratio(float num, float den) {
    return den != 0.0f ? num / den : 0.0f;
}

// Out-of-range doubles have no float; hold them at the largest.
float toFloat(double v) {
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

// fmod keeps the sign, so -3 gives -1; testing against 0 rather than 1 counts it as odd too.
bool isOdd(double j) {
    return std::fmod(j, 2.0) != 0.0;
}

}  // namespace

float QelModelEnvelopeInfo::GetValue(float t) const {
    const int n = count();
    if (n == 0) return 0.0f;
    // A single key holds at all times, whatever the behaviours. The code below needs two, as it
    // reads key(1) and key(n - 2).
    if (n == 1) return key(0).value;
    const QelModelEnvelopeKey& first = key(0);
    const QelModelEnvelopeKey& last = key(n - 1);
    const float t0 = first.time;
    const float t1 = last.time;
    const double span = static_cast<double>(t1) - t0;
    double offset = 0.0;
    if (t <= t0 || t >= t1) {
        const bool before = t <= t0;
        const int behaviour = before ? m_pre : m_post;
        const QelModelEnvelopeKey& end = before ? first : last;
        if (behaviour == kConstant) return end.value;
        if (behaviour == kLinearSlope) {
            const QelModelEnvelopeKey& next = before ? key(1) : key(n - 2);
            // At the last key both differences run backwards, so their signs cancel and the ratio
            // is still the forward slope.
            const float slope = end.shape == kLinear ? ratio(next.value - end.value, next.time - end.time)
                                                     : end.p[before ? 4 : 3];
            return end.value + (t - end.time) * slope;
        }
        if (behaviour != kRepeat && behaviour != kOscillate && behaviour != kOffset) return 0.0f;
        // All keys at one time leave nothing to wrap over.
        if (!(span > 0.0)) return end.value;
        // j counts whole spans to shift by, negative before the keys. With keys from 0 to 2, t = 5
        // gives ceil(1.5) = 2 and wraps to 5 - 4 = 1; t = -1 gives floor(-0.5) = -1 and wraps to
        // 1.
        const double j = before ? std::floor((static_cast<double>(t) - t0) / span)
                                : std::ceil((static_cast<double>(t) - t1) / span);
        double wrapped = t - j * span;
        if (behaviour == kOscillate && !isOdd(j)) {
            wrapped = before ? span * (1.0 - j) - t : span * (j + 1.0) - t;
        }
        // Each repeat starts where the one before ended: with values running from 10 to 14, j = 2
        // adds 8.
        if (behaviour == kOffset) offset = j * (static_cast<double>(last.value) - first.value);
        // An infinite t leaves NaN here, so the end key's time is used instead.
        t = std::isfinite(wrapped) ? toFloat(wrapped) : end.time;
    }
    // Rounding the wrapped time to float can put it just outside the keys.
    if (t < t0) t = t0;
    if (t > t1) t = t1;

    // Searching from the top makes the later of several keys at one time win. On the last key the
    // interval steps back so that b exists: times 0, 1, 2 with t = 2 give a = 1, b = 2 and u = 1.
    int a = 0;
    for (int i = n - 1; i >= 0; --i) {
        if (key(i).time <= t) {
            a = i;
            break;
        }
    }
    if (a == n - 1) a = n - 2;
    const int b = a + 1;
    const QelModelEnvelopeKey& ka = key(a);
    const QelModelEnvelopeKey& kb = key(b);
    const float u = kb.time > ka.time ? (t - ka.time) / (kb.time - ka.time) : 0.0f;
    float v = 0.0f;
    // The shape of the key that ends the interval decides the blend; the starting key's shape
    // matters only for its outgoing tangent or handle.
    switch (kb.shape) {
        case kTCB:
        case kHermite:
        case kBezier:
            v = HermiteSpline(u, ka.value, kb.value, outgoing(a, b), incoming(a, b));
            break;
        case kLinear:
            v = ka.value + u * (kb.value - ka.value);
            break;
        case kStepped:
            v = ka.value;
            break;
        case kBezier2D:
            v = Bez2(a, b, t);
            break;
        default:
            return 0.0f;
    }
    return toFloat(v + offset);
}

// Scales the tangent by this interval's share of the time from the previous key to b, so uneven
// spacing does not distort the speed. Keys at 0, 1 and 3 give the interval from 1 to 3 a scale of
// 2/3. The first key has no previous one and uses scale 1 and its own difference alone.
float QelModelEnvelopeInfo::outgoing(int k0, int k1) const {
    const QelModelEnvelopeKey& a = key(k0);
    const QelModelEnvelopeKey& b = key(k1);
    const float delta = b.time - a.time;
    const float d = b.value - a.value;
    const bool firstKey = k0 == 0;
    const QelModelEnvelopeKey& prev = key(firstKey ? k0 : k0 - 1);
    const float scale = firstKey ? 1.0f : ratio(delta, b.time - prev.time);
    switch (a.shape) {
        case kTCB: {
            // With all three at 0 both weights are 1: values 0, 1, 3 at times 0, 1, 2 give 0.5 *
            // (1 + 2) = 1.5 at the middle key.
            const float e = a.p[0], c = a.p[1], s = a.p[2];
            const float wa = (1 - e) * (1 + c) * (1 + s);
            const float wb = (1 - e) * (1 - c) * (1 - s);
            return firstKey ? wb * d : scale * (wa * (a.value - prev.value) + wb * d);
        }
        case kHermite:
        case kBezier:
            return a.p[1] * scale;
        case kLinear:
            return firstKey ? d : scale * ((a.value - prev.value) + d);
        case kBezier2D:
            // Stretches the handle's slope over the whole interval: a handle of 0.5 in time and 1
            // in value over a delta of 2 gives 4.
            return std::fabs(a.p[2]) > kTinyHandle ? a.p[3] * delta / a.p[2] : a.p[3] * delta / kTinyHandle;
        default:
            return 0.0f;
    }
}

// Mirrors outgoing at the interval's end, looking ahead to the next key: times 0, 1 and 4 give the
// interval from 0 to 1 a scale of 1/4. GetValue calls it only when b is TCB, Hermite or Bezier;
// intervals ending in a kBezier2D key go to Bez2.
float QelModelEnvelopeInfo::incoming(int k0, int k1) const {
    const QelModelEnvelopeKey& a = key(k0);
    const QelModelEnvelopeKey& b = key(k1);
    const float delta = b.time - a.time;
    const float d = b.value - a.value;
    const bool lastKey = k1 == count() - 1;
    const QelModelEnvelopeKey& next = key(lastKey ? k1 : k1 + 1);
    const float scale = lastKey ? 1.0f : ratio(delta, next.time - a.time);
    switch (b.shape) {
        case kTCB: {
            const float e = b.p[0], c = b.p[1], s = b.p[2];
            const float wa = (1 - e) * (1 - c) * (1 + s);
            const float wb = (1 - e) * (1 + c) * (1 - s);
            return lastKey ? wa * d : scale * (wa * d + wb * (next.value - b.value));
        }
        case kHermite:
        case kBezier:
            return b.p[0] * scale;
        case kLinear:
            return lastKey ? d : scale * (d + (next.value - b.value));
        default:
            return 0.0f;
    }
}

// Time is a curve too, so the parameter s that reaches t is found first and the value curve is
// then evaluated at s. Handles are offsets from their keys. A starting key of another shape has
// none, so its control point lies a third of the way along, in time and along its tangent: from
// time 1 to 4 that is 2.
float QelModelEnvelopeInfo::Bez2(int k0, int k1, float t) const {
    const QelModelEnvelopeKey& a = key(k0);
    const QelModelEnvelopeKey& b = key(k1);
    const float delta = b.time - a.time;
    const float x1 = a.shape == kBezier2D ? a.time + a.p[2] : a.time + delta / 3.0f;
    float lo = 0.0f;
    float hi = 1.0f;
    const float s = Bezier2_time(a.time, x1, b.time + b.p[0], b.time, t, lo, hi);
    const float y1 = a.shape == kBezier2D ? a.value + a.p[3] : a.value + outgoing(k0, k1) / 3.0f;
    return Bezier(a.value, y1, b.value + b.p[1], b.value, s);
}

// Unlike the search in GetValue this may return the last key. It also gives 0 for an envelope
// without keys, so check for that before indexing.
int QelModelEnvelopeInfo::CalcKeyIndex(float t) const {
    for (int i = count() - 1; i >= 0; --i) {
        if (key(i).time <= t) return i;
    }
    return 0;
}

// Defaults apply only to channels the item lacks; an envelope present without keys yields 0, even
// for scale. Envelopes past the ninth are ignored.
ScaleRotateTranslate QelModelSceneItem::GetMotion(float t) const {
    float v[kChannels] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    const int n = static_cast<int>(m_envelopes.size());
    for (int i = 0; i < kChannels && i < n; ++i) v[i] = m_envelopes[static_cast<size_t>(i)].GetValue(t);
    ScaleRotateTranslate out;
    out.translate = vector3(v[0], v[1], v[2]);
    out.rotate = RotateHPB(v[3], -v[4], v[5]);
    out.scale = vector3(v[6], v[7], v[8]);
    return out;
}

// Resets the name too, which makes GetFileName null and so marks a manager's slot as empty. A
// refused load clears only the items.
void QelModelScene::Initialize() {
    *this = QelModelScene();
}

void QelModelScene::Release() {
    Initialize();
}

void QelModelScene::SetFileName(const char* name) {
    m_fileName = qelmodel::copyName(name);
}

// Once the cursor is open, failures set why and break instead of returning, so CloseRomRead is
// reached on each path.
bool QelModelScene::LoadSceneData(const unsigned char* bytes, int size) {
    m_items.clear();
    m_refusal = "no bytes";
    if (bytes == nullptr || size < 0) return false;
    SetRomRead(bytes, 0, size);
    m_frameRate = RomReadIntBig();
    m_firstFrame = RomReadIntBig();
    m_lastFrame = RomReadIntBig();
    m_fourthValue = RomReadIntBig();
    const char* why = nullptr;
    const int items = readCount(kItemBytes, size);
    if (items < 0) why = "the item count does not fit the file";
    m_items.resize(static_cast<size_t>(items < 0 ? 0 : items));
    for (QelModelSceneItem& item : m_items) {
        // The breaks inside the envelope loop leave only that loop; this stops the remaining items
        // from being read.
        if (why != nullptr) break;
        item.m_name = qelmodel::readName();
        item.m_boneIndex = RomReadIntBig();
        const int e = readCount(kEnvelopeBytes, size);
        if (e < 0) {
            why = "an item's envelope count does not fit the file";
            break;
        }
        item.m_envelopes.resize(static_cast<size_t>(e));
        for (QelModelEnvelopeInfo& envelope : item.m_envelopes) {
            envelope.m_pre = RomReadIntBig();
            envelope.m_post = RomReadIntBig();
            const int k = readCount(kKeyBytes, size);
            if (k < 0) {
                why = "an envelope's key count does not fit the file";
                break;
            }
            envelope.m_keys.resize(static_cast<size_t>(k));
            for (QelModelEnvelopeKey& key : envelope.m_keys) {
                key.shape = RomReadIntBig();
                key.time = RomReadFloatBig();
                key.value = RomReadFloatBig();
                for (float& p : key.p) p = RomReadFloatBig();
            }
        }
    }
    // Counts are checked against minimum sizes only: an item with a 20-byte name needs at least 29
    // bytes, not 9. Reads can therefore still pass the end, which shows up here.
    if (why == nullptr && RomReadOverrun()) why = "the file is cut short";
    CloseRomRead();
    m_refusal = why;
    if (why != nullptr) {
        qelc_logPrint("motion: refused, %s", why);
        m_items.clear();
        return false;
    }
    return true;
}

bool QelModelScene::LoadSceneData(const char* path) {
    const bool ok =
        qelmodel::parseWholeFile(path, [this](const unsigned char* b, int n) { return LoadSceneData(b, n); });
    // Set only on success, so a failed load leaves the earlier name in place.
    if (ok) SetFileName(path);
    return ok;
}

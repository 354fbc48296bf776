/*
 * Plays effects out of a fixed array of instances, which sit either on a free stack or on a doubly
 * linked active list and use the same m_next link for both. Play checks the bank and effect, moves
 * the top of the free stack to the active tail and fills it in; Run steps instances until their
 * finished bit leads to FreeEffect, which puts them back. The per-layer queries read the bank's
 * bytes through m_record, so those bytes must outlive the instances playing from them. Create has
 * to come before Play, because without a pool the free stack is empty.
 */
#include "engine/framework/QelEffectManager.h"

#include <cassert>
#include <climits>
#include <cstddef>

#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"

void EffectData::Initialize() {
    *this = EffectData();
}

void EffectData::Run() {
    if (m_record == nullptr) return;
    // The test comes before the count, so every frame below the limit gets its turn. At speed 0.5
    // with 3 frames, m_frame 5 scales to 2 and passes, and m_frame 6 scales to 3 and sets the bit.
    if (QelEffectToInt(static_cast<float>(m_frame) * m_speed) >= GetFrameMax()) m_flags |= kFinished;
    // Signed overflow is undefined, so the counter stops at INT_MAX.
    if (m_frame < INT_MAX) ++m_frame;
}

int EffectData::GetFrameMax() const {
    return m_record != nullptr ? QelEffectBank::FrameCount(m_record) : 0;
}

int EffectData::GetLayerCount() const {
    return m_record != nullptr ? QelEffectBank::LayerCount(m_record) : 0;
}

int EffectData::CalcLayerFrame() const {
    // Without the loop flag the result is not limited and can pass the frame count. With it, frame
    // 7 at speed 1.5 gives 10, and 10 modulo 4 frames gives 2.
    int f = QelEffectToInt(static_cast<float>(m_frame) * m_speed);
    const int frames = GetFrameMax();
    if ((m_flags & kLoop) && frames > 0) {
        f %= frames;
        // The remainder takes the sign of the dividend, so a negative frame needs one more length:
        // -3 % 8 is -3, which becomes 5.
        if (f < 0) f += frames;
    }
    return f;
}

const uint8_t* EffectData::layer(int i) const {
    // The assertion is gone when NDEBUG is defined, so callers must keep i in range themselves.
    assert(m_record != nullptr && i >= 0 && i < GetLayerCount());
    return QelEffectBank::Layer(m_record, i);
}

int EffectData::GetDataIndex(int i) const {
    return QelEffectBank::DataIndex(layer(i));
}

int EffectData::GetBlendMode(int i) const {
    return QelEffectBank::Blend(layer(i));
}

int EffectData::CalcFieldCount(int i, int track) const {
    return QelEffectBank::FieldCount(QelEffectBank::LayerType(layer(i)), track);
}

int EffectData::CalcPitch(int i, int track) const {
    return QelEffectBank::Pitch(QelEffectBank::LayerType(layer(i)), track);
}

int EffectData::CalcLoop(int i, int track, int frame) const {
    return QelEffectBank::Loop(QelEffectBank::Track(layer(i), track), frame);
}

int EffectData::FindKey(int i, int track, int frame) const {
    return QelEffectBank::FindKey(QelEffectBank::Track(layer(i), track), CalcPitch(i, track), frame);
}

bool EffectData::InterpolateKey(int i, int track, int frame, float* values, int n) const {
    // The track decides how many values exist, so a larger n is cut down to that. The frame goes
    // through CalcLoop first, whereas FindKey takes its frame as given.
    const int fields = CalcFieldCount(i, track);
    return QelEffectBank::Interpolate(QelEffectBank::Track(layer(i), track), CalcPitch(i, track),
                                      CalcLoop(i, track, frame), values, n < fields ? n : fields);
}

QelEffectManager::~QelEffectManager() {
    Release();
}

void QelEffectManager::Initialize() {
    m_bankCount = 0;
    m_poolSize = 0;
    m_banks = nullptr;
    m_pool = nullptr;
    m_activeHead = nullptr;
    m_activeTail = nullptr;
    m_freeHead = nullptr;
    m_activeCount = 0;
}

void QelEffectManager::Create(int banks, int poolSize) {
    // Every pointer handed out by an earlier Play is dead after this.
    Release();
    m_bankCount = banks > 0 ? banks : 0;
    m_poolSize = poolSize > 0 ? poolSize : 0;
    m_banks = m_bankCount > 0 ? new Bank[m_bankCount] : nullptr;
    m_pool = m_poolSize > 0 ? new EffectData[m_poolSize] : nullptr;
    ResetWork();
}

void QelEffectManager::Release() {
    // Deleting null does nothing and Initialize nulls both pointers, so the destructor can follow
    // an explicit Release without freeing twice.
    delete[] m_banks;
    delete[] m_pool;
    Initialize();
}

void QelEffectManager::ResetWork() {
    // The heads are cleared first because AddFreeList links each instance onto m_freeHead. Pushing
    // in index order leaves the last one on top: a pool of 3 hands out index 2, then 1, then 0.
    m_activeHead = nullptr;
    m_activeTail = nullptr;
    m_freeHead = nullptr;
    m_activeCount = 0;
    for (int i = 0; i < m_poolSize; ++i) {
        // This has to precede AddFreeList, which asserts that the instance is not active.
        m_pool[i].Initialize();
        AddFreeList(&m_pool[i]);
    }
}

const QelEffectBank* QelEffectManager::GetBank(int bank) const {
    return bank >= 0 && bank < m_bankCount ? &m_banks[bank].effects : nullptr;
}

bool QelEffectManager::SetBuffer(int bank, const uint8_t* bytes, int size) {
    if (bank < 0 || bank >= m_bankCount) return false;
    // Instances already playing keep the m_record they were set up with; only later plays see the
    // new bytes.
    return m_banks[bank].effects.Set(bytes, size);
}

void QelEffectManager::SetTextureList(int bank, QelTexture* list, int base, int count) {
    if (bank < 0 || bank >= m_bankCount) return;
    // The range is not checked here but in SetupEffect, on each play. Instances already playing
    // keep their lists.
    m_banks[bank].textures = list;
    m_banks[bank].textureBase = base;
    m_banks[bank].textureCount = count;
}

void QelEffectManager::SetUVList(int bank, UVList* list, int base, int count) {
    if (bank < 0 || bank >= m_bankCount) return;
    m_banks[bank].lists = list;
    m_banks[bank].uvBase = base;
    m_banks[bank].uvCount = count;
}

int QelEffectManager::CalcPlayFrame(int bank, int effect) const {
    const QelEffectBank* b = GetBank(bank);
    const uint8_t* record = b != nullptr ? b->GetRecord(effect) : nullptr;
    return record != nullptr ? QelEffectBank::FrameCount(record) : -1;
}

int QelEffectManager::CalcEffectStartPosition(int bank, int effect) const {
    const QelEffectBank* b = GetBank(bank);
    return b != nullptr ? b->GetRecordOffset(effect) : -1;
}

bool QelEffectManager::SetupEffect(EffectData& e, int bank, int effect, int flags, int group,
                                   int textureOffset, int uvOffset) {
    const QelEffectBank* b = GetBank(bank);
    const uint8_t* record = b != nullptr ? b->GetRecord(effect) : nullptr;
    // Nothing has been written to e yet, which is what leaves it untouched on failure.
    if (record == nullptr) return false;
    const Bank& k = m_banks[bank];
    e.m_drawGroup = group;
    e.m_manager = this;
    e.m_record = record;
    e.m_bank = bank;
    // Flags are added to those already set, and m_frame is not reset. Pool instances come in with
    // defaults; an instance owned by the caller needs Initialize first if it is to start afresh.
    e.m_flags |= flags;
    // An index outside the array gives no list.
    auto place = [](auto* array, int base, int count, int offset, auto*& list, int& remaining) {
        // The sum is taken in 64 bits so that it cannot overflow. Base 4 and offset 3 in an array
        // of 10 give entry 7 with 3 entries remaining.
        const int64_t at = int64_t{base} + offset;
        list = nullptr;
        remaining = 0;
        // A negative base means no list even if the offset would bring the sum back into range, as
        // with an unset base of -1 and offset 1.
        if (array == nullptr || base < 0 || at < 0 || at >= count) return;
        list = array + at;
        remaining = count - static_cast<int>(at);
    };
    place(k.textures, k.textureBase, k.textureCount, textureOffset, e.m_textureList, e.m_textureListCount);
    place(k.lists, k.uvBase, k.uvCount, uvOffset, e.m_uvList, e.m_uvListCount);
    return true;
}

EffectData* QelEffectManager::Play(int bank, int effect, int flags, int group, int textureOffset,
                                   int uvOffset) {
    // Both reasons to fail are tested before an instance leaves the free stack. AllocEffect and
    // SetupEffect therefore succeed below, and no instance is stranded half set up.
    if (CalcPlayFrame(bank, effect) < 0 || m_freeHead == nullptr) return nullptr;
    EffectData* e = AllocEffect();
    SetupEffect(*e, bank, effect, flags, group, textureOffset, uvOffset);
    return e;
}

EffectData* QelEffectManager::AllocEffect() {
    EffectData* e = m_freeHead;
    if (e == nullptr) return nullptr;
    // The free link must be read before m_next is reused for the active list.
    m_freeHead = e->m_next;
    e->m_prev = m_activeTail;
    e->m_next = nullptr;
    if (m_activeTail != nullptr) {
        m_activeTail->m_next = e;
    } else {
        m_activeHead = e;
    }
    m_activeTail = e;
    e->m_active = true;
    ++m_activeCount;
    return e;
}

void QelEffectManager::AddFreeList(EffectData* e) {
    assert(e != nullptr && !e->m_active);
    e->m_prev = nullptr;
    e->m_next = m_freeHead;
    m_freeHead = e;
}

bool QelEffectManager::owns(const EffectData* e) const {
    if (e == nullptr || m_pool == nullptr) return false;
    // Comparing pointers into different arrays with < is unspecified, so the range test is done on
    // integers.
    const uintptr_t p = reinterpret_cast<uintptr_t>(e);
    const uintptr_t first = reinterpret_cast<uintptr_t>(m_pool);
    return p >= first && p < first + sizeof(EffectData) * static_cast<size_t>(m_poolSize);
}

void QelEffectManager::unlink(EffectData* e) {
    // A missing neighbour means e is at that end of the list, so the head or tail moves instead.
    if (e->m_prev != nullptr) {
        e->m_prev->m_next = e->m_next;
    } else {
        m_activeHead = e->m_next;
    }
    if (e->m_next != nullptr) {
        e->m_next->m_prev = e->m_prev;
    } else {
        m_activeTail = e->m_prev;
    }
}

// Callers may hold a pointer that Run already freed: an instance that is not
// active is left alone, so the lists stay whole.
void QelEffectManager::FreeEffect(EffectData* e) {
    // Ownership is tested before m_active is read, so a foreign pointer is never followed. A freed
    // instance is still pool memory and can be read.
    if (m_activeCount <= 0 || !owns(e) || !e->m_active) return;
    unlink(e);
    // Only after unlink, since this wipes the links unlink needs. It also clears m_active, as
    // AddFreeList requires.
    e->Initialize();
    AddFreeList(e);
    --m_activeCount;
}

void QelEffectManager::Run() {
    for (EffectData* e = m_activeHead; e != nullptr;) {
        // Saved up front because FreeEffect points m_next at the free stack, and following it
        // would leave the active list.
        EffectData* next = e->m_next;
        if (!(e->m_flags & (EffectData::kHidden | EffectData::kOneShot))) {
            // With 2 frames at speed 1, runs one and two step the instance, run three marks it
            // finished and run four frees it.
            if (!(e->m_flags & EffectData::kFinished)) {
                e->Run();
            } else if (!(e->m_flags & EffectData::kKeep)) {
                FreeEffect(e);
            }
        }
        e = next;
    }
}

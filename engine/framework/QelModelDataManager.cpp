/*
 * Keeps two tables of slots, one for models and one for motions, each paired with reference counts
 * at the same indexes. The load, get and release methods choose a table and pass it to shared
 * templates, which find the slot by name and then fill it, count it up or release it. Create must
 * run first, since loading into an empty table gives null. Each load or get that returns a pointer
 * adds one reference and so needs its own release.
 */
#include "engine/framework/QelModelDataManager.h"

#include <cstring>

#include "engine/framework/QelFileManager.h"

namespace {

// Two nulls do not match, so a null name finds no slot, and get, drop and countOf treat it as
// unknown.
bool sameName(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The slot of a name, or of the last empty slot seen (returned as a
// negative: -1 - index); -1 - size when there is neither.
template <class Slot>
int findSlot(const std::vector<std::unique_ptr<Slot>>& slots, const char* name) {
    // With 4 slots of which 1 and 3 are empty, an unknown name gives -1 - 3 = -4, which load turns
    // back into 3. With none empty it gives -5, which load turns into 4, past the end, and returns
    // null.
    int empty = -1;
    for (size_t i = 0; i < slots.size(); ++i) {
        const char* slotName = slots[i]->GetFileName();
        if (sameName(slotName, name)) return static_cast<int>(i);
        if (slotName == nullptr) empty = static_cast<int>(i);
    }
    return empty >= 0 ? -1 - empty : -1 - static_cast<int>(slots.size());
}

bool parse(QelModelData& slot, const bytearray& bytes) {
    return slot.LoadModelData(bytes.data, bytes.size);
}
bool parse(QelModelScene& slot, const bytearray& bytes) {
    return slot.LoadSceneData(bytes.data, bytes.size);
}
bool loadByPath(QelModelData& slot, const char* name) {
    return slot.LoadModelData(name);
}
bool loadByPath(QelModelScene& slot, const char* name) {
    return slot.LoadSceneData(name);
}

template <class Slot>
Slot* load(std::vector<std::unique_ptr<Slot>>& slots, std::vector<int>& counts, const char* name,
           QelFileManager* pack) {
    if (slots.empty() || name == nullptr) return nullptr;
    const int at = findSlot(slots, name);
    if (at >= 0) {
        ++counts[static_cast<size_t>(at)];
        return slots[static_cast<size_t>(at)].get();
    }
    const size_t empty = static_cast<size_t>(-1 - at);
    if (empty >= slots.size()) return nullptr;
    Slot& slot = *slots[empty];
    bool ok = false;
    if (pack != nullptr) {
        bytearray file = pack->LoadFile(name);
        if (file.data != nullptr) ok = parse(slot, file);
        // Freed whether or not parse accepted the bytes, so a slot must not keep pointers into
        // them.
        file.free();
    } else {
        ok = loadByPath(slot, name);
    }
    // A refused file may leave the slot half filled; releasing it and leaving its count alone
    // keeps it free for the next name.
    if (!ok) {
        slot.Release();
        return nullptr;
    }
    // parse gets only the bytes. Without the name set here, findSlot would still take the slot for
    // empty and a later load could overwrite it.
    slot.SetFileName(name);
    counts[empty] = 1;
    return &slot;
}

// Does not load: an unknown name gives null and changes no count.
template <class Slot>
Slot* get(std::vector<std::unique_ptr<Slot>>& slots, std::vector<int>& counts, const char* name) {
    const int at = findSlot(slots, name);
    if (at < 0) return nullptr;
    ++counts[static_cast<size_t>(at)];
    return slots[static_cast<size_t>(at)].get();
}

// From a count of 3, two calls only lower it and the third empties the slot. The name may point
// into the slot itself, as when releasing by reference, so it must not be read after Release.
template <class Slot>
void drop(std::vector<std::unique_ptr<Slot>>& slots, std::vector<int>& counts, const char* name) {
    const int at = findSlot(slots, name);
    if (at < 0) return;
    int& count = counts[static_cast<size_t>(at)];
    if (count <= 1) {
        slots[static_cast<size_t>(at)]->Release();
        count = 0;
    } else {
        --count;
    }
}

template <class Slot>
int countOf(const std::vector<std::unique_ptr<Slot>>& slots, const std::vector<int>& counts,
            const char* name) {
    const int at = findSlot(slots, name);
    return at >= 0 ? counts[static_cast<size_t>(at)] : 0;
}

// Replacing the slots destroys their contents whatever the counts, so pointers handed out earlier
// become invalid.
template <class Slot>
void makeSlots(std::vector<std::unique_ptr<Slot>>& slots, std::vector<int>& counts, int n) {
    slots.clear();
    for (int i = 0; i < n; ++i) slots.push_back(std::make_unique<Slot>());
    counts.assign(slots.size(), 0);
}

}  // namespace

void QelModelDataManager::Initialize() {
    m_models.clear();
    m_modelCounts.clear();
    m_motions.clear();
    m_motionCounts.clear();
}

void QelModelDataManager::Create(int models, int motions) {
    makeSlots(m_models, m_modelCounts, models);
    makeSlots(m_motions, m_motionCounts, motions);
}

void QelModelDataManager::Release() {
    Initialize();
}

QelModelData* QelModelDataManager::LoadModelData(const char* name, QelFileManager* pack) {
    return load(m_models, m_modelCounts, name, pack);
}

QelModelData* QelModelDataManager::GetModelData(const char* name) {
    return get(m_models, m_modelCounts, name);
}

void QelModelDataManager::ReleaseModelData(const char* name) {
    drop(m_models, m_modelCounts, name);
}

void QelModelDataManager::ReleaseModelData(QelModelData& model) {
    drop(m_models, m_modelCounts, model.GetFileName());
}

QelModelScene* QelModelDataManager::LoadSceneData(const char* name, QelFileManager* pack) {
    return load(m_motions, m_motionCounts, name, pack);
}

QelModelScene* QelModelDataManager::GetSceneData(const char* name) {
    return get(m_motions, m_motionCounts, name);
}

void QelModelDataManager::ReleaseSceneData(const char* name) {
    drop(m_motions, m_motionCounts, name);
}

void QelModelDataManager::ReleaseSceneData(QelModelScene& motion) {
    drop(m_motions, m_motionCounts, motion.GetFileName());
}

int QelModelDataManager::GetModelCount(const char* name) const {
    return countOf(m_models, m_modelCounts, name);
}

int QelModelDataManager::GetSceneCount(const char* name) const {
    return countOf(m_motions, m_motionCounts, name);
}

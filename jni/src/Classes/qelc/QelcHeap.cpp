#include "qelc/QelcHeap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The header is 16 bytes so that every block keeps the 16-byte alignment the
// compiler assumes for fresh memory; the {heap id, size} record sits in the 8
// bytes just before the caller's pointer.
constexpr size_t kHeaderSize = 16;

struct BlockRecord {
    int32_t heapId;
    int32_t size;
};
static_assert(sizeof(BlockRecord) == 8, "block record is two 32-bit fields");

// Only read for diagnostics; relaxed atomics keep the two threads that
// allocate (rendering and audio callback) free of a data race.
std::atomic<int32_t> g_bytesInUse{0};
std::atomic<int32_t> g_blocksInUse{0};

BlockRecord* recordOf(void* user) {
    return reinterpret_cast<BlockRecord*>(static_cast<unsigned char*>(user) - sizeof(BlockRecord));
}
void* baseOf(void* user) {
    return static_cast<unsigned char*>(user) - kHeaderSize;
}
void* userOf(void* base) {
    return static_cast<unsigned char*>(base) + kHeaderSize;
}

bool sizeFits(size_t size) {
    return size <= static_cast<size_t>(INT32_MAX);
}

}  // namespace

void* qelc_malloc(size_t size, const char* tag) {
    return qelc_mallocHeap(0, size, tag);
}

void* qelc_mallocHeap(int heapId, size_t size, const char* /*tag*/) {
    if (!sizeFits(size)) return nullptr;
    void* base = std::calloc(1, size + kHeaderSize);
    if (base == nullptr) return nullptr;
    void* user = userOf(base);
    BlockRecord rec = {heapId, static_cast<int32_t>(size)};
    std::memcpy(recordOf(user), &rec, sizeof rec);
    g_bytesInUse.fetch_add(rec.size, std::memory_order_relaxed);
    g_blocksInUse.fetch_add(1, std::memory_order_relaxed);
    return user;
}

void* qelc_realloc(void* p, size_t size) {
    if (p == nullptr || !sizeFits(size)) return nullptr;
    BlockRecord rec;
    std::memcpy(&rec, recordOf(p), sizeof rec);
    void* base = std::realloc(baseOf(p), size + kHeaderSize);
    if (base == nullptr) return nullptr;
    void* user = userOf(base);
    int32_t oldSize = rec.size;
    rec.size = static_cast<int32_t>(size);
    std::memcpy(recordOf(user), &rec, sizeof rec);
    g_bytesInUse.fetch_add(rec.size - oldSize, std::memory_order_relaxed);
    return user;
}

void* qelc_reallocHeap(void* p, size_t size) {
    return qelc_realloc(p, size);
}

void qelc_free(void* p) {
    if (p == nullptr) return;
    BlockRecord rec;
    std::memcpy(&rec, recordOf(p), sizeof rec);
    g_bytesInUse.fetch_sub(rec.size, std::memory_order_relaxed);
    g_blocksInUse.fetch_sub(1, std::memory_order_relaxed);
    std::free(baseOf(p));
}

void qelc_freeHeap(void* p) {
    qelc_free(p);
}

void qelc_memoy_get_info(int* bytes, int* blocks) {
    if (bytes != nullptr) *bytes = g_bytesInUse.load(std::memory_order_relaxed);
    if (blocks != nullptr) *blocks = g_blocksInUse.load(std::memory_order_relaxed);
}

void* qelc_zip_alloc(void* /*opaque*/, unsigned int items, unsigned int size) {
    size_t total = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(items), static_cast<size_t>(size), &total)) return nullptr;
    return qelc_malloc(total, "zip_alloc");
}

void qelc_zip_free(void* /*opaque*/, void* p) {
    qelc_free(p);
}

/*
 * Checks the engine heap through its own running totals: every test takes a snapshot of bytes and
 * live blocks, allocates, resizes or frees, and then expects the totals to be back at the
 * snapshot. Working with differences keeps the tests independent of whatever else is alive on the
 * heap. The last test drives zlib through the same allocators, so that its internal state shows up
 * in, and has to leave, the same totals.
 */
#include "qelc/QelcHeap.h"
#include "qelc/QelcLibUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

// The exhaustion tests ask for impossible sizes; under the address sanitizer
// such a request must come back as null (as it does from the system
// allocator) instead of stopping the process.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

struct Totals {
    int bytes = 0;
    int blocks = 0;
};

Totals totals() {
    Totals t;
    qelc_memoy_get_info(&t.bytes, &t.blocks);
    return t;
}

// A length of 0 gives true without touching p, so the size-0 block passes the zero check with
// nothing read.
bool allZero(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

bool aligned16(const void* p) {
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

TEST(EngineHeap, BlocksAreZeroFilledAlignedAndCounted) {
    const Totals before = totals();
    std::vector<void*> blocks;
    size_t sum = 0;
    for (size_t size :
         {size_t(0), size_t(1), size_t(7), size_t(16), size_t(33), size_t(4096), size_t(100000)}) {
        // Dirty the allocator's free lists first so that the zero fill is ours.
        void* junk = qelc_malloc(size, "junk");
        ASSERT_NE(junk, nullptr);
        std::memset(junk, 0xA5, size);
        qelc_free(junk);

        void* p = qelc_mallocHeap(0, size, nullptr);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_TRUE(aligned16(p)) << size;
        EXPECT_TRUE(allZero(p, size)) << size;
        // All earlier blocks are still held, so a repeated address, even for the size-0 block,
        // would mean that two owners share memory.
        for (void* q : blocks) EXPECT_NE(p, q);
        blocks.push_back(p);
        sum += size;
    }
    Totals during = totals();
    // The bytes counted are the sizes asked for, without header or rounding:
    // 0+1+7+16+33+4096+100000 = 104153. The size-0 block adds nothing here but still counts as one
    // of the seven blocks.
    EXPECT_EQ(during.bytes - before.bytes, static_cast<int>(sum));
    EXPECT_EQ(during.blocks - before.blocks, static_cast<int>(blocks.size()));

    for (void* p : blocks) qelc_freeHeap(p);
    Totals after = totals();
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.blocks, before.blocks);
}

TEST(EngineHeap, NullAndOversizedRequests) {
    const Totals before = totals();
    qelc_free(nullptr);
    qelc_freeHeap(nullptr);
    // Unlike the standard realloc, a null block is refused rather than treated as a fresh
    // allocation.
    EXPECT_EQ(qelc_realloc(nullptr, 16), nullptr);
    // 2147483648 fits in size_t but not in the int byte total, so it has to be refused before it
    // is counted.
    EXPECT_EQ(qelc_malloc(size_t(INT32_MAX) + 1, "big"), nullptr);
    EXPECT_EQ(qelc_malloc(SIZE_MAX, "big"), nullptr);
    EXPECT_EQ(qelc_zip_alloc(nullptr, 0x10000, 0x10000), nullptr);  // 2^32: past the size field
    // With a four-byte size_t the product of count and size wraps, so the refusal has to come from
    // a check of the multiplication and not of its result.
    if (sizeof(size_t) == 4) {
        EXPECT_EQ(qelc_zip_alloc(nullptr, 0xFFFFFFFFu, 2), nullptr);
    }
    Totals after = totals();
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.blocks, before.blocks);

    // Either output pointer may be null on its own. No block count can be -1, so the comparison
    // also shows that the other one was written.
    int onlyBlocks = -1;
    qelc_memoy_get_info(nullptr, &onlyBlocks);
    EXPECT_EQ(onlyBlocks, before.blocks);
}

TEST(EngineHeap, ReallocKeepsContentsAndMovesTheByteTotal) {
    const Totals before = totals();
    unsigned char* p = static_cast<unsigned char*>(qelc_malloc(10, "t"));
    ASSERT_NE(p, nullptr);
    // The values run from 1 to 10, never 0, so that kept contents cannot be mistaken for
    // zero-filled memory.
    for (int i = 0; i < 10; ++i) p[i] = static_cast<unsigned char>(i + 1);

    unsigned char* q = static_cast<unsigned char*>(qelc_reallocHeap(p, 5000));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(aligned16(q));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(q[i], i + 1);
    // The new size replaces the old one in the total: 5000, not 5010, and still a single block
    // even if the data moved.
    EXPECT_EQ(totals().bytes - before.bytes, 5000);
    EXPECT_EQ(totals().blocks - before.blocks, 1);

    q = static_cast<unsigned char*>(qelc_realloc(q, 3));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q[2], 3);
    EXPECT_EQ(totals().bytes - before.bytes, 3);

    // A refused resize leaves the old block valid and counted as it was.
    EXPECT_EQ(qelc_realloc(q, size_t(INT32_MAX) + 1), nullptr);
    EXPECT_EQ(q[0], 1);
    EXPECT_EQ(totals().bytes - before.bytes, 3);

    qelc_free(q);
    EXPECT_EQ(totals().bytes, before.bytes);
    EXPECT_EQ(totals().blocks, before.blocks);
}

TEST(EngineHeap, TotalsStayExactWhenTwoThreadsAllocate) {
    // The rendering thread and the audio callback allocate at the same time; an
    // update lost between them would leave the totals off once both are done.
    const Totals before = totals();
    // Each round changes the totals by different amounts: with base 8, a takes 8 to 71 bytes and
    // grows to 108, while b takes 16. Lost updates therefore have little chance of cancelling out.
    auto work = [](size_t base) {
        for (int i = 0; i < 20000; ++i) {
            void* a = qelc_malloc(base + static_cast<size_t>(i % 64), "t");
            void* b = qelc_malloc(base * 2, "t");
            void* c = qelc_realloc(a, base + 100);
            qelc_free(b);
            // A failed resize leaves a with the caller, so whichever pointer is valid is freed and
            // the round ends balanced.
            qelc_free(c != nullptr ? c : a);
        }
    };
    std::thread one(work, 8);
    std::thread two(work, 24);
    one.join();
    two.join();
    const Totals after = totals();
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.blocks, before.blocks);
}

TEST(ZlibOnEngineHeap, InflatesThroughTheEngineAllocatorsAndGivesEverythingBack) {
    std::vector<unsigned char> input(20000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<unsigned char>((i * 7) ^ (i >> 5));
    // compressBound gives the worst-case size for the buffer. compress2 then overwrites packedSize
    // with the real length, which later feeds avail_in.
    uLongf packedSize = compressBound(input.size());
    std::vector<unsigned char> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, input.data(), input.size(), 9), Z_OK);

    const Totals before = totals();
    z_stream zs;
    std::memset(&zs, 0xCC, sizeof zs);  // the set-up must clear whatever was there
    ASSERT_TRUE(qelc_zlib_inflateInit(&zs));
    EXPECT_GT(totals().blocks, before.blocks);  // zlib's state lives on the engine heap

    // The 16 spare bytes mean that inflate stops because the stream ended, not because the output
    // was full.
    std::vector<unsigned char> output(input.size() + 16);
    // The second round runs on the same stream after a reset. total_out must again be 20000, not
    // 40000, which shows that the reset cleared the counters as well as the state.
    for (int round = 0; round < 2; ++round) {
        zs.next_in = packed.data();
        zs.avail_in = static_cast<uInt>(packedSize);
        zs.next_out = output.data();
        zs.avail_out = static_cast<uInt>(output.size());
        ASSERT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END) << round;
        ASSERT_EQ(zs.total_out, input.size());
        EXPECT_EQ(0, std::memcmp(output.data(), input.data(), input.size()));
        ASSERT_TRUE(qelc_zlib_inflateReset(&zs));
    }
    EXPECT_TRUE(qelc_zlib_inflateEnd(&zs));
    EXPECT_EQ(totals().blocks, before.blocks);
    EXPECT_EQ(totals().bytes, before.bytes);

    EXPECT_FALSE(qelc_zlib_inflateInit(nullptr));
    EXPECT_FALSE(qelc_zlib_inflateReset(nullptr));
    EXPECT_FALSE(qelc_zlib_inflateEnd(nullptr));
}

}  // namespace

// The engine heap against the system allocator: a batch of blocks of mixed
// sizes allocated, touched and given back in a scrambled order.
#include "qelc/QelcHeap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kBlocks = 512;

// The fixed seed gives both benchmarks the same sizes and the same order of freeing, in each run.
struct Workload {
    std::vector<size_t> sizes;
    std::vector<int> freeOrder;
    Workload() {
        uint32_t x = 12345;
        auto next = [&x] {
            x = x * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short periods, so they are dropped.
            return x >> 8;
        };
        // Mostly small objects, some buffers, a few large blocks.
        for (int i = 0; i < kBlocks; ++i) {
            uint32_t r = next() % 100;
            // 70 in 100 draws give 8-127 bytes, 25 give 128-2175 and 5 give 4096-64095.
            size_t size = r < 70 ? 8 + next() % 120 : r < 95 ? 128 + next() % 2048 : 4096 + next() % 60000;
            sizes.push_back(size);
            freeOrder.push_back(i);
        }
        // A Fisher-Yates shuffle; the modulus i + 1 lets an entry stay where it is.
        for (int i = kBlocks - 1; i > 0; --i) std::swap(freeOrder[i], freeOrder[next() % (i + 1)]);
    }
};

const Workload& workload() {
    static Workload w;
    return w;
}

void BM_EngineHeap(benchmark::State& state) {
    const Workload& w = workload();
    std::vector<void*> blocks(kBlocks, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < kBlocks; ++i) {
            blocks[i] = qelc_malloc(w.sizes[i], "bench");
            // The smallest size is 8, so the first byte exists in each block.
            static_cast<unsigned char*>(blocks[i])[0] = 1;
        }
        benchmark::ClobberMemory();
        for (int i : w.freeOrder) qelc_free(blocks[i]);
    }
    // One item is a block's whole life: allocated, touched and freed.
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_EngineHeap);

void BM_SystemMallocFree(benchmark::State& state) {
    const Workload& w = workload();
    std::vector<void*> blocks(kBlocks, nullptr);
    for (auto _ : state) {
        for (int i = 0; i < kBlocks; ++i) {
            blocks[i] = std::malloc(w.sizes[i]);
            static_cast<unsigned char*>(blocks[i])[0] = 1;
        }
        benchmark::ClobberMemory();
        for (int i : w.freeOrder) std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_SystemMallocFree);

}  // namespace

BENCHMARK_MAIN();

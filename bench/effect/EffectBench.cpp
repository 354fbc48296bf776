// Effects: checking a bank of 198 effects when it is set, and one logic and
// drawn frame of a full pool (256 instances of the sample effects, looping)
// run and painted through the facade on the shared GL context.
#include <benchmark/benchmark.h>

#include <GLES/gl.h>

#include <vector>

#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "qelc/QelcDevice.h"
#include "tests/support/TestGlContext.h"
#include "tools/content/formats/effect_writers.h"
#include "tools/content/formats/image_writers.h"

namespace {

// Repeats the sample set 22 times, so the bank holds many records without needing more sample
// data.
std::vector<uint8_t> bigBank() {
    std::vector<vesk::content::EffectDesc> descs;
    for (int i = 0; i < 22; ++i)
        for (const vesk::content::EffectDesc& e : vesk::content::sampleEffects()) descs.push_back(e);
    return vesk::content::buildEffectBank(descs);
}

void BM_CheckBank(benchmark::State& state) {
    const std::vector<uint8_t> bytes = bigBank();
    QelEffectBank bank;
    for (auto _ : state) {
        bank.Set(bytes.data(), static_cast<int>(bytes.size()));
        // Reading a record back gives the check a visible result, which the compiler then has to
        // keep.
        benchmark::DoNotOptimize(bank.GetRecord(0));
    }
}
BENCHMARK(BM_CheckBank);

void BM_RunAndPaintAFullPool(benchmark::State& state) {
    vesk_test::TestGlContext* gl = vesk_test::TestGlContext::shared();
    if (!gl->valid()) {
        state.SkipWithError("no OpenGL ES 1.1 context");
        return;
    }
    qelc::QelcDevice::initialize();
    qelc::QelcDevice::setScreenSize(64, 64);
    const std::vector<uint8_t> bytes = bigBank();
    QelTexture texture;
    texture.CreateTexture(16, 16);
    UVList list;
    const std::vector<uint8_t> uv = vesk::content::buildUvBank({{0, {{0, 0, 8, 8}, {8, 0, 8, 8}}}});
    list.Load(uv.data(), static_cast<int>(uv.size()), 10);
    list.SetTexture(&texture);
    // Declared after the bytes, the texture and the list it is given, so it is destroyed before
    // them.
    QelEffectManager manager;
    manager.Create(1, 256);
    manager.SetBuffer(0, bytes.data(), static_cast<int>(bytes.size()));
    manager.SetUVList(0, &list, 0, 1);
    const int effects = manager.GetBank(0)->GetEffectCount();
    // Plays until the free list is empty. The counter also advances when Play returns null, so the
    // next round tries the next effect.
    for (int i = 0; manager.GetFreeHead() != nullptr; ++i) {
        EffectData* e = manager.Play(0, i % effects, EffectData::kLoop | EffectData::kKeep, 0, 0, 0);
        if (e != nullptr)
            e->m_position = vector3(static_cast<float>(i % 64), static_cast<float>(i / 4 % 64), 0);
    }
    QelGraphics3D g;
    g.SetMatrixMode(1);
    g.Ortho(0, 64, 64, 0, -1, 1);
    g.SetMatrixMode(0);
    for (auto _ : state) {
        manager.Run();
        manager.Paint(g, 0, nullptr);
        // Waits until GL has carried out the drawing, so the time covers more than queuing the
        // commands.
        glFinish();
    }
    // Shows whether the pool was still full after the timed frames.
    state.counters["instances"] = manager.GetActiveCount();
}
BENCHMARK(BM_RunAndPaintAFullPool)->Unit(benchmark::kMicrosecond);

}  // namespace

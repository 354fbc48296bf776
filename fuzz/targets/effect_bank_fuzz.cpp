// An effect bank set into a manager, every effect played, run for a few
// frames, its tracks evaluated and drawn through the facade (with a draw log,
// no GL context needed), then the bank's vesk-content dump.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/framework/QelDrawLog.h"
#include "engine/framework/QelEffectManager.h"
#include "engine/framework/QelGraphics3D.h"
#include "engine/framework/QelTexture.h"
#include "engine/framework/UVList.h"
#include "fuzz/DumpFormat.h"

namespace {

// Takes each draw event and keeps nothing, since the target wants the drawing code run and not its
// output.
class Quiet : public QelDrawLog {
  public:
    void onDraw(const QelDrawEvent&) override {}
};

}  // namespace

// Fixtures are built once, then each input gets its own manager, which plays, steps, draws and
// frees one effect at a time. The dump at the end reads the raw bytes again, independent of what
// the manager made of them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    static QelTexture texture;
    static UVList lists[2];
    static bool once = false;
    // The texture and lists outlive a single run, so they are filled on the first call only. Just
    // lists[0] is loaded; lists[1] stays as constructed, though the manager is given both.
    if (!once) {
        texture.CreateTexture(8, 8);
        static const uint8_t kList[] = {0, 0, 0, 2, 0, 0, 0, 0, 0, 4, 0, 4, 0, 1, 0, 1, 0, 2, 0, 2};
        lists[0].Load(kList, sizeof kList, 0);
        lists[0].SetTexture(&texture);
        once = true;
    }
    QelEffectManager manager;
    manager.Create(1, 4);
    manager.SetUVList(0, lists, 0, 2);
    manager.SetTextureList(0, &texture, 0, 1);
    manager.SetBuffer(0, data, static_cast<int>(size));
    const QelEffectBank* bank = manager.GetBank(0);
    QelGraphics3D g;
    Quiet log;
    g.SetDrawLog(&log);
    const int count = bank->GetEffectCount() < 64 ? bank->GetEffectCount() : 64;
    for (int i = 0; i < count; ++i) {
        // The low two bits of the index pick the variant: effect 0 is plain, 1 loops, 2 is
        // mirrored, 3 loops and is mirrored.
        EffectData* e = manager.Play(0, i, (i & 1) ? EffectData::kLoop : 0, 0, 0, 0);
        if (e == nullptr) continue;
        e->m_direction = vector3(1, 0, 0);
        e->m_mirror = (i & 2) != 0;
        for (int f = 0; f < 4; ++f) {
            // Drawing comes before the jump of 7 frames, so the first pass draws the effect as
            // Play left it.
            e->Draw(g, nullptr);
            e->SetFrame(e->GetFrame() + 7);
            manager.Run();
        }
        // Sized by the same constant that is passed as the limit below; the two must stay equal.
        float v[QelEffectBank::kMaxFields];
        for (int l = 0; l < e->GetLayerCount(); ++l)
            for (int t = 0; t < QelEffectBank::kTracks; ++t)
                e->InterpolateKey(l, t, 1000, v, QelEffectBank::kMaxFields);
        manager.FreeEffect(e);
    }
    vesk_fuzzDumpAs("effect-bank", "efcdata.dat", data, size);
    return 0;
}

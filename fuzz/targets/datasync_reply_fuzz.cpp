// A data-sync reply from the server applied to the game as the start hub
// applies it: stages, avatars, items, ids, badges, coins, friends and paths,
// the kept reply of a server message, the restart of newer packs.
#include <cstddef>
#include <cstdint>

#include "OnlineFuzzRig.h"
#include "app/VeskDataSyncReply.h"
#include "engine/host/UIDevice.h"

namespace {

class QuietSyncHost : public VeskDataSyncHost {
  public:
    int Language() const override { return 2; }
    void StartMsgWindow(const char*) override {}
    void RequestPackRestart() override {}
    void SetPendingBrowserURL(const char*) override {}
    bool GetTutorialFlag(int) const override { return false; }
    void SetTutorialFlag(int, bool) override {}
    void SaveGameData() override {}
    void SetIconBadge(int, int, int) override {}
    void ClearInformationBadge() override {}
    void AddInformationBadge(int, int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk_fuzz::SessionWorld world("[model_pak]\ndate = 1\n[veskFile_pak]\ndate = 2\n[skin_pak]\ndate = 3\n");
    world.master.m_itemCount = 3;
    world.master.m_items = new ItemParam[3];

    SmartPtr<zuXmlTreeManager> tree(new zuXmlTreeManager());
    tree->Parse(reinterpret_cast<const char*>(data), size);
    QuietSyncHost host;
    VeskDataSyncReply(world.session, world.updater, world.saveData, world.master, world.versionSettings)
        .Apply(COM_STATUS_SUCCESS, tree, host);
    world.session.DataSyncReply().Release();
    UIDevice::SetSIDString("");
    return 0;
}

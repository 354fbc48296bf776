// The resource-pack version file: its dates compared with a start reply, the
// updater stepped through the three packs and the file written again.
#include <cstddef>
#include <cstdint>

#include "OnlineFuzzRig.h"
#include "online/VeskPackUpdater.h"
#include "online/VeskSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk_fuzz::OnlineWorld world;
    world.versionSettings.LoadFromMemory(reinterpret_cast<const char*>(data), static_cast<int>(size));
    VeskSession session(world.host, world.settings, world.versionSettings, world.saveData, world.master);
    session.SetClient(&world.client);
    VeskPackUpdater updater(session, world.settings, world.versionSettings, world.saveData, world.master);
    const char* reply =
        "<r><code>0</code><model_pak><date>1</date><url>http://s/m</url></model_pak>"
        "<veskFile_pak><date>2</date></veskFile_pak><skin_pak><date>3</date><url>http://s/s</url></"
        "skin_pak></r>";
    SmartPtr<zuXmlTreeManager> tree(new zuXmlTreeManager());
    tree->Parse(reply, std::strlen(reply));
    session.AnalyzeStartXML(tree, true);
    session.applyXml_xxx_pak_dateCheck(*tree);
    // No download completes here: every changed pack ends the run as a failed one.
    updater.Restart();
    for (int i = 0; i < 16 && updater.GetState() != VeskPackUpdater::kStateDone; ++i) updater.Step();
    VeskPackUpdater::Callback_ComDownloadPack(&updater, COM_STATUS_FAILED);
    updater.UpdateVersionFile();
    return 0;
}

// A start reply or data-sync reply from the server: the start reply applied
// (codes, ids, paths, log-in bonus), the owned stages both ways, the pack
// dates, the information flag and the stage-pack dates.
#include <cstddef>
#include <cstdint>

#include "OnlineFuzzRig.h"
#include "engine/host/UIDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk_fuzz::SessionWorld world("[model_pak]\ndate = 1\n[skin_pak]\ndate = 3\n");
    VeskSession& session = world.session;
    VeskPackUpdater& updater = world.updater;

    SmartPtr<zuXmlTreeManager> tree(new zuXmlTreeManager());
    tree->Parse(reinterpret_cast<const char*>(data), size);
    session.AnalyzeStartXML(tree, true);
    session.applyXml_my_stage(*tree, false);
    session.applyXml_my_stage(*tree, true);
    session.applyXml_app_data_sync(*tree);
    session.applyXml_xxx_pak_dateCheck(*tree);
    session.applyXml_info(*tree);
    updater.applyXml_stage_pak(*tree);
    session.makeURLCommonParam(true, true, 2);
    UIDevice::SetSIDString("");
    return 0;
}

// The stored queue of unsent stage-clear results (the preference document):
// a report merged into it, the chain after a confirmed reply, the resend of
// the saved best results.
#include <cstddef>
#include <cstdint>

#include "OnlineFuzzRig.h"
#include "online/VeskSession.h"
#include "online/VeskStageClearQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk_fuzz::OnlineWorld world;
    vesk_fuzz::OnlineWorld::text().assign(reinterpret_cast<const char*>(data), size);
    UserPreferences::getInstance()->load();
    VeskSession session(world.host, world.settings, world.versionSettings, world.saveData, world.master);
    session.SetClient(&world.client);
    VeskStageClearQueue queue(session, world.saveData, world.master);
    world.saveData.m_stageSave[1].m_difficulty[0].m_score = 100;

    SComStageClearParam report;
    report.m_stageId = 1;
    report.m_mode = 1;
    report.m_score = 50;
    report.m_item = 3;
    queue.ComStageClear(report, nullptr, nullptr);
    const char* ok = "<r><code>0</code></r>";
    world.client.reply = SmartPtr<zuXmlTreeManager>(new zuXmlTreeManager());
    world.client.reply->Parse(ok, std::strlen(ok));
    // Each confirmation sends the next entry; the queue is finite, so is the chain.
    for (int i = 0; i < 64; ++i) queue.Callback_ComStageClear(nullptr, COM_STATUS_SUCCESS, nullptr);
    queue.AddStageClearDataDuringTheVersionUp(true);
    return 0;
}

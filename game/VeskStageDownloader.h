#pragma once
// The play scene's downloads of stage packs and music files through the
// server manager's one web-request client. A request made while the client is
// busy, or refused by it, fails at once, as a failed download does; a request
// still running when the downloader goes is cancelled, so that no completion
// reaches it afterwards, and one that a newer request of another part cancelled
// ends as failed.
//
// Threads: rendering thread only (completions come on the rendering thread).
#include <string>

#include "game/GameScenePorts.h"
#include "online/kpNetworkCpp.h"

class kpServerManager;

class VeskStageDownloader final : public GameStageDownloader {
  public:
    explicit VeskStageDownloader(kpServerManager& manager) : m_manager(manager) {}
    ~VeskStageDownloader() override;
    VeskStageDownloader(const VeskStageDownloader&) = delete;
    VeskStageDownloader& operator=(const VeskStageDownloader&) = delete;

    bool isIdle() override;
    void request(Kind kind, const std::string& remote, const std::string& local, Completion done) override;
    bool isComplete() override;
    bool hadFileException() override;
    float progress() override;

  private:
    static void onDone(void* self, COM_STATUS status);

    kpServerManager& m_manager;
    Completion m_done;
    unsigned m_generation = 0;
    bool m_running = false;
};

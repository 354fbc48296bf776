/*
 * Passes one download at a time to a shared client and reports its end through a stored callback.
 * The client's generation number, noted after a request starts, tells whether the client still
 * works for this object.
 */
#include "game/VeskStageDownloader.h"

#include <utility>

#include "online/kpServerManager.h"

VeskStageDownloader::~VeskStageDownloader() {
    // After a takeover the running connection belongs to someone else and must not be cancelled
    // here.
    if (m_running && m_manager.GetClient().generation() == m_generation)
        m_manager.GetClient().CancelConnection();
}

bool VeskStageDownloader::isIdle() {
    return m_manager.GetClient().IsComplete();
}

void VeskStageDownloader::request(Kind, const std::string& remote, const std::string& local,
                                  Completion done) {
    // Stored before the call because the refusal path below reports through onDone, which needs
    // it.
    m_done = std::move(done);
    m_running = true;
    if (!m_manager.DownloadContent(remote.c_str(), local.c_str(), this, &VeskStageDownloader::onDone)) {
        onDone(this, COM_STATUS_FAILED);
        return;
    }
    m_generation = m_manager.GetClient().generation();
}

void VeskStageDownloader::onDone(void* self, COM_STATUS status) {
    VeskStageDownloader& d = *static_cast<VeskStageDownloader*>(self);
    d.m_running = false;
    // Taken out of the object before it is called, so the callback can start a new request without
    // its completion being erased.
    Completion done = std::move(d.m_done);
    d.m_done = nullptr;
    // A written file and a file error both report success; the scene asks for the error afterwards.
    const int result = status == COM_STATUS_SUCCESS ? 1 : status == COM_STATUS_ERROR ? 3 : 2;
    if (done) done(result);
}

bool VeskStageDownloader::isComplete() {
    if (m_running && m_manager.GetClient().generation() != m_generation) {
        // A newer request took the client over; ours was cancelled and will report nothing.
        onDone(this, COM_STATUS_FAILED);
        return false;
    }
    return !m_running && m_manager.GetClient().IsComplete();
}

bool VeskStageDownloader::hadFileException() {
    return m_manager.GetClient().GetFileException();
}

float VeskStageDownloader::progress() {
    return m_manager.GetClient().GetProgress();
}

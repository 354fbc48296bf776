#pragma once
// Decodes one texture's image on a worker thread, so that the frame that loads
// the texture only uploads it. The bytes are read by the caller; the worker
// only decodes them.
//
// Threads: start, take and cancel on the rendering thread; the worker touches
// only m_bytes, m_image and m_decoded, which the rendering thread reads after
// joining it.
#include <thread>

#include "engine/host/VeskFile.h"
#include "qelc/QelcGLTBuffer.h"

class VeskTexturePrefetch {
  public:
    VeskTexturePrefetch() = default;
    ~VeskTexturePrefetch();
    VeskTexturePrefetch(const VeskTexturePrefetch&) = delete;
    VeskTexturePrefetch& operator=(const VeskTexturePrefetch&) = delete;

    // Takes over bytes and starts decoding them; drops an earlier decode first. Bytes the decoder
    // would report as damaged are not decoded here, so that the report comes from the rendering
    // thread when the texture is loaded the usual way.
    void start(bytearray bytes);
    bool IsStarted() const { return m_started; }
    // Waits for the decode; true with the picture moved into out when it succeeded. Afterwards
    // nothing is started.
    bool take(qelc::QelcGLTBuffer& out);
    // Waits for the worker and drops what it decoded.
    void cancel();

  private:
    void join();

    std::thread m_worker;
    bytearray m_bytes;
    qelc::QelcGLTBuffer m_image;
    bool m_decoded = false;
    bool m_started = false;
};

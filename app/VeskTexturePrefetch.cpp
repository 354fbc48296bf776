/*
 * Runs one image decode at a time on a worker thread, and joins that worker before touching the
 * bytes, the image or the result flag.
 */
#include "app/VeskTexturePrefetch.h"

VeskTexturePrefetch::~VeskTexturePrefetch() {
    cancel();
}

void VeskTexturePrefetch::start(bytearray bytes) {
    cancel();
    if (bytes.data == nullptr || qelc::QelcGLTBuffer::failsEndChunkCrc(bytes.data, bytes.size)) {
        bytes.free();
        return;
    }
    m_bytes = bytes;
    m_started = true;
    m_worker = std::thread([this] { m_decoded = m_image.createFromMemory(m_bytes.data, m_bytes.size); });
}

void VeskTexturePrefetch::join() {
    if (m_worker.joinable()) m_worker.join();
    m_bytes.free();
}

bool VeskTexturePrefetch::take(qelc::QelcGLTBuffer& out) {
    join();
    const bool ok = m_started && m_decoded;
    // The swap has to come before cancel, which destroys whatever m_image then holds.
    if (ok) out.swap(m_image);
    cancel();
    return ok;
}

void VeskTexturePrefetch::cancel() {
    join();
    m_image.destroyBuffer();
    m_decoded = false;
    m_started = false;
}

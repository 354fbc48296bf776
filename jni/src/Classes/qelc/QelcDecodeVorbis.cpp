/*
 * Decodes Ogg Vorbis from a caller's buffer with Tremor, which reads through callbacks over an
 * OggMemSource instead of a file. The buffer is not copied: m_source points into it from
 * openFromMemory until close. m_open guards the calls into the decoder, and m_failed, set by read
 * or seek, stays set until the stream is closed or opened again. The ogg_* functions at the top
 * send the codec's allocations to the engine heap.
 */
#include "qelc/QelcDecodeVorbis.h"

#include <tremor/ivorbisfile.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "qelc/QelcHeap.h"

#if defined(__SANITIZE_ADDRESS__)
#define VESK_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_LEAK_CHECK 1
#endif
#endif
#if defined(VESK_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

extern "C" {

__attribute__((visibility("default"))) void* ogg_malloc(size_t size) {
    // The engine heap is given an int, and a larger size would not survive the cast.
    if (size > static_cast<size_t>(INT_MAX)) return nullptr;
    return qelc_mallocHeap(0, static_cast<int>(size), "oggmal");
}

__attribute__((visibility("default"))) void* ogg_calloc(size_t count, size_t size) {
    // Dividing avoids overflow in the product: for 65536 elements of 65536 bytes the limit is
    // 32767, so the request is refused. The size test keeps a zero size out of the division.
    if (size != 0 && count > static_cast<size_t>(INT_MAX) / size) return nullptr;
    // Engine blocks come zero-filled.
    return qelc_mallocHeap(0, static_cast<int>(count * size), "oggcal");
}

__attribute__((visibility("default"))) void* ogg_realloc(void* p, size_t size) {
    // A refusal leaves p allocated and still owned by the caller, as with realloc.
    if (size > static_cast<size_t>(INT_MAX)) return nullptr;
    return qelc_reallocHeap(p, static_cast<int>(size));
}

__attribute__((visibility("default"))) void ogg_free(void* p) {
    qelc_freeHeap(p);
}

}  // extern "C"

namespace qelc {

// Follows fread: the result counts whole elements, but the bytes of a last partial one are copied
// and consumed too. With 10 bytes left, size 4 and count 3, it copies 10, moves pos to the end and
// returns 2.
size_t oggMemRead(void* dst, size_t size, size_t count, void* source) {
    OggMemSource* src = static_cast<OggMemSource*>(source);
    if (dst == nullptr || size == 0 || count == 0 || src == nullptr || src->data == nullptr) return 0;
    if (src->pos < 0 || src->pos >= src->size) return 0;
    const size_t remaining = static_cast<size_t>(src->size - src->pos);
    // Saturates where size * count would wrap; the limit by remaining then decides.
    const size_t wanted = (count > SIZE_MAX / size) ? SIZE_MAX : size * count;
    const size_t copied = remaining < wanted ? remaining : wanted;
    std::memcpy(dst, src->data + src->pos, copied);
    src->pos += static_cast<int>(copied);
    const size_t whole = remaining / size;
    return whole < count ? whole : count;
}

// A target outside the data fails but still moves pos to the nearer end: from pos 90 of 100,
// whence 1 with offset 20 gives 110, so pos becomes 100 and the result is -1.
int oggMemSeek(void* source, int64_t offset, int whence) {
    OggMemSource* src = static_cast<OggMemSource*>(source);
    if (src == nullptr) return -1;
    int64_t target = 0;
    switch (whence) {
        case 0:
            target = offset;
            break;
        case 1:
            target = static_cast<int64_t>(src->pos) + offset;
            break;
        case 2:
            target = static_cast<int64_t>(src->size) + offset;
            break;
        default:
            return -1;
    }
    if (target < 0) {
        src->pos = 0;
        return -1;
    }
    // A target equal to size is valid; vorbisfile seeks to the end to learn the stream's length.
    if (target > src->size) {
        src->pos = src->size;
        return -1;
    }
    src->pos = static_cast<int>(target);
    return 0;
}

// Only forgets the buffer, which belongs to the caller.
int oggMemClose(void* source) {
    OggMemSource* src = static_cast<OggMemSource*>(source);
    if (src != nullptr) *src = OggMemSource{};
    return 0;
}

long oggMemTell(void* source) {
    const OggMemSource* src = static_cast<const OggMemSource*>(source);
    return src == nullptr ? 0 : src->pos;
}

namespace {

// These forwarders have the signatures that ov_callbacks asks for, so the oggMem functions can be
// declared without Tremor's types.
size_t readCb(void* ptr, size_t size, size_t nmemb, void* ds) {
    return oggMemRead(ptr, size, nmemb, ds);
}
int seekCb(void* ds, ogg_int64_t offset, int whence) {
    return oggMemSeek(ds, offset, whence);
}
int closeCb(void* ds) {
    return oggMemClose(ds);
}
long tellCb(void* ds) {
    return oggMemTell(ds);
}

// The seek and tell callbacks make the source seekable for Tremor, which the totals, seek and
// looped reads depend on.
ov_callbacks memoryCallbacks() {
    ov_callbacks cb;
    cb.read_func = readCb;
    cb.seek_func = seekCb;
    cb.close_func = closeCb;
    cb.tell_func = tellCb;
    return cb;
}

}  // namespace

QelcDecodeVorbis::QelcDecodeVorbis() {}

QelcDecodeVorbis::~QelcDecodeVorbis() {
    close();
    // close() clears only the contents of m_file and keeps the allocation for the next open, so it
    // is freed here.
    delete m_file;
    m_file = nullptr;
}

bool QelcDecodeVorbis::isSupported(const void* data, int size) {
    if (data == nullptr || size <= 0) return false;
    OggMemSource probe;
    probe.data = static_cast<const unsigned char*>(data);
    probe.size = size;
    OggVorbis_File* vf = new (std::nothrow) OggVorbis_File;
    if (vf == nullptr) return false;
    std::memset(vf, 0, sizeof(*vf));
    // The test reads the headers without a full open. ov_clear then releases them and calls
    // closeCb, which only resets the local probe.
    const bool ok = ov_test_callbacks(&probe, vf, nullptr, 0, memoryCallbacks()) == 0;
    // On failure the library has already cleared what it made.
    if (ok) ov_clear(vf);
    delete vf;
    return ok;
}

bool QelcDecodeVorbis::openFromMemory(const void* data, int size) {
    // Comes before the argument check, so even a call with bad arguments ends the previous stream.
    close();
    if (data == nullptr || size <= 0) return false;
    if (m_file == nullptr) {
        m_file = new (std::nothrow) OggVorbis_File;
        if (m_file == nullptr) return false;
    }
    std::memset(m_file, 0, sizeof(*m_file));
    m_source.data = static_cast<const unsigned char*>(data);
    m_source.size = size;
    m_source.pos = 0;
    // Tremor loses 4 bytes (a serial number list) when a later link of a chained
    // stream has damaged headers: the open fails after the stream test passed,
    // and the pointer is gone with the library's own frame. Nothing here can
    // free it, so the leak check is kept off for allocations of this one call.
#if defined(VESK_LEAK_CHECK)
    __lsan_disable();
#endif
    const int opened = ov_open_callbacks(&m_source, m_file, nullptr, 0, memoryCallbacks());
#if defined(VESK_LEAK_CHECK)
    __lsan_enable();
#endif
    if (opened != 0) {
        // Drops the pointer to the caller's buffer. m_open is still false from the close() above,
        // so the other methods refuse to work.
        m_source = OggMemSource{};
        std::memset(m_file, 0, sizeof(*m_file));
        return false;
    }
    m_open = true;
    m_failed = false;
    // Tremor's ov_read gives only 16-bit samples.
    m_bytesPerSample = 2;
    return true;
}

void QelcDecodeVorbis::close() {
    if (!m_open) return;
    // Must come before m_source is reset, as ov_clear still calls back into it through closeCb.
    ov_clear(m_file);
    std::memset(m_file, 0, sizeof(*m_file));
    m_source = OggMemSource{};
    m_open = false;
    m_failed = false;
    m_bytesPerSample = 0;
}

bool QelcDecodeVorbis::getInfo(WAVEFORMATEX& format) {
    if (!m_open) return false;
    const vorbis_info* info = ov_info(m_file, -1);
    if (info == nullptr || info->channels <= 0 || info->channels > 0xFFFF || info->rate <= 0) return false;
    format.wFormatTag = 1;
    format.nChannels = static_cast<uint16_t>(info->channels);
    format.nSamplesPerSec = static_cast<uint32_t>(info->rate);
    // One block is one 16-bit sample for each channel: stereo at 44100 Hz gives 4 bytes a block
    // and 176400 bytes a second.
    format.nBlockAlign = static_cast<uint16_t>(info->channels * 2);
    format.wBitsPerSample = 16;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 20;
    return true;
}

int QelcDecodeVorbis::read(void* dst, int bytes, bool loop) {
    if (!m_open || dst == nullptr || bytes <= 0) return 0;
    char* out = static_cast<char*>(dst);
    if (m_failed) {
        std::memset(out, 0, static_cast<size_t>(bytes));
        return 0;
    }
    const vorbis_info* info = ov_info(m_file, -1);
    // For stereo this is 4 bytes: a request for 10 decodes at most 8, and the last 2 are zeroed
    // and not counted in the result.
    const int frameBytes = (info != nullptr && info->channels > 0) ? info->channels * m_bytesPerSample : 1;
    int filled = 0;
    bool sinceRewind = false;  // true while nothing was decoded since the last rewind
    // The decoder gives whole frames only and answers 0 for room of less than
    // one, which must not be taken for the end of the stream.
    while (bytes - filled >= frameBytes) {
        int bitstream = 0;
        const long got = ov_read(m_file, out + filled, bytes - filled, &bitstream);
        if (got > 0) {
            filled += static_cast<int>(got);
            sinceRewind = false;
            continue;
        }
        // A second 0 straight after a rewind means the stream has no samples; without sinceRewind,
        // looping over it would never end.
        if (got == 0 && loop && !sinceRewind) {
            if (ov_pcm_seek(m_file, 0) != 0) {
                m_failed = true;
                break;
            }
            sinceRewind = true;
            continue;
        }
        // Negative results are all final here, including the code for a gap in the data, which
        // vorbisfile itself would read past.
        if (got < 0) m_failed = true;
        break;
    }
    if (filled < bytes) std::memset(out + filled, 0, static_cast<size_t>(bytes - filled));
    return filled;
}

bool QelcDecodeVorbis::seek(long samples, int whence) {
    if (!m_open || m_failed) return false;
    const int64_t total = getTotalSamples();
    int64_t target = 0;
    switch (whence) {
        case 0:
            target = samples;
            break;
        case 1:
            target = tell() + samples;
            break;
        case 2:
            target = total + samples;
            break;
        default:
            return false;
    }
    // Clamping lets callers overshoot: with 1000 samples in total, whence 0 and 5000 goes to 1000,
    // the end.
    if (target < 0) target = 0;
    if (target > total) target = total;
    // The target is in range, so a refusal means the data would not decode.
    if (ov_pcm_seek(m_file, target) == 0) return true;
    m_failed = true;
    return false;
}

int64_t QelcDecodeVorbis::tell() {
    if (!m_open) return 0;
    return ov_pcm_tell(m_file);
}

bool QelcDecodeVorbis::isEOF() {
    // A closed decoder counts as ended, so that a loop waiting for the end stops.
    return !m_open || tell() >= getTotalSamples();
}

int64_t QelcDecodeVorbis::getTotalSamples() {
    if (!m_open) return 0;
    // Link -1 asks for the sum over all links of a chained stream; an error code becomes 0.
    const int64_t total = ov_pcm_total(m_file, -1);
    return total < 0 ? 0 : total;
}

int64_t QelcDecodeVorbis::getTotalBytes() {
    if (!m_open) return 0;
    const vorbis_info* info = ov_info(m_file, -1);
    if (info == nullptr || info->channels <= 0) return 0;
    // The total comes from the stream's last granule position, which a
    // damaged stream may set near the top of the range: saturate, so that
    // callers refuse the size instead of seeing it wrap.
    const int64_t frameBytes = static_cast<int64_t>(info->channels) * 2;
    const int64_t total = getTotalSamples();
    // Comparing with the quotient tests for overflow without multiplying. For stereo, 1000 samples
    // give 4000 bytes.
    if (total > INT64_MAX / frameBytes) return INT64_MAX;
    return total * frameBytes;
}

}  // namespace qelc

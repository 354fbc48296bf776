#pragma once
// Ogg Vorbis decoding of a buffer held in memory (integer decoder, vorbisfile
// interface), giving 16-bit interleaved little-endian PCM.
#include <cstddef>
#include <cstdint>

struct OggVorbis_File;

// The format record handed to callers.
struct WAVEFORMATEX {
    uint16_t wFormatTag = 0;  // 1 = PCM
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};

extern "C" {
// Allocation hooks for builds of libogg and the decoder compiled to call them.
void* ogg_malloc(size_t size);
void* ogg_calloc(size_t count, size_t size);
void* ogg_realloc(void* p, size_t size);
void ogg_free(void* p);
}

namespace qelc {

// Data source of the memory callbacks.
struct OggMemSource {
    const unsigned char* data = nullptr;
    int size = 0;
    int pos = 0;
};

size_t oggMemRead(void* dst, size_t size, size_t count, void* source);
int oggMemSeek(void* source, int64_t offset, int whence);
int oggMemClose(void* source);
long oggMemTell(void* source);

class QelcDecodeSound {
  public:
    virtual ~QelcDecodeSound() {}
    virtual bool isSupported(const void* data, int size) = 0;
    virtual bool getInfo(WAVEFORMATEX& format) = 0;
    virtual bool openFromMemory(const void* data, int size) = 0;
    virtual void close() = 0;
    virtual int read(void* dst, int bytes, bool loop) = 0;
    virtual bool seek(long samples, int whence) = 0;
    virtual int64_t tell() = 0;
    virtual bool isEOF() = 0;
    virtual int64_t getTotalSamples() = 0;
    virtual int64_t getTotalBytes() = 0;
};

class QelcDecodeVorbis : public QelcDecodeSound {
  public:
    QelcDecodeVorbis();
    ~QelcDecodeVorbis() override;
    QelcDecodeVorbis(const QelcDecodeVorbis&) = delete;
    QelcDecodeVorbis& operator=(const QelcDecodeVorbis&) = delete;

    // Stream test over a temporary source; the decoder is not changed.
    bool isSupported(const void* data, int size) override;
    bool getInfo(WAVEFORMATEX& format) override;
    // The data must stay valid until close().
    bool openFromMemory(const void* data, int size) override;
    void close() override;
    // Fills dst with up to bytes of PCM; at the end (without loop) or on a
    // decoding error the unfilled rest of dst is zeroed. Returns bytes decoded.
    // After a decoding error the stream is dead until it is opened again:
    // the decoder must not be called on it any more (it can divide by zero
    // on a damaged setup header), so reads give silence and seeks fail.
    int read(void* dst, int bytes, bool loop) override;
    // whence 0 from the start, 1 from the position, 2 from the end; clamped.
    // A seek that fails inside the data ends the stream as a decoding error does.
    bool seek(long samples, int whence) override;
    int64_t tell() override;
    bool isEOF() override;
    int64_t getTotalSamples() override;
    // Saturates at INT64_MAX for a length no buffer could hold.
    int64_t getTotalBytes() override;

    bool isOpen() const { return m_open; }

  private:
    OggMemSource m_source{};
    OggVorbis_File* m_file = nullptr;
    bool m_open = false;
    bool m_failed = false;  // a decoding error was met; see read()
    int m_bytesPerSample = 0;
};

}  // namespace qelc

/*
 * Opens the data with a decoder that lives for one call and fills the outputs only when the format
 * was read; either output pointer may be null.
 */
#include "engine/host/VeskSoundProbe.h"

#include "qelc/QelcDecodeVorbis.h"

bool vesk_getWAVEFORMATEX(const void* data, int size, WAVEFORMATEX* format, int64_t* totalBytes) {
    if (!data || size <= 0) return false;
    qelc::QelcDecodeVorbis decoder;
    if (!decoder.isSupported(data, size) || !decoder.openFromMemory(data, size)) return false;
    WAVEFORMATEX info;
    const bool ok = decoder.getInfo(info);
    if (ok && format) *format = info;
    if (ok && totalBytes) *totalBytes = decoder.getTotalBytes();
    decoder.close();
    return ok;
}

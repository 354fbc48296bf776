#pragma once
// Probes Ogg Vorbis data held in memory: its PCM format and decoded size.
#include <cstdint>

struct WAVEFORMATEX;

// False when the data is not Ogg Vorbis the decoder can open.
bool vesk_getWAVEFORMATEX(const void* data, int size, WAVEFORMATEX* format, int64_t* totalBytes);

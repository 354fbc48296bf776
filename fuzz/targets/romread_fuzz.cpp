// The bounded byte-stream reader. The input is its own script: each byte picks
// the next read, so reads of every kind meet every position and the end.
#include <cstddef>
#include <cstdint>

#include "engine/framework/QelRomRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    const int n = static_cast<int>(size);
    SetRomRead(data, 0, n);
    for (int step = 0; step < n && step < 4096 && !RomReadOverrun(); ++step) {
        switch (data[step] % 14) {
            case 0:
                RomReadByte();
                break;
            case 1:
                RomReadUByte();
                break;
            case 2:
                RomReadShort();
                break;
            case 3:
                RomReadShortBig();
                break;
            case 4:
                RomReadInt();
                break;
            case 5:
                RomReadIntBig();
                break;
            case 6:
                RomReadFloat();
                break;
            case 7:
                RomReadFloatBig();
                break;
            case 8:
                delete[] RomReadString();
                break;
            case 9:
                delete[] RomReadStringUTF8();
                break;
            case 10:
                RomSkipString();
                break;
            case 11:
                delete[] RomReadString2();
                break;
            case 12:
                RomReadSkip(data[step] >> 4);
                break;
            case 13:
                GetRomBuffer();
                RomReadPosition();
                GetRomPoint();
                break;
        }
    }
    // A short string anywhere in the buffer, bounded by its size.
    if (n > 0) delete[] GetBuffToString(data, data[0] % n, n);
    CloseRomRead();
    return 0;
}

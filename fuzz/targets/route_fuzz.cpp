// The stage route from a save: the input as a save image (padded to the file
// size with its checksum made right), then its route laid out against a stage
// table of the size the input's last byte gives, walked at fractional
// indexes inside and outside the track, and ordered by every sort kind.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"
#include "menu/MenuPlaylistSort.h"
#include "menu/MenuRouteGeometry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x20000) return 0;
    std::vector<unsigned char> image(kSaveDataSize, 0);
    std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    std::memcpy(image.data(), "SV00", 4);
    const uint32_t sum = CalcSum(reinterpret_cast<const char*>(image.data() + 8), kSaveDataSize - 8);
    for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<unsigned char>(sum >> (8 * i));
    auto save = std::make_unique<VeskSaveData>();
    if (!save->LoadGameData(reinterpret_cast<const char*>(image.data()), kSaveDataSize)) return 0;

    const int count = save->m_routeCount;
    if (count < 0 || count > kStageMax) std::abort();
    const int stages = size > 0 ? data[size - 1] * 3 : 0;
    for (bool list : {false, true}) {
        const int n = MenuRoutePointCount(stages, count);
        if (n < 33) std::abort();
        std::vector<vector3> points(static_cast<size_t>(n));
        MenuBuildRoutePoints(save->m_route, kStageMax, list, points.data(), n);
        for (float f :
             {-5.0f, 0.0f, 0.5f, static_cast<float>(n) - 1.5f, static_cast<float>(n) + 9.0f, std::nanf("")}) {
            const vector3 p = MenuRouteTrackPoint(points.data(), n, f);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
        }
    }
    VeskMasterData master;
    PlaylistEntry entries[kStageMax];
    for (int kind = 0; kind <= kSortAcHardDesc; ++kind)
        MenuSortPlaylist(kind, save->m_route, count, master, entries);
    return 0;
}

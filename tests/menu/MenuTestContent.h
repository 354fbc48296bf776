#pragma once
// UV lists for widgets whose images the frame rig does not give: the rig's
// list 0 (every 16-unit cell of the atlas), list 1 with the five 48 x 40 tab
// icons at entries 0, 2, 4, 6, 8 (and entry 18, the coin-pack image), and
// list 2 with 64 x 64 artwork.
#include <vector>

#include "app/VeskAppMain.h"
#include "engine/framework/UVList.h"
#include "tools/content/formats/image_writers.h"

namespace menu_test {

constexpr int kTabW = 48;
constexpr int kTabH = 40;

inline void loadWidgetUvLists(VeskAppMain& app) {
    std::vector<vesk::content::UvListDesc> lists(23);
    for (int i = 0; i < 256; ++i) lists[0].rects.push_back({(i % 16) * 16, (i / 16) * 16, 16, 16});
    for (int i = 0; i < 19; ++i) lists[1].rects.push_back({0, 64, kTabW, kTabH});
    for (int l : {2, 17, 22})
        for (int i = 0; i < 4; ++i) lists[l].rects.push_back({i * 64, 128, 64, 64});
    const std::vector<uint8_t> bank = vesk::content::buildUvBank(lists);
    bytearray uv;
    uv.data = const_cast<unsigned char*>(bank.data());
    uv.size = static_cast<int>(bank.size());
    UVList::LoadListData(app.GetUVDataList(), 0, VeskAppMain::kUVListCount, uv, app.GetTextureDataList(), 0,
                         VeskAppMain::kCommonTextureCount);
}

}  // namespace menu_test

// Stage-clear replies: what the play scene reads from any parsed reply.
#include <cstddef>
#include <cstdint>

#include "engine/host/zuXmlTreeManager.h"
#include "game/VeskStageClearReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuXmlTreeManager tree;
    if (tree.Parse(reinterpret_cast<const char*>(data), size) == tinyxml2::XML_SUCCESS) {
        const VeskStageClearReply r = VeskStageClearReply::Read(&tree);
        if (r.code != 0 && (r.rank != -1 || r.hasMission)) __builtin_trap();
    }
    tree.Release();
    return 0;
}

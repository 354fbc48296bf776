// XML replies: the parse of a reply that is not NUL-terminated, and a walk with
// the cursor over every element.
#include <cstddef>
#include <cstdint>

#include "engine/host/zuXmlTreeManager.h"

namespace {

void walk(zuXmlTreeManager& tree, int depth) {
    if (depth > 64) return;
    tinyxml2::XMLElement* at = tree.GetCurrentNode();
    if (at == nullptr) return;
    for (tinyxml2::XMLElement* child = at->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        tree.SetCurrentNode(at);
        tree.SearchCurrentChildren_ElementName(child->Name());
        tree.SetCurrentNode(child);
        walk(tree, depth + 1);
    }
    tree.SetCurrentNode(at);
    tree.ChangeCurrent_NextSibling(at->Name());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuXmlTreeManager tree;
    if (tree.Parse(reinterpret_cast<const char*>(data), size) == tinyxml2::XML_SUCCESS) {
        tree.ResetCurrentNode();
        walk(tree, 0);
    }
    tree.Release();
    return 0;
}

/*
 * Turns an XML reply into plain values, stopping early at a missing or nonzero code so that the
 * other fields keep their defaults.
 */
#include "game/VeskStageClearReply.h"

#include <climits>
#include <cstdlib>

#include "engine/host/zuXmlTreeManager.h"

namespace {

bool number(tinyxml2::XMLElement* e, int& out) {
    if (e == nullptr || e->GetText() == nullptr) return false;
    const char* s = e->GetText();
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    // strtol clamps numbers too large for a long, and the clamped value fails this range test too.
    // On failure out is left untouched.
    if (end == s || v < INT_MIN / 2 || v > INT_MAX / 2) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

VeskStageClearReply VeskStageClearReply::Read(zuXmlTreeManager* reply) {
    VeskStageClearReply r;
    tinyxml2::XMLElement* root = reply != nullptr ? reply->RootElement() : nullptr;
    if (root == nullptr || !number(root->FirstChildElement("code"), r.code)) {
        r.code = -1;
        return r;
    }
    if (r.code != 0) return r;
    tinyxml2::XMLElement* ranking = root->FirstChildElement("ranking");
    if (ranking != nullptr && number(ranking->FirstChildElement("after"), r.rank)) {
        // A "before" of -1 (no rank yet, as "after" says it) moves no places up.
        int before = 0;
        if (r.rank >= 0 && number(ranking->FirstChildElement("before"), before) && before >= 0)
            r.up = before - r.rank;
    } else {
        r.rank = -1;
    }
    if (tinyxml2::XMLElement* m = root->FirstChildElement("mission")) {
        r.hasMission = true;
        // An empty mission element still sets hasMission, with an empty text.
        r.mission = m->GetText() != nullptr ? m->GetText() : "";
    }
    return r;
}

/*
 * Turns a server reply into changes to the save data, the session and the badges. Apply sorts the
 * reply by request status, version settings and code: code 0 runs applyCodeZero and then
 * applyTail, while codes other than 0 and 96 to 98 grant stages and avatars and show the message.
 * The session's slot holds the reply during this work and still holds it after kKept. Avatar and
 * item ids index the save only after a check against the master data, so that has to be loaded
 * first.
 */
#include "app/VeskDataSyncReply.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/VeskMasterData.h"
#include "app/VeskMessageFormat.h"
#include "app/VeskSaveData.h"
#include "engine/host/UserPreferences.h"
#include "engine/host/zuIniFileParser.h"
#include "online/VeskPackUpdater.h"
#include "online/VeskServerQuery.h"
#include "online/VeskSession.h"
#include "qelc/QelcLibUtil.h"

using tinyxml2::XMLElement;

namespace {

// A grant sets both bits together, while the test for a new avatar looks at kFlagUnlocked alone.
constexpr uint32_t kOwned = kFlagUnlocked | kFlagObtained;
// Badge numbers are kept per icon under a two-digit key.
constexpr int kIconIndexMax = 99;

// The owned avatars: the first my_avatar and the siblings right after it that are my_avatar too.
XMLElement* firstAvatar(XMLElement* root) {
    return root->FirstChildElement("my_avatar");
}

XMLElement* nextAvatar(XMLElement* e) {
    // Asks for the next sibling of any name, so the run ends at the first different element: in
    // my_avatar 3, my_avatar 5, code, my_avatar 7 only 3 and 5 are visited.
    XMLElement* next = e->NextSiblingElement();
    return next != nullptr && std::strcmp(next->Name(), "my_avatar") == 0 ? next : nullptr;
}

}  // namespace

int VeskDataSyncReply::avatarOf(const XMLElement* e) const {
    const int id = vesk_xmlInt(e, -1);
    // The smaller of the loaded count and the save array's size is the limit; with no players
    // loaded every id is refused.
    if (id >= 0 && id < std::min(m_master.m_playerCount, kPlayerMax)) return id;
    qelc_logPrint("data sync: my_avatar %d is not in the master data; ignored", id);
    return -1;
}

VeskDataSyncReply::Result VeskDataSyncReply::Apply(COM_STATUS status, const SmartPtr<zuXmlTreeManager>& reply,
                                                   VeskDataSyncHost& host) {
    SmartPtr<zuXmlTreeManager>& slot = m_session.DataSyncReply();
    // Drops the page left by an earlier reply, even when this request failed; codes 2 and 3 set a
    // new one below.
    host.SetPendingBrowserURL(nullptr);
    if (status != COM_STATUS_SUCCESS) {
        slot.Release();
        return kFailed;
    }
    XMLElement* root = reply.IsNull() ? nullptr : reply->FirstChildElement();
    if (root == nullptr) {
        slot.Release();
        return kNoDocument;
    }
    // Stored before the reply is handled, so a kKept return needs no further step; the kApplied
    // paths release the slot at their end.
    slot = reply;

    // With no section in the version settings the code is not looked at: only the common tail is
    // applied, and it saves only if the friend count grew.
    if (m_versionSettings.GetSectionCount() == 0) {
        host.RequestPackRestart();
        applyTail(root, false, host);
        slot.Release();
        return kApplied;
    }
    char message[kMessageSize];
    XMLElement* messages = root->FirstChildElement("message");
    vesk_copyText(message, sizeof message,
                  messages != nullptr
                      ? vesk_xmlText(messages->FirstChildElement(vesk_serverLanguageCode(host.Language())))
                      : "");
    // The fallback is not 0, so a reply without a readable code is not taken for a success.
    const int code = vesk_xmlInt(root->FirstChildElement("code"), -1);
    if (code == 0) {
        // Has to come before applyCodeZero, which adds item counts: applying the same reply again
        // after the restart would otherwise count its items twice.
        if (m_session.applyXml_xxx_pak_dateCheck(*reply)) {
            host.RequestPackRestart();
            return kKept;
        }
        applyCodeZero(*reply, root, host);
        // Passes true because applyCodeZero changes the save data without writing it out; the tail
        // does that once, at the end.
        applyTail(root, true, host);
        slot.Release();
        return kApplied;
    }
    if (code == 2 || code == 3) host.SetPendingBrowserURL(vesk_xmlText(root->FirstChildElement("next_url")));
    // The level-up codes keep the reply for the level-up screen.
    if (code >= 96 && code <= 98) return kKept;
    m_session.applyXml_my_stage(*reply, true);
    bool anyNew = false;
    for (XMLElement* e = firstAvatar(root); e != nullptr; e = nextAvatar(e)) {
        const int avatar = avatarOf(e);
        if (avatar < 0) continue;
        uint32_t& flags = m_save.m_playerSave[avatar].m_flags;
        // Tested before the bits are set below, or no avatar would count as new. An id repeated in
        // the reply is new only the first time.
        if ((flags & kFlagUnlocked) == 0) {
            host.StartMsgWindow(message);
            anyNew = true;
        }
        flags |= kOwned;
    }
    // The server's message is shown even when the reply unlocked no avatar.
    if (!anyNew) host.StartMsgWindow(message);
    return kKept;
}

void VeskDataSyncReply::applyCodeZero(zuXmlTreeManager& reply, XMLElement* root, VeskDataSyncHost& host) {
    m_session.applyXml_my_stage(reply, true);
    m_updater.applyXml_stage_pak(reply);
    for (XMLElement* e = firstAvatar(root); e != nullptr; e = nextAvatar(e)) {
        const int avatar = avatarOf(e);
        if (avatar >= 0) m_save.m_playerSave[avatar].m_flags |= kOwned;
    }
    // An empty id leaves the session's present one in place; the same holds for sid below.
    if (const char* id = vesk_xmlText(root->FirstChildElement("kelmo_id")); id[0] != 0) {
        m_session.setKelmoID(id);
        // Flag 125 is raised only while flag 3 is off and the first stage is still locked.
        if (!host.GetTutorialFlag(3) && (m_save.m_stageSave[0].m_flags & kFlagUnlocked) == 0)
            host.SetTutorialFlag(125, true);
    }
    if (const char* sid = vesk_xmlText(root->FirstChildElement("sid")); sid[0] != 0)
        m_session.SetSessionId(sid);
    m_session.applyXml_info(reply);
    applyBadges(root, host);
    // Limits the id by both the loaded table and the save array, which it indexes below.
    const int items = std::min(m_master.m_itemCount, kItemMax);
    for (XMLElement* e = root->FirstChildElement("add_item"); e != nullptr;
         e = e->NextSiblingElement("add_item")) {
        XMLElement* id = e->FirstChildElement("id");
        XMLElement* num = e->FirstChildElement("num");
        if (id == nullptr || num == nullptr) continue;
        const int item = vesk_xmlInt(id, -1);
        if (item < 0 || item >= items) {
            qelc_logPrint("data sync: add_item %d is not in the master data; ignored", item);
            continue;
        }
        ItemSaveParam& save = m_save.m_itemSave[item];
        save.m_flags |= kOwned;
        // Added first and clamped afterwards: 95 owned plus 10 makes 105 and is stored as 99,
        // while 3 plus -5 makes -2 and is stored as 0.
        const long total = static_cast<long>(save.m_count) + vesk_xmlInt(num, 0);
        save.m_count = static_cast<int32_t>(std::min<long>(std::max<long>(total, 0), kItemCountMax));
    }
}

// A badge for an icon number newer than the one the player has seen, and the information bits.
void VeskDataSyncReply::applyBadges(XMLElement* root, VeskDataSyncHost& host) {
    UserPreferences* prefs = UserPreferences::getInstance();
    for (XMLElement* e = root->FirstChildElement("icon_badge"); e != nullptr;
         e = e->NextSiblingElement("icon_badge")) {
        XMLElement* no = e->FirstChildElement("icon_no");
        XMLElement* index = e->FirstChildElement("icon_index");
        XMLElement* badge = e->FirstChildElement("badge_id");
        if (no == nullptr || index == nullptr || badge == nullptr) continue;
        const int icon = vesk_xmlInt(index, -1);
        if (icon < 0 || icon > kIconIndexMax) continue;
        char key[32];
        // Icon 7 gives the key VLW_ICON_NO_07; the range check above keeps the number to two
        // digits.
        std::snprintf(key, sizeof key, "VLW_ICON_NO_%02d", icon);
        // Without preferences the seen number is 0, so an icon number above 0 shows its badge. The
        // seen number is only read here, not advanced.
        const int seen = prefs != nullptr ? prefs->getAsInteger(key, 0) : 0;
        const int iconNo = vesk_xmlInt(no, 0);
        if (seen < iconNo) host.SetIconBadge(icon, vesk_xmlInt(badge, -1), iconNo);
    }
    // The information badges are rebuilt from each reply, so one the server no longer names
    // disappears. The clear must precede all the additions below, the friend request's included.
    host.ClearInformationBadge();
    for (XMLElement* e = root->FirstChildElement("information_badge"); e != nullptr;
         e = e->NextSiblingElement("information_badge")) {
        XMLElement* index = e->FirstChildElement("icon_index");
        if (index == nullptr || vesk_xmlText(index)[0] == 0) continue;
        // One entry may carry several badge_id elements, which all go to the same tab.
        for (XMLElement* b = e->FirstChildElement("badge_id"); b != nullptr;
             b = b->NextSiblingElement("badge_id"))
            if (vesk_xmlText(b)[0] != 0) host.AddInformationBadge(vesk_xmlInt(index, -1), vesk_xmlInt(b, -1));
    }
    if (vesk_xmlText(root->FirstChildElement("friend_request"))[0] == '1') host.AddInformationBadge(2, 2);
}

// What every applied reply ends with: coins, friends, download paths; saved when asked.
void VeskDataSyncReply::applyTail(XMLElement* root, bool save, VeskDataSyncHost& host) {
    // The coin balance lives in the online client; without a client the value is dropped.
    if (XMLElement* coin = root->FirstChildElement("my_coin")) {
        if (m_session.GetClient() != nullptr) m_session.GetClient()->SetCoin(vesk_xmlInt(coin, 0));
    }
    if (XMLElement* friends = root->FirstChildElement("friend_num")) {
        const int n = vesk_xmlInt(friends, 0);
        // The count only grows: with 5 saved, a reply of 3 changes nothing, while 8 is stored and
        // forces a save even if the caller passed false.
        if (n > m_save.m_friendCount) {
            m_save.m_friendCount = n;
            save = true;
        }
    }
    if (XMLElement* m4a = root->FirstChildElement("m4a_path")) m_session.setM4aPath(vesk_xmlText(m4a));
    if (XMLElement* stage = root->FirstChildElement("stage_path"))
        m_session.setStagePath(vesk_xmlText(stage));
    if (save) host.SaveGameData();
}

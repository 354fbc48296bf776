/*
 * Holds the state of the online session: it sends the start request, applies the reply, and
 * prepares data synchronisation and web pages. WakeupConnection sets the terminal id and runs
 * ComWakeup, whose reply goes through AnalyzeStartXML; an accepted reply is kept in m_startReply,
 * where the pack updater reads it. The same reply decides through m_dataSyncRequest whether the
 * next ComDataSynchronize posts the player's unlocks. Failures to reach the server clear m_online.
 * Page commands come back through the two web callbacks and end in OnPageCommand.
 */
#include "online/VeskSession.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"
#include "engine/host/UIDevice.h"
#include "engine/host/UserPreferences.h"
#include "engine/host/VeskSafeName.h"
#include "engine/host/VeskText.h"
#include "engine/host/zuIniFileParser.h"
#include "online/VeskServerQuery.h"
#include "qelc/QelcLibUtil.h"

using tinyxml2::XMLElement;

namespace {

// setKelmoID writes under this key and Reset reads it back, so the id survives a restart of the
// session.
constexpr const char* kPrefKelmoId = "VLW_KELMO_ID";
// Must stay equal to the sections in the pack updater's table, which writes the version file
// compared here; a differing name would find no stored date and report a change each time.
constexpr const char* kPackSections[3] = {"model_pak", "veskFile_pak", "skin_pak"};
// makeDataSyncJson leaves this stage out even when it is unlocked.
constexpr int kNoDataSyncStage = 214;

XMLElement* rootOf(zuXmlTreeManager& tree, XMLElement* node) {
    return node != nullptr ? node : tree.FirstChildElement();
}

// Copies at most size - 1 characters (a message may be cut, as it is only shown).
void copyCut(char* dst, const char* src, size_t size) {
    // The size must be at least 1, as size - 1 would wrap at 0. With size 8, a text of 10
    // characters is cut to 7 plus the terminator.
    const size_t n = std::min(std::strlen(src), size - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

// A download base from the server: an http(s) URL that fits, else refused whole.
bool copyServerPath(char* dst, const char* src, const char* what) {
    // The limit is kPathSize and not a parameter, so dst must be an array of at least that size. A
    // refusal empties dst, which means an earlier path is lost and not kept.
    if (src == nullptr || !vesk_isHttpUrl(src) ||
        std::strlen(src) >= static_cast<size_t>(VeskSession::kPathSize)) {
        qelc_logPrint("start reply: %s refused (no http(s) URL that fits)", what);
        dst[0] = 0;
        return false;
    }
    std::memcpy(dst, src, std::strlen(src) + 1);
    return true;
}

}  // namespace

// Never returns null, so callers can test the first character directly. The text belongs to the
// XML document and is valid only as long as that lives.
const char* vesk_xmlText(const XMLElement* e) {
    const char* t = e != nullptr ? e->GetText() : nullptr;
    return t != nullptr ? t : "";
}

// The missing value is returned only for a null element; an element without digits gives 0.
// Reading stops at the first character that is not a digit, so "-12px" gives -12, and leading
// spaces are not skipped.
int vesk_xmlInt(const XMLElement* e, int missing) {
    if (e == nullptr) return missing;
    const char* t = vesk_xmlText(e);
    long v = 0;
    bool negative = false;
    if (*t == '-' || *t == '+') negative = *t++ == '-';
    for (; *t >= '0' && *t <= '9'; ++t) {
        v = v * 10 + (*t - '0');
        if (v > 0x7fffffffL) v = 0x7fffffffL;
    }
    return static_cast<int>(negative ? -v : v);
}

void VeskLoginBonus::Reset() {
    status = lastCount = nowCount = countUpdate = 0;
    message[0] = 0;
    for (int i = 0; i < kRewardMax; ++i) {
        // A count of -1 marks a slot for which the reply gave no count, which 0 could not express.
        count[i] = -1;
        cntType[i] = cntId[i] = num[i] = 0;
    }
}

VeskSession::VeskSession(VeskSessionHost& host, const zuIniFileParser& settings,
                         const zuIniFileParser& versionSettings, VeskSaveData& save,
                         const VeskMasterData& master)
    : m_host(host), m_settings(settings), m_versionSettings(versionSettings), m_save(save), m_master(master) {
    Reset();
}

// Returns to the state before a start reply, but leaves the terminal id and the client alone. The
// session id and kelmo id are read back from where they are kept outside this object.
void VeskSession::Reset() {
    m_online = false;
    m_startReply.Release();
    m_dataSyncReply.Release();
    m_startReplyCode = -1;
    m_serverStop = false;
    m_dataSyncRequest = false;
    m_m4aPath[0] = 0;
    m_stagePath[0] = 0;
    m_message[0] = 0;
    m_loginBonus.Reset();
    for (int& s : m_addStage) s = -1;
    m_addStageCount = 0;
    m_shopKind = 0;
    m_shopContentId = 0;
    UIDevice::SIDString(m_sessionId);
    m_kelmoId.clear();
    if (UserPreferences* prefs = UserPreferences::getInstance()) {
        if (!prefs->get(kPrefKelmoId, m_kelmoId)) m_kelmoId.clear();
    }
}

// Blocks until the start request has ended, as it uses the synchronous form. The terminal id has
// to be ready before ComWakeup, because the query sends it as "tid".
void VeskSession::WakeupConnection() {
    if (m_client == nullptr) {
        m_online = false;
        return;
    }
    m_client->SetTimeOutSec(30.0f);
    char mac[32] = {};
    m_client->GetMacAddress(mac, sizeof(mac));
    int n = 0;
    for (int i = 0; mac[i] != 0 && n < kTerminalIdSize - 1; ++i) {
        // Drops the separators of a MAC address by position: "aa:bb:cc:dd:ee:ff" becomes
        // "aabbccddeeff".
        if (i == 2 || i == 5 || i == 8 || i == 11 || i == 14) continue;
        m_terminalId[n++] = mac[i];
    }
    m_terminalId[n] = 0;
    // Set before the request; ComWakeup clears it again when the request fails.
    m_online = true;
    ComWakeup(false, nullptr, nullptr);
}

std::string VeskSession::makeURLCommonParam(bool lang, bool noah, int stts) {
    VeskCommonQueryValues v;
    v.osVersion = m_host.OsVersion();
    v.terminalId = m_terminalId;
    v.deviceId = m_host.DeviceId();
    // Taken from UIDevice and not from m_sessionId. SetSessionId writes both, which keeps them the
    // same.
    UIDevice::SIDString(v.sessionId);
    v.appVersion = m_host.AppVersion();
    v.language = m_host.Language();
    v.playerLevel = m_host.PlayerLevel();
    v.clearStatistics = m_host.ClearStatistics();
    return vesk_makeCommonQuery(v, lang, noah, stts);
}

bool VeskSession::makeRequestURL(const char* key, bool lang, bool noah, int stts, std::string& out) {
    return vesk_makeServerUrl(m_settings, key, makeURLCommonParam(lang, noah, stts), out);
}

// The synchronous form applies the reply itself. The asynchronous form only starts the request, so
// its callback has to see to the reply; when nothing can be sent, the callback gets
// COM_STATUS_FAILED before this returns.
void VeskSession::ComWakeup(bool async, void* userData, VeskComCallback callback) {
    std::string url;
    const bool haveUrl = makeRequestURL("startPhp", true, false, 0, url);
    m_host.SetPendingBrowserURL(nullptr);
    if (async) {
        if (!haveUrl || m_client == nullptr) {
            m_online = false;
            if (callback != nullptr) callback(userData, COM_STATUS_FAILED);
            return;
        }
        m_client->ParseXMLFileAtURL_asynchronous(url.c_str(), userData, callback);
        return;
    }
    if (!haveUrl || m_client == nullptr || m_client->ParseXMLFileAtURL(url.c_str()) != 0) {
        m_online = false;
        // During the boot scene the failure shows only in m_online, without a message.
        if (!m_host.IsBootScene()) m_host.StartMsgComErr();
        return;
    }
    m_online = true;
    // Held through its own pointer: applying it may start other requests.
    SmartPtr<zuXmlTreeManager> reply = m_client->GetXMLTree();
    AnalyzeStartXML(reply, true);
    // Remembered here and used up by the next ComDataSynchronize.
    m_dataSyncRequest = !reply.IsNull() && applyXml_app_data_sync(*reply);
}

// Expects m_message to be filled already. Releasing the start reply also leaves the pack updater
// without pack elements.
void VeskSession::failStart() {
    m_host.StartMsgWindow(m_message);
    m_startReply.Release();
}

// Returns true only for reply code 0. A null reply returns false and changes nothing, while a
// missing code element counts as -1 and is reported to the player.
bool VeskSession::AnalyzeStartXML(const SmartPtr<zuXmlTreeManager>& held, bool checkPacks) {
    if (held.IsNull()) return false;
    // If held refers to m_startReply, the Release in failStart would drop it; this copy keeps the
    // elements valid until the method returns.
    const SmartPtr<zuXmlTreeManager> tree = held;
    XMLElement* root = tree->FirstChildElement();

    m_message[0] = 0;
    if (root != nullptr) {
        if (XMLElement* message = root->FirstChildElement("message")) {
            // The message has one child per language code, so language 2 reads "fr". A missing
            // child leaves the message empty.
            const XMLElement* text = message->FirstChildElement(vesk_serverLanguageCode(m_host.Language()));
            copyCut(m_message, vesk_xmlText(text), sizeof(m_message));
        }
    }
    m_host.SetPendingBrowserURL(nullptr);
    XMLElement* codeElement = root != nullptr ? root->FirstChildElement("code") : nullptr;
    if (codeElement == nullptr) {
        m_startReplyCode = -1;
        failStart();
        return false;
    }
    const int code = vesk_xmlInt(codeElement, 0);
    m_startReplyCode = code;
    // These two codes mark the server as stopped and may name a page to open in the browser. The
    // URL has to be set after the clearing call above.
    if (code == 2 || code == 3) {
        if (XMLElement* next = root->FirstChildElement("next_url")) {
            if (!m_host.SetPendingBrowserURL(vesk_xmlText(next))) {
                qelc_logPrint("start reply: next_url refused (no http(s) URL that fits)");
            }
        }
        m_serverStop = true;
        failStart();
        return false;
    }
    if (code != 0) {
        failStart();
        return false;
    }

    m_serverStop = false;
    m_startReply = tree;
    // Runs after m_startReply is set, because the restarted pack check reads its elements from
    // there. An empty version file counts as changed without comparing dates.
    if (checkPacks && (m_versionSettings.GetSectionCount() == 0 || applyXml_xxx_pak_dateCheck(*tree, root))) {
        if (m_packRestart != nullptr) m_packRestart(m_packRestartData);
    }
    if (XMLElement* coin = root->FirstChildElement("my_coin")) {
        if (m_client != nullptr) m_client->SetCoin(vesk_xmlInt(coin, 0));
    }
    // A missing or empty element reads as "", so the ids already held stay in place.
    if (const char* id = vesk_xmlText(root->FirstChildElement("kelmo_id")); id[0] != 0) setKelmoID(id);
    if (const char* sid = vesk_xmlText(root->FirstChildElement("sid")); sid[0] != 0) SetSessionId(sid);
    if (XMLElement* m4a = root->FirstChildElement("m4a_path"))
        copyServerPath(m_m4aPath, vesk_xmlText(m4a), "m4a_path");
    if (XMLElement* stage = root->FirstChildElement("stage_path")) {
        copyServerPath(m_stagePath, vesk_xmlText(stage), "stage_path");
    }

    // Reset before looking for the element, so a reply without a bonus does not leave the previous
    // one standing. The returns below are still successes.
    m_loginBonus.Reset();
    XMLElement* bonus = root->FirstChildElement("login_bonus");
    if (bonus == nullptr) return true;
    XMLElement* status = bonus->FirstChildElement("status");
    if (status == nullptr) return true;
    m_loginBonus.status = vesk_xmlInt(status, 0);
    // With another status the remaining bonus fields keep their reset values.
    if (m_loginBonus.status != 1) return true;
    m_loginBonus.lastCount = vesk_xmlInt(bonus->FirstChildElement("last_count"), 0);
    m_loginBonus.nowCount = vesk_xmlInt(bonus->FirstChildElement("now_count"), 0);
    m_loginBonus.countUpdate = vesk_xmlInt(bonus->FirstChildElement("count_update"), 0);
    if (XMLElement* message = bonus->FirstChildElement("message")) {
        copyCut(m_loginBonus.message, vesk_xmlText(message), sizeof(m_loginBonus.message));
    }
    int i = 0;
    // Rewards beyond kRewardMax are ignored. The index advances for incomplete rewards too, so
    // slots follow the order in the reply and absent fields keep their defaults.
    for (XMLElement* r = bonus->FirstChildElement("reward"); r != nullptr && i < VeskLoginBonus::kRewardMax;
         r = r->NextSiblingElement("reward"), ++i) {
        if (XMLElement* e = r->FirstChildElement("count")) m_loginBonus.count[i] = vesk_xmlInt(e, 0);
        if (XMLElement* e = r->FirstChildElement("cnt_type")) m_loginBonus.cntType[i] = vesk_xmlInt(e, 0);
        if (XMLElement* e = r->FirstChildElement("cnt_id")) m_loginBonus.cntId[i] = vesk_xmlInt(e, 0);
        if (XMLElement* e = r->FirstChildElement("num")) m_loginBonus.num[i] = vesk_xmlInt(e, 0);
    }
    return true;
}

// Marks the stages owned according to a reply. With fromSync false they are unlocked at once; with
// true a newly available stage is only queued through RegistAddStageEffect, and its unlock flag is
// left unset here.
void VeskSession::applyXml_my_stage(zuXmlTreeManager& tree, bool fromSync, XMLElement* node) {
    XMLElement* parent = rootOf(tree, node);
    if (parent == nullptr) return;
    const int stageCount = std::min(m_master.m_stageCount, kStageMax);
    for (XMLElement* e = parent->FirstChildElement("my_stage"); e != nullptr;
         e = e->NextSiblingElement("my_stage")) {
        const int stage = vesk_xmlInt(e->FirstChildElement("stage_id"), -1);
        const int acMode = vesk_xmlInt(e->FirstChildElement("ac_mode"), 0);
        if (stage < 0) continue;
        // Checked before the id is used as an index. The count is the smaller of the master data
        // and kStageMax, so it fits both arrays.
        if (stage >= stageCount) {
            qelc_logPrint("my_stage: stage %d is not in the master data; ignored", stage);
            continue;
        }
        uint32_t& flags = m_save.m_stageSave[stage].m_flags;
        if (!fromSync) {
            flags |= kFlagUnlocked | kFlagObtained;
        } else if (stage > 0 && (flags & kFlagUnlocked) == 0 && m_master.m_stages[stage].isAvailable()) {
            RegistAddStageEffect(stage);
        }
        // Applies in both modes, even to a stage that is still locked: ac_mode 1 and 3 set the
        // flag, other values leave it as it was and never clear it.
        if (acMode == 1 || acMode == 3) flags |= kFlagAcBought;
    }
}

// Queues a stage once. False means the stage was not added: it is stage 0 or out of range, not
// available, already queued, already has route save data, or the list is full.
bool VeskSession::RegistAddStageEffect(int stage) {
    if (stage <= 0 || stage >= std::min(m_master.m_stageCount, kStageMax)) return false;
    if (!m_master.m_stages[stage].isAvailable()) return false;
    if (m_addStageCount >= kAddStageMax) return false;
    for (int i = 0; i < m_addStageCount; ++i) {
        if (m_addStage[i] == stage) return false;
    }
    if (m_save.isExistRouteSaveParam(stage)) return false;
    m_addStage[m_addStageCount++] = stage;
    return true;
}

bool VeskSession::applyXml_app_data_sync(zuXmlTreeManager& tree, XMLElement* node) {
    XMLElement* parent = rootOf(tree, node);
    if (parent == nullptr) return false;
    return vesk_xmlText(parent->FirstChildElement("app_data_sync"))[0] == '1';
}

// Returns true when a pack check is needed, and stops at the first difference. A pack or date
// missing from the reply is no difference, but a date with no stored counterpart is.
bool VeskSession::applyXml_xxx_pak_dateCheck(zuXmlTreeManager& tree, XMLElement* node) {
    if (m_versionSettings.GetSectionCount() == 0) return true;
    XMLElement* parent = rootOf(tree, node);
    if (parent == nullptr) return false;
    for (const char* section : kPackSections) {
        char stored[32] = {};
        if (!m_versionSettings.GetValue(section, "date", stored, sizeof(stored))) stored[0] = 0;
        XMLElement* pack = parent->FirstChildElement(section);
        if (pack == nullptr) continue;
        const char* date = vesk_xmlText(pack->FirstChildElement("date"));
        if (date[0] == 0) continue;
        if (std::strcmp(stored, date) != 0) return true;
    }
    return false;
}

// The info page opens only if tutorial flag 5 is set, the reply's info text starts with '1',
// statistic 7 is above zero and no web view is open. True is returned only when the host reports
// the page as shown.
bool VeskSession::applyXml_info(zuXmlTreeManager& tree, XMLElement* node) {
    if (!m_host.GetTutorialFlag(5)) return false;
    XMLElement* parent = rootOf(tree, node);
    if (parent == nullptr || vesk_xmlText(parent->FirstChildElement("info"))[0] != '1') return false;
    const int* stats = m_host.ClearStatistics();
    if (stats == nullptr || stats[7] <= 0) return false;
    if (m_host.IsWebViewOpen()) return false;
    std::string url;
    if (!makeRequestURL("infoPhp", true, false, 0, url)) return false;
    return m_host.ShowWebView(url.c_str());
}

void VeskSession::ComRegister() {
    const char* base = m_settings.GetValuePtr("server", "serverUrl");
    if (base == nullptr) return;
    const std::string url = std::string(base) + "gcm/php/register.php";
    // The strings from AppVersion and DeviceId may be temporaries, which live until this statement
    // ends, so their pointers are good only during the call.
    m_host.RegisterPush(url.c_str(), m_host.AppVersion().c_str(), m_host.DeviceId().c_str(), m_terminalId);
}

void VeskSession::SetSessionId(const char* sid) {
    m_sessionId = sid;
    // The copy in UIDevice is the one later queries send, so updating the member alone would have
    // no effect on requests.
    UIDevice::SetSIDString(sid);
}

// Null clears only the member; the stored preference stays, and the next Reset loads it again.
void VeskSession::setKelmoID(const char* id) {
    if (id == nullptr) {
        m_kelmoId.clear();
        return;
    }
    m_kelmoId = id;
    if (UserPreferences* prefs = UserPreferences::getInstance()) prefs->set(kPrefKelmoId, id);
}

bool VeskSession::setM4aPath(const char* path) {
    return copyServerPath(m_m4aPath, path, "music path");
}

bool VeskSession::setStagePath(const char* path) {
    return copyServerPath(m_stagePath, path, "stage path");
}

// Lists unlocked players and stages as JSON. With players 0 and 2 unlocked and stage 3 unlocked
// and bought, the result is {"avatar":["0","2"],"stage":{"3":"1"}}. Empty groups are left out, so
// with nothing unlocked it is {}.
std::string VeskSession::makeDataSyncJson() const {
    std::string avatars;
    const int playerCount = std::min(m_master.m_playerCount, kPlayerMax);
    for (int i = 0; i < playerCount; ++i) {
        if ((m_save.m_playerSave[i].m_flags & kFlagUnlocked) == 0) continue;
        if (!avatars.empty()) avatars += ',';
        avatars += "\"" + std::to_string(i) + "\"";
    }
    std::string stages;
    const int stageCount = std::min(m_master.m_stageCount, kStageMax);
    // Starts at 1, so stage 0 is not reported, unlike player 0 above.
    for (int i = 1; i < stageCount; ++i) {
        const uint32_t flags = m_save.m_stageSave[i].m_flags;
        if (i == kNoDataSyncStage || (flags & kFlagUnlocked) == 0) continue;
        if (!stages.empty()) stages += ',';
        stages += "\"" + std::to_string(i) + "\":\"" + ((flags & kFlagAcBought) != 0 ? "1" : "0") + "\"";
    }
    std::string out = "{";
    if (!avatars.empty()) out += "\"avatar\":[" + avatars + "]";
    if (!stages.empty()) {
        if (!avatars.empty()) out += ',';
        out += "\"stage\":{" + stages + "}";
    }
    return out + "}";
}

// The returned pointer belongs to out and is valid until out is changed or destroyed. Without a
// client the body is empty.
const char* VeskSession::makePostDataForComDataSync(std::string& out) {
    out = m_client != nullptr ? m_client->EncryptBody(makeDataSyncJson()) : std::string();
    return out.c_str();
}

void VeskSession::ComDataSynchronize(void* userData, VeskComCallback callback) {
    std::string url;
    if (!makeRequestURL("dataSync", true, false, 1, url) || m_client == nullptr) {
        m_online = false;
        if (callback != nullptr) callback(userData, COM_STATUS_FAILED);
        return;
    }
    // The flag is cleared before sending, so one request from the server leads to one upload.
    // Later calls use the plain form without a body, even if that upload failed.
    if (m_dataSyncRequest) {
        m_dataSyncRequest = false;
        std::string body;
        makePostDataForComDataSync(body);
        m_client->ParseXMLFileAtURL_POST_asynchronous(url.c_str(), body.c_str(), userData, callback);
        return;
    }
    m_client->ParseXMLFileAtURL_asynchronous(url.c_str(), userData, callback);
}

// The pointer must be the VeskSession registered with the page, as it is cast without a check. The
// second callback differs only in passing wakeup as true.
void WebCallBackFunc(void* session, const char* command) {
    if (session == nullptr) return;
    static_cast<VeskSession*>(session)->OnPageCommand(command, false);
}

void WebCallBackFunc_WakeupInfomation(void* session, const char* command) {
    if (session != nullptr) static_cast<VeskSession*>(session)->OnPageCommand(command, true);
}

// Acts on a command from a web page. Null is read as an empty command, and an unknown command
// returns early and leaves the page open.
void VeskSession::OnPageCommand(const char* command, bool wakeup) {
    const std::string c = command != nullptr ? command : "";
    if (c == "Back") {
        // On the wakeup page, going back leads on to the briefing page, so the web view is not
        // closed here.
        if (wakeup) {
            m_host.OpenBriefingPage();
        } else {
            m_host.CloseWebView();
        }
        return;
    }
    if (c == "ShopCoin") {
        m_host.CloseWebView();
        return;
    }
    // Compared by prefix because this command may carry a query, unlike the others, which must
    // match exactly.
    const bool music = c.compare(0, 9, "ShopMusic") == 0;
    const bool shop = music || c == "ShopAvatar" || c == "ShopItem";
    if (!shop && c != "FailLoad") return;
    if (wakeup) m_host.UsePageCallback();
    if (c == "FailLoad") {
        m_online = false;
        m_host.StartMsgComErr();
    } else {
        std::string id;
        if (music) {
            const bool hasId = vesk_uri_get_query(c.c_str(), "cnt_id=", id) == 1;
            // With a cnt_id of 12 the kind is 10000 and the content id 12; without one both are 0.
            m_shopKind = hasId ? 10000 : 0;
            m_shopContentId = hasId ? std::atoi(id.c_str()) : 0;
        } else {
            m_shopKind = c == "ShopAvatar" ? 1 : 2;
        }
        m_host.SwitchToMenu();
    }
    // Shared by the shop commands and FailLoad; the latter closes the page without switching to
    // the menu.
    m_host.CloseWebView();
}

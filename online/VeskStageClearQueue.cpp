/*
 * Keeps unsent stage results in the preference store, sends them as request URLs and removes each
 * one once a reply confirms it. ComStageClear merges and saves the report first, remembers exactly
 * what it stored, then starts the request. Callback_ComStageClear finds that stored copy again,
 * deletes it and passes the last remaining entry back to ComStageClear, so the queue drains by one
 * entry per confirmed reply. A failed or unconfirmed reply ends the chain and leaves the entries
 * for a later report. AddStageClearDataDuringTheVersionUp fills the same queue from the save data
 * without sending anything itself.
 */
#include "online/VeskStageClearQueue.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <mutex>

#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"
#include "engine/host/UserPreferences.h"
#include "engine/host/VeskText.h"
#include "engine/host/zuXmlTreeManager.h"
#include "online/VeskSession.h"
#include "qelc/QelcLibUtil.h"
#include "qelc/QelcString.h"

using tinyxml2::XMLElement;

namespace {

constexpr const char* kDict = "dict";
constexpr const char* kFirstResendVersion = "2.0.0";

// A missing or non-numeric attribute reads as 0, so an incomplete entry still merges and compares.
int attr(const XMLElement* e, const char* name) {
    return e->IntAttribute(name, 0);
}

// The stored item list: digits and commas only, anything else is dropped.
std::string storedItems(const XMLElement* e) {
    const char* text = e->Attribute("item");
    if (text == nullptr) return std::string();
    for (const char* p = text; *p != 0; ++p) {
        // One foreign character discards the whole list: "3,x,5" gives "", not "3,5". The text is
        // later appended to the request URL unescaped, so nothing else may pass.
        if (!(*p == ',' || (*p >= '0' && *p <= '9'))) return std::string();
    }
    return text;
}

void writeDict(XMLElement* d, const SComStageClearParam& p, const std::string& items) {
    d->SetAttribute("stageID", p.m_stageId);
    d->SetAttribute("mode", p.m_mode);
    d->SetAttribute("score", p.m_score);
    d->SetAttribute("clear", p.m_clear);
    d->SetAttribute("rate", p.m_rate);
    d->SetAttribute("nomiss", p.m_nomiss);
    d->SetAttribute("adlib", p.m_adlib);
    d->SetAttribute("fullchain", p.m_fullchain);
    d->SetAttribute("mic", p.m_mic);
    d->SetAttribute("item", items.c_str());
    d->SetAttribute("update", p.m_update);
}

// Compares the full contents, not just stage and mode. An entry that took in a newer result after
// it was sent no longer matches and so is not deleted as confirmed. An attribute added to
// writeDict has to be compared here too.
bool dictIs(const XMLElement* d, const SComStageClearParam& p, const std::string& items) {
    return attr(d, "stageID") == p.m_stageId && attr(d, "mode") == p.m_mode &&
           attr(d, "score") == p.m_score && attr(d, "clear") == p.m_clear && attr(d, "rate") == p.m_rate &&
           attr(d, "nomiss") == p.m_nomiss && attr(d, "adlib") == p.m_adlib &&
           attr(d, "fullchain") == p.m_fullchain && attr(d, "mic") == p.m_mic &&
           attr(d, "update") == p.m_update && storedItems(d) == items;
}

// New entries are appended at the end, so the last one is the newest.
XMLElement* lastDict(XMLElement* queue) {
    return queue != nullptr ? queue->LastChildElement(kDict) : nullptr;
}

}  // namespace

VeskStageClearQueue::VeskStageClearQueue(VeskSession& session, const VeskSaveData& save,
                                         const VeskMasterData& master)
    : m_session(session), m_save(save), m_master(master) {}

// Folds the stored entries of the same stage and mode into param and itemText, then replaces them
// with one entry. Both arguments are changed for the caller, who sends the merged values. With
// save false the store is just marked dirty, and the caller has to save it.
void VeskStageClearQueue::AddComStageClearData(SComStageClearParam& param, std::string& itemText, bool save) {
    UserPreferences& prefs = *UserPreferences::getInstance();
    UserPreferences::Guard lock(prefs);
    XMLElement* root = prefs.get_root(true);
    XMLElement* queue = root != nullptr ? prefs.get_element(kQueueElement, root, true) : nullptr;
    if (queue == nullptr) return;

    itemText.clear();
    if (param.m_item != 0) itemText = std::to_string(param.m_item);
    for (XMLElement* d = queue->FirstChildElement(kDict); d != nullptr;) {
        if (attr(d, "stageID") != param.m_stageId || attr(d, "mode") != param.m_mode) {
            d = d->NextSiblingElement(kDict);
            continue;
        }
        // A stored non-zero update state replaces the incoming one before the scores are compared.
        if (const int update = attr(d, "update"); update != 0) param.m_update = update;
        const int stored = attr(d, "score");
        // The higher score wins and the update state follows it. With 9000 and update 1 stored, a
        // new 7000 keeps 9000 and turns update into 3, while a new 9500 turns it into 2. A
        // negative score marks a resend: it takes the stored score and leaves an update of 1 as it
        // is.
        if (stored >= param.m_score) {
            if (param.m_update == 1 && param.m_score >= 0) param.m_update = 3;
            param.m_score = stored;
        } else if (param.m_update == 1 || param.m_update == 3) {
            param.m_update = 2;
        }
        // Counts accumulate over the unsent plays, whereas the rate keeps its best value: clears 1
        // and 2 give 3, rates 2 and 4 give 4.
        param.m_clear += attr(d, "clear");
        param.m_nomiss += attr(d, "nomiss");
        param.m_adlib += attr(d, "adlib");
        param.m_fullchain += attr(d, "fullchain");
        param.m_mic += attr(d, "mic");
        param.m_rate = std::max(param.m_rate, attr(d, "rate"));
        const std::string items = storedItems(d);
        // A list starting with 0 is the "no item" placeholder and is not carried over. New item 3
        // with stored "5,7" gives "3,5,7".
        if (!items.empty() && items[0] != '0') {
            if (!itemText.empty()) itemText += ',';
            itemText += items;
        }
        queue->DeleteChild(d);
        // DeleteChild frees d, so its sibling link cannot be followed any more; the scan restarts
        // from the first entry.
        d = queue->FirstChildElement(kDict);
    }
    if (itemText.empty()) itemText = "0";
    XMLElement* entry = queue->InsertNewChildElement(kDict);
    writeDict(entry, param, itemText);
    prefs.setDirty();
    if (save) prefs.save(true);
}

bool VeskStageClearQueue::makeURL(const SComStageClearParam& param, const std::string& itemText,
                                  std::string& out) {
    const int language = m_session.GetHost().Language();
    const uint32_t languageBit = language == 0                      ? 0x08
                                 : language == 1                    ? 0x10
                                 : (language == 2 || language == 3) ? 0x20
                                                                    : 0;
    // Modes up to 10 select difficulties 0 to 2, higher ones 3 to 5; mode 11 therefore counts
    // difficulties 3, 4 and 5 in sums[1] and sums[3].
    const int first = param.m_mode <= 10 ? 0 : 3;
    // Order as sent: stages with flag 0x04 over all difficulties, the same within the selected
    // three, then both again for stages carrying the language bit. An unlisted language leaves the
    // last two at 0.
    uint64_t sums[4] = {0, 0, 0, 0};
    const int stageCount = std::min(m_master.m_stageCount, kStageMax);
    for (int i = 0; i < stageCount; ++i) {
        const uint32_t flags = static_cast<uint32_t>(m_master.m_stages[i].m_optionFlags);
        const StageSaveParam& s = m_save.m_stageSave[i];
        for (int d = 0; d < kDifficultyCount; ++d) {
            // The cast to 32 bits first keeps a negative score from being sign-extended into a
            // huge 64-bit sum.
            const uint64_t score = static_cast<uint32_t>(s.m_difficulty[d].m_score);
            const bool inSet = d >= first && d < first + 3;
            if (flags & 0x04) {
                sums[0] += score;
                if (inSet) sums[1] += score;
            }
            if (languageBit != 0 && (flags & languageBit)) {
                sums[2] += score;
                if (inSet) sums[3] += score;
            }
        }
    }
    std::string params;
    qelc_stringSprintf(params,
                       "&id=%d&mode=%d&avatar=%d&score=%u&high_score=%" PRIu64 ",%" PRIu64 ",%" PRIu64
                       ",%" PRIu64 "&play_rslt=%d,%d,%d,%d,%d&mike=%d&item=",
                       param.m_stageId, param.m_mode, m_playAvatar, static_cast<unsigned>(param.m_score),
                       sums[0], sums[1], sums[2], sums[3], param.m_clear, param.m_rate, param.m_nomiss,
                       param.m_fullchain, param.m_adlib, param.m_mic);
    params += itemText;
    if (param.m_update != 0) params += "&update=" + std::to_string(param.m_update);
    if (!m_session.makeRequestURL("resultPhp", false, false, 2, out)) return false;
    out += params;
    return true;
}

void VeskStageClearQueue::chain(void* queue, COM_STATUS status) {
    // Passing a null callback on makes ComStageClear choose this function again for the next
    // entry, which keeps the chain going.
    static_cast<VeskStageClearQueue*>(queue)->Callback_ComStageClear(queue, status, nullptr);
}

void VeskStageClearQueue::ComStageClear(SComStageClearParam& param, void* userData,
                                        VeskComCallback callback) {
    std::string itemText;
    // Saved before the request starts, so the result survives a failed connection or the end of
    // the process.
    AddComStageClearData(param, itemText, true);
    if (callback == nullptr) {
        userData = this;
        callback = &VeskStageClearQueue::chain;
    }
    // Copied after the merge, so it equals the entry just written and dictIs can find it when the
    // reply comes.
    m_sent = param;
    m_sentItems = itemText;
    m_inFlight = true;
    std::string url;
    VeskOnlineClient* client = m_session.GetClient();
    if (!makeURL(param, itemText, url) || client == nullptr) {
        m_inFlight = false;
        m_session.SetOnline(false);
        return;
    }
    client->ParseXMLFileAtURL_asynchronous(url.c_str(), userData, callback);
}

void VeskStageClearQueue::Callback_ComStageClear(void* userData, int status, VeskComCallback callback) {
    if (!m_inFlight) return;
    // Cleared before any other check, so a second completion for the same request does nothing.
    m_inFlight = false;
    if (status != 1) return;
    // Only a reply that is a server document confirms the report; a portal page or a cut reply does not.
    VeskOnlineClient* client = m_session.GetClient();
    const SmartPtr<zuXmlTreeManager> reply =
        client != nullptr ? client->GetXMLTree() : SmartPtr<zuXmlTreeManager>();
    const XMLElement* root = reply.IsNull() ? nullptr : reply->FirstChildElement();
    if (root == nullptr || root->FirstChildElement("code") == nullptr) {
        qelc_logPrint("stage-clear reply without a code: the result stays queued");
        return;
    }
    UserPreferences& prefs = *UserPreferences::getInstance();
    SComStageClearParam next;
    {
        UserPreferences::Guard lock(prefs);
        XMLElement* r = prefs.get_root(false);
        XMLElement* queue = r != nullptr ? prefs.get_element(kQueueElement, r, false) : nullptr;
        if (queue == nullptr) return;
        XMLElement* sent = nullptr;
        for (XMLElement* d = queue->FirstChildElement(kDict); d != nullptr;
             d = d->NextSiblingElement(kDict)) {
            // Nothing matches when the entry was changed or removed in the meantime; the chain
            // then stops and the queue stays as it is.
            if (dictIs(d, m_sent, m_sentItems)) sent = d;
        }
        if (sent == nullptr) return;
        queue->DeleteChild(sent);
        prefs.setDirty();
        prefs.save(true);
        XMLElement* last = lastDict(queue);
        if (last == nullptr) return;
        next.m_stageId = attr(last, "stageID");
        next.m_mode = attr(last, "mode");
        // With -1 any stored score of 0 or more wins the merge, so a stored 5000 with update 1 is
        // sent again as 5000 with update 1, not 3.
        next.m_score = -1;
    }
    ComStageClear(next, userData, callback);
}

// Queues the saved scores once per upgrade: when no marker is stored, when it compares as older
// than 2.0.0, or when forced. The entries go out later, as confirmed reports work through the
// queue.
void VeskStageClearQueue::AddStageClearDataDuringTheVersionUp(bool force) {
    UserPreferences& prefs = *UserPreferences::getInstance();
    std::string marker;
    if (!prefs.get(kVersionMarker, marker)) marker.clear();
    if (!(marker.empty() || vesk_version_compare(kFirstResendVersion, marker.c_str()) > 0 || force)) return;
    const int stageCount = std::min(m_master.m_stageCount, kStageMax);
    for (int i = 0; i < stageCount; ++i) {
        for (int d = 0; d < kDifficultyCount; ++d) {
            const StageDifficultyParam& saved = m_save.m_stageSave[i].m_difficulty[d];
            if (saved.m_score <= 0) continue;
            SComStageClearParam report;
            report.m_stageId = i;
            report.setDifficluty(d);
            report.m_score = saved.m_score;
            report.setRating(saved.m_rating);
            report.m_update = 1;
            std::string itemText;
            // Not saved per entry; the single save at the end writes the whole batch together with
            // the marker.
            AddComStageClearData(report, itemText, false);
        }
    }
    prefs.get_root(true);
    prefs.set(kVersionMarker, m_session.GetHost().AppVersion().c_str());
    prefs.save(true);
}

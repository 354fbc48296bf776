/*
 * Steps through a fixed list of resource packs, fetches those whose date in the start reply
 * differs from the stored one, then records the reply's dates and URLs. Step is a state machine
 * driven by m_state and m_index: compare, start, download, next, and back to compare for the
 * following pack. The client's callback leaves its result in m_status, where Step picks it up. A
 * failure ends the run through OnDownload, which takes the session offline and requests a restart.
 * Stage packs go another way: a changed date deletes the local zip and clears replay flags,
 * without a download.
 */
#include "online/VeskPackUpdater.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/VeskMasterData.h"
#include "app/VeskSaveData.h"
#include "engine/framework/QelFileManager.h"
#include "engine/host/UserPreferences.h"
#include "engine/host/VeskFile.h"
#include "engine/host/zuIniFileParser.h"
#include "online/VeskSession.h"
#include "qelc/QelcLibUtil.h"

using tinyxml2::XMLElement;

namespace {

// The section is both the element name in the start reply and the section name in the version
// file, so renaming it loses the match with dates already stored.
struct PackRow {
    const char* section;
    const char* file;
};
constexpr PackRow kPacks[VeskPackUpdater::kPackCount] = {
    {"model_pak", "model.pak"}, {"veskFile_pak", "veskFile.pak"}, {"skin_pak", "skin.pak"}};
constexpr const char* kPartSuffix = ".part";
// A stored date this long or longer counts as none.
constexpr size_t kDateLimit = 15;

// The range check comes before kPacks is read, so Step may ask for index 3 after the last pack and
// just gets null.
XMLElement* packElement(const SmartPtr<zuXmlTreeManager>& reply, int index) {
    if (reply.IsNull() || index < 0 || index >= VeskPackUpdater::kPackCount) return nullptr;
    XMLElement* root = reply->FirstChildElement();
    return root != nullptr ? root->FirstChildElement(kPacks[index].section) : nullptr;
}

std::string partName(int index) {
    return std::string(kPacks[index].file) + kPartSuffix;
}

}  // namespace

VeskPackUpdater::VeskPackUpdater(VeskSession& session, const zuIniFileParser& settings,
                                 zuIniFileParser& versionSettings, VeskSaveData& save,
                                 const VeskMasterData& master)
    : m_session(session),
      m_settings(settings),
      m_versionSettings(versionSettings),
      m_save(save),
      m_master(master) {}

const char* VeskPackUpdater::PackFile(int index) {
    return index >= 0 && index < kPackCount ? kPacks[index].file : nullptr;
}

const char* VeskPackUpdater::PackSection(int index) {
    return index >= 0 && index < kPackCount ? kPacks[index].section : nullptr;
}

// Puts the machine back on the first pack. Once m_state is kStateDone, Step does nothing until
// this is called.
void VeskPackUpdater::Restart() {
    m_state = kStateCompare;
    m_index = 0;
    m_status = kStatusPending;
    m_waited = 0;
}

// The client also carries other requests, so its figure counts only while a pack is downloading.
float VeskPackUpdater::GetProgress() const {
    VeskOnlineClient* client = m_session.GetClient();
    return m_state == kStateDownloading && client != nullptr ? client->GetProgress() : 0.0f;
}

void VeskPackUpdater::Callback_ComDownloadPack(void* updater, COM_STATUS status) {
    static_cast<VeskPackUpdater*>(updater)->OnDownload(status);
}

// Takes the result of a transfer. With 1 only m_status changes and Step installs the pack later;
// with another value the run is stopped here, and Step has nothing left to report.
void VeskPackUpdater::OnDownload(int status) {
    VeskOnlineClient* client = m_session.GetClient();
    // The transport reports a file error as success; it is a failure here.
    if (status == 1 && (client == nullptr || !client->DownloadOk(COM_STATUS_SUCCESS))) status = 2;
    if (status != 1) {
        m_session.SetOnline(false);
        m_session.DataSyncReply().Release();
        // Stopped until the restart rebuilds the application; offline, nothing runs it again before.
        m_state = kStateDone;
        m_index = 0;
        m_session.GetHost().StartMsgComErr();
        m_session.GetHost().RequestRestart();
    }
    m_status = status;
}

// Gives failures found by Step the same ending as a failed transfer. It sets m_state to
// kStateDone, so the caller must not assign another state afterwards.
void VeskPackUpdater::fail() {
    OnDownload(2);
}

void VeskPackUpdater::Step() {
    const SmartPtr<zuXmlTreeManager>& reply = m_session.GetStartReply();
    switch (m_state) {
        case kStateCompare: {
            XMLElement* pack = packElement(reply, m_index);
            XMLElement* date = pack != nullptr ? pack->FirstChildElement("date") : nullptr;
            // Index 3 gets here when the last pack has no url: kStateStart raises 2 to 3,
            // packElement returns null, and kStateNext then finishes because 3 is not below 2.
            if (m_index > 2 || date == nullptr) {
                m_state = kStateNext;
                break;
            }
            const char* stored = m_versionSettings.GetValuePtr(kPacks[m_index].section, "date");
            // Without a usable stored date the comparison runs against an empty string, so a
            // non-empty date in the reply counts as a change.
            if (stored == nullptr || std::strlen(stored) >= kDateLimit) stored = "";
            m_state = std::strcmp(stored, vesk_xmlText(date)) != 0 ? kStateStart : kStateNext;
            m_waited = 0;
            break;
        }
        case kStateStart: {
            XMLElement* url = packElement(reply, m_index) != nullptr
                                  ? packElement(reply, m_index)->FirstChildElement("url")
                                  : nullptr;
            if (url == nullptr) {
                ++m_index;
                m_state = kStateCompare;
                break;
            }
            if (!vesk_isHttpUrl(vesk_xmlText(url))) {
                qelc_logPrint("pack update: the URL of %s is refused", kPacks[m_index].file);
                fail();
                break;
            }
            VeskOnlineClient* client = m_session.GetClient();
            // Cleared before the request, so that a result reported during the call is not
            // overwritten.
            m_status = kStatusPending;
            // A false return is treated as a busy client: the state stays as it is and the next
            // Step tries again, until m_waited reaches kWaitFrames and the run fails.
            if (client != nullptr &&
                client->DownloadContent(vesk_xmlText(url), partName(m_index).c_str(), this,
                                        &VeskPackUpdater::Callback_ComDownloadPack)) {
                m_state = kStateDownloading;
                m_waited = 0;
            } else if (++m_waited >= kWaitFrames) {
                qelc_logPrint("pack update: the client stayed busy; %s not fetched", kPacks[m_index].file);
                fail();
            }
            break;
        }
        case kStateDownloading: {
            VeskOnlineClient* client = m_session.GetClient();
            if (client == nullptr) {
                fail();
                break;
            }
            if (!client->IsComplete()) break;
            // The transfer is over but the callback has not delivered its status. Frames are
            // counted only from this point, so a long download does not use up the limit.
            if (m_status == kStatusPending) {
                if (++m_waited >= kWaitFrames) fail();
                break;
            }
            // OnDownload has already shown the error and requested the restart; calling fail()
            // here would do both twice.
            if (m_status != 1) {
                m_state = kStateDone;
            } else if (!installPack()) {
                fail();
            } else {
                m_state = kStateNext;
            }
            break;
        }
        case kStateNext:
            if (m_index < 2) {
                ++m_index;
                m_state = kStateCompare;
                break;
            }
            // Reached once the whole list has been unchanged, skipped or installed. A failure
            // stops the run earlier, so the old dates stay in the version file and the next run
            // finds the same differences, including packs already installed.
            if (!UpdateVersionFile()) qelc_logPrint("pack update: the version file could not be written");
            // Reloads the settings that kStateCompare reads; otherwise a later Restart in the same
            // process would still compare with the old dates.
            m_versionSettings.LoadFile(getPathVersionFile(false).c_str());
            m_state = kStateDone;
            break;
        default:
            break;
    }
}

// Reads the whole file into memory, so the cost grows with the pack. A file that cannot be opened
// fails; an empty one is passed on with size 0 for CheckPackImage to judge.
bool VeskPackUpdater::CheckPackFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    return QelFileManager::CheckPackImage(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// The download landed as "<pack>.part" in the cache and resource directories; only a pack that checks
// out replaces the one in use, and no copy is left in the cache, which the loader searches first.
bool VeskPackUpdater::installPack() {
    const std::string part = partName(m_index);
    std::string partPath, target, cachePart, cachePack;
    vesk_makeResourcePath(partPath, part.c_str());
    vesk_makeResourcePath(target, kPacks[m_index].file);
    vesk_makeCachePath(cachePart, part.c_str());
    vesk_makeCachePath(cachePack, kPacks[m_index].file);
    // The cache copies go first, whatever the check says, because a stale pack there would be
    // found before the one in the resource directory.
    vesk_file_delete(cachePart.c_str());
    vesk_file_delete(cachePack.c_str());
    if (!CheckPackFile(partPath.c_str())) {
        qelc_logPrint("pack update: the downloaded %s is damaged", kPacks[m_index].file);
        vesk_file_delete(partPath.c_str());
        return false;
    }
    // Both names lie in the resource directory, and a POSIX rename replaces an existing target in
    // one step, so the old pack stays usable until the new one takes its name.
    if (std::rename(partPath.c_str(), target.c_str()) != 0) {
        qelc_logPrint("pack update: %s could not be moved into place", kPacks[m_index].file);
        vesk_file_delete(partPath.c_str());
        return false;
    }
    return true;
}

bool VeskPackUpdater::UpdateVersionFile() {
    // Starts from an empty file instead of the loaded settings, so sections other than the packs'
    // are not carried over. A pack absent from the reply still gets its section, but no date, and
    // therefore compares as changed once the reply has one.
    zuIniFileParser ini;
    const SmartPtr<zuXmlTreeManager>& reply = m_session.GetStartReply();
    for (int i = 0; i < kPackCount; ++i) {
        ini.AddSection(kPacks[i].section);
        XMLElement* pack = packElement(reply, i);
        if (pack == nullptr) continue;
        if (XMLElement* date = pack->FirstChildElement("date"))
            ini.AddValue(kPacks[i].section, "date", vesk_xmlText(date));
        if (XMLElement* url = pack->FirstChildElement("url")) {
            const char* text = vesk_xmlText(url);
            if (vesk_isHttpUrl(text)) ini.AddValue(kPacks[i].section, "url", text);
        }
    }
    // WriteFile refuses values with line feeds and comment characters, so a reply cannot add lines.
    const std::string path = getPathVersionFile(true);
    const bool written = !path.empty() && ini.WriteFile(path.c_str());
    const std::string version = m_session.GetHost().AppVersion();
    // The callback and the stored application version follow even when the file was not written;
    // only the return value tells the difference.
    if (m_written != nullptr) m_written(m_writtenData, version.c_str());
    UserPreferences* prefs = UserPreferences::getInstance();
    prefs->get_root(true);
    prefs->set(kPrefStoredAppVersion, version.c_str());
    if (prefs->isDirty()) prefs->save(true);
    return written;
}

// Keeps just the part after the last slash, so "conf/version.cfg" gives "version.cfg" and a value
// ending in a slash is refused. The result is empty when the setting is missing, longer than 255
// characters or not an acceptable name.
std::string VeskPackUpdater::getPathVersionFile(bool inResource) const {
    const char* value = m_settings.GetValuePtr("application", "versionFile");
    if (value == nullptr || std::strlen(value) > 255) return std::string();
    const char* slash = std::strrchr(value, '/');
    const std::string name = slash != nullptr ? slash + 1 : value;
    if (name.empty() || !vesk_isSafeRelativeName(name.c_str())) return std::string();
    if (!inResource) return name;
    std::string path;
    vesk_makeResourcePath(path, name.c_str());
    return path;
}

// Accepts 1 to 64 characters, starting with a letter or underscore: "stage-01" passes, while
// "1stage" and "a.b" fail. With no dot or slash allowed, the name cannot leave the directory it is
// put into.
bool VeskPackUpdater::IsStagePackName(const char* name) {
    if (name == nullptr) return false;
    const size_t n = std::strlen(name);
    if (n == 0 || n > 64) return false;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!letter(name[0])) return false;
    for (size_t i = 1; i < n; ++i) {
        if (!(letter(name[i]) || (name[i] >= '0' && name[i] <= '9') || name[i] == '-')) return false;
    }
    return true;
}

// applyXml_stage_pak ignores the result, so a zip that is not there does not keep the new date
// from being stored.
bool VeskPackUpdater::removeStageZip(const char* pack) {
    if (!IsStagePackName(pack)) return false;
    std::string path;
    vesk_makeResourcePath(path, (std::string(pack) + ".zip").c_str());
    return vesk_file_delete(path.c_str());
}

void VeskPackUpdater::applyXml_stage_pak(zuXmlTreeManager& tree, XMLElement* node) {
    XMLElement* parent = node != nullptr ? node : tree.FirstChildElement();
    if (parent == nullptr) return;
    UserPreferences& prefs = *UserPreferences::getInstance();
    // Held until the method returns, since the loop works directly on elements of the preference
    // tree.
    UserPreferences::Guard lock(prefs);
    XMLElement* root = prefs.get_root(true);
    const int stageCount = std::min(m_master.m_stageCount, kStageMax);
    for (XMLElement* e = parent->FirstChildElement("stage_pak"); e != nullptr && root != nullptr;
         e = e->NextSiblingElement("stage_pak")) {
        XMLElement* idElement = e->FirstChildElement("id");
        // vesk_xmlInt turns an empty element into 0, which is a valid stage id, so empty text is
        // mapped to -1 here and the entry is dropped below.
        const int id =
            idElement != nullptr && vesk_xmlText(idElement)[0] != 0 ? vesk_xmlInt(idElement, -1) : -1;
        XMLElement* nameElement = e->FirstChildElement("name");
        XMLElement* dateElement = e->FirstChildElement("date");
        // A bit mask by difficulty: 5 has bits 0 and 2 set, so difficulties 0 and 2 lose
        // kFlagReplay, as far as kDifficultyCount reaches.
        const int update = vesk_xmlInt(e->FirstChildElement("update"), 0) & 0x3f;
        if (id < 0 || nameElement == nullptr || dateElement == nullptr) continue;
        const char* name = vesk_xmlText(nameElement);
        const char* date = vesk_xmlText(dateElement);
        if (!IsStagePackName(name) || id >= stageCount) {
            qelc_logPrint("stage_pak: an entry with a bad name or stage id is ignored");
            continue;
        }
        XMLElement* stored = prefs.get_element(name, root, true);
        if (stored == nullptr) continue;
        const char* storedDate = stored->Attribute("date");
        // The same date means nothing to do. An element without a date counts as changed, so a
        // first sighting also removes the zip and applies the mask.
        if (storedDate != nullptr && std::strcmp(storedDate, date) == 0) continue;
        removeStageZip(name);
        for (int d = 0; d < kDifficultyCount; ++d) {
            if (update & (1 << d)) m_save.m_stageSave[id].m_difficulty[d].m_flags &= ~kFlagReplay;
        }
        stored->SetAttribute("id", id);
        stored->SetAttribute("date", date);
        // The attributes were written straight into the element, so the change has to be flagged
        // by hand for a save that depends on isDirty.
        prefs.setDirty();
    }
}

/*
 * Builds the query string shared by the server requests and joins it to a base address and page
 * name from the settings. Values are percent-encoded before they enter the query, so a caller
 * passes them raw.
 */
#include "online/VeskServerQuery.h"

#include "engine/host/zuIniFileParser.h"
#include "qelc/QelcLibUtil.h"
#include "qelc/QelcString.h"

std::string vesk_percentEncode(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // The unsigned type matters: a signed byte of 0x80 or more would give a negative index into
    // kHex. For example, '&' (0x26) becomes "%26".
    for (unsigned char c : value) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '~' || c == '-';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

const char* vesk_serverLanguageCode(int language) {
    switch (language) {
        case 0:
            return "ja";
        case 2:
            return "fr";
        case 3:
            return "it";
        default:
            return "en";
    }
}

std::string vesk_makeCommonQuery(const VeskCommonQueryValues& v, bool lang, bool noah, int stts) {
    std::string out = "os=android&os_ver=" + vesk_percentEncode(v.osVersion) +
                      "&tid=" + vesk_percentEncode(v.terminalId) + "&vid=" + vesk_percentEncode(v.deviceId) +
                      "&sid=" + vesk_percentEncode(v.sessionId) + "&ver=" + vesk_percentEncode(v.appVersion);
    if (lang) {
        out += "&lang=";
        out += vesk_serverLanguageCode(v.language);
    }
    if (noah) out += "&noah=0";
    static const int kZeros[8] = {};
    // Entries 0 to 6 are read below, so a non-null array must hold at least seven values.
    const int* s = v.clearStatistics != nullptr ? v.clearStatistics : kZeros;
    // The order is fixed by position: s[0] goes last and s[1] is not sent. Form 2 differs from
    // form 1 only by the achievement count after s[3].
    if (stts == 1) {
        std::string part;
        qelc_stringSprintf(part, "&stts=%d,%d,%d,%d,%d,%d,%d", v.playerLevel, s[2], s[3], s[4], s[5], s[6],
                           s[0]);
        out += part;
    } else if (stts == 2) {
        std::string part;
        qelc_stringSprintf(part, "&stts=%d,%d,%d,%d,%d,%d,%d,%d", v.playerLevel, s[2], s[3],
                           v.achievementCount, s[4], s[5], s[6], s[0]);
        out += part;
    }
    return out;
}

bool vesk_makeServerUrl(const zuIniFileParser& settings, const char* key, const std::string& query,
                        std::string& out) {
    out.clear();
    const char* base = settings.GetValuePtr("server", "serverUrl");
    const char* page = key != nullptr ? settings.GetValuePtr("server", key) : nullptr;
    if (base == nullptr || page == nullptr) {
        qelc_logPrint("server request refused: setting.cfg has no [server] %s",
                      base == nullptr ? "serverUrl" : key);
        return false;
    }
    // The parts are joined without a separator, so a slash between base and page must come from
    // the settings.
    out = std::string(base) + page + "?" + query;
    return true;
}

#pragma once
// The common query of every server request and the one way request URLs are
// built from the settings file's [server] keys.
#include <string>

class zuIniFileParser;

// Percent-encodes every byte outside [A-Za-z0-9._~-], so that a value from the
// server or the host cannot add parameters; ordinary values stay as they are.
std::string vesk_percentEncode(const std::string& value);

// "en" for any index that is not 0 ja, 2 fr or 3 it.
const char* vesk_serverLanguageCode(int language);

struct VeskCommonQueryValues {
    std::string osVersion;
    std::string terminalId;
    std::string deviceId;
    std::string sessionId;
    std::string appVersion;
    int language = 1;
    int playerLevel = 0;
    // The eight clear statistics; null counts as zeros.
    const int* clearStatistics = nullptr;
    // Game-center achievements: -1, as no game center is ever signed in here.
    int achievementCount = -1;
};

// "os=android&os_ver=…&tid=…&vid=…&sid=…&ver=…", then "&lang=xx" when lang,
// "&noah=0" when noah and the statistics for stts 1 or 2.
std::string vesk_makeCommonQuery(const VeskCommonQueryValues& values, bool lang, bool noah, int stts);

// out = serverUrl + the value of key + "?" + query. False, out empty, when
// the settings lack "serverUrl" or the key (the request then fails).
bool vesk_makeServerUrl(const zuIniFileParser& settings, const char* key, const std::string& query,
                        std::string& out);

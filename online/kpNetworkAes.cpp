// The query encryption of request URLs.
#include "net/aesManager.h"
#include "online/kpNetworkCpp.h"

void kpNetworkCpp::AesCoding(std::string& url) {
    vesk_aesCodingUrl(url);
}

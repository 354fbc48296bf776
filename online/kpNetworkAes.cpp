// The query encryption of request URLs.
#include "engine/host/VeskDeployment.h"
#include "online/kpNetworkCpp.h"

void kpNetworkCpp::AesCoding(std::string& url) {
    const size_t mark = url.find('?');
    if (mark == std::string::npos) return;
    // Until the query cipher is merged the tagged query goes out in clear.
    url += vesk::deployment::queryTag();
}

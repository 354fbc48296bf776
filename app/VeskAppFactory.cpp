// The top of the library: hands the bridge the maker of the application object
// when the library is loaded.
#include "app/VeskAppMain.h"
#include "online/VeskServerClient.h"
#include "online/kpServerManager.h"

namespace {

VeskHostApplication* makeApplication() {
    static VeskServerClient client(*kpServerManager::GetInstance());
    VeskAppMain* app = new VeskAppMain();
    app->ConnectWindows();
    app->SetOnlineClient(&client);
    return app;
}

const bool g_registered = [] {
    vesk_setApplicationFactory(&makeApplication);
    return true;
}();

}  // namespace

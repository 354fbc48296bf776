// The top of the library: hands the bridge the maker of the application object
// when the library is loaded.
#include "app/VeskAppMain.h"

namespace {

VeskHostApplication* makeApplication() {
    VeskAppMain* app = new VeskAppMain();
    app->ConnectWindows();
    return app;
}

const bool g_registered = [] {
    vesk_setApplicationFactory(&makeApplication);
    return true;
}();

}  // namespace

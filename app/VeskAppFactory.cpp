// The top of the library: hands the bridge the maker of the application object
// when the library is loaded.
#include "app/VeskAppMain.h"

namespace {

VeskHostApplication* makeApplication() {
    return new VeskAppMain();
}

const bool g_registered = [] {
    vesk_setApplicationFactory(&makeApplication);
    return true;
}();

}  // namespace

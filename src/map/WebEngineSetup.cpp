#include "map/WebEngineSetup.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vireo {

void PrepareWebEngine(bool announce) {
    std::string flags = "--disable-background-networking --disable-component-update";
    if (const char* user = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"); user && *user)
        flags = std::string(user) + " " + flags;
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    if (::geteuid() == 0) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        if (announce)
            std::fputs("vireo: running as root, so the map view runs without its browser sandbox\n",
                       stderr);
    }
}

} // namespace vireo

#include "map/WebEngineSetup.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace vireo {

namespace {

// A value of QTWEBENGINE_DISABLE_SANDBOX that means it: not empty, and not
// one that reads as "no" ("0", "false", "no", "off").
bool AsksForNoSandbox(std::string_view value) {
    std::string lower(value);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !lower.empty() && lower != "0" && lower != "false" && lower != "no" && lower != "off";
}

} // namespace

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
    } else if (const char* off = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
               off && !AsksForNoSandbox(off)) {
        // The engine switches its sandbox off when the variable merely
        // exists, whatever its value.
        ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    }
}

} // namespace vireo

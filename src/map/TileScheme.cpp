#include "map/TileScheme.h"

#include <QWebEngineUrlScheme>

namespace vireo {

void RegisterTileScheme() {
    QWebEngineUrlScheme scheme(kTileScheme);
    // "vireotile://tiles/Z/X/Y": a host and no port (the engine wants a
    // default port for a scheme that has ports).
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Local like the page's own file: origin, which may load only local
    // schemes while it may reach no remote address; secure, so no
    // mixed-content rule holds a tile back.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace vireo

#include "map/TileScheme.h"

#include <QWebEngineUrlScheme>

namespace vireo {

void RegisterTileScheme() {
    QWebEngineUrlScheme scheme(kTileScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::HostAndPort);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // Secure, so the page's mixed-content rules never hold a tile back;
    // reachable from the page's file: origin, which is local.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace vireo

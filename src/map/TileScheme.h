#pragma once
// The URL scheme the map page asks its tiles from: "vireotile://tiles/Z/X/Y".
// The program answers it (from a file, its cache or the network), so the
// page itself never reaches the network.

#include <QByteArray>

namespace vireo {

inline const QByteArray kTileScheme = QByteArrayLiteral("vireotile");
// The template the page is given for it.
inline constexpr const char* kTileUrlTemplate = "vireotile://tiles/{z}/{x}/{y}";

// Makes the scheme known to the browser engine. Must run before the
// application object exists: the engine ignores a later call.
void RegisterTileScheme();

} // namespace vireo

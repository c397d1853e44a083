#pragma once
// Answers the map page's "vireotile://tiles/Z/X/Y" requests from a
// TileProvider. A tile the provider has not, and any address that is no tile,
// fails as not found: the page shows its ground there.

#include <QWebEngineUrlSchemeHandler>

namespace vireo::tiles {

class TileProvider;

class TileSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // provider must outlive the handler.
    explicit TileSchemeHandler(TileProvider& provider, QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // Tiles handed to the page and requests answered with the ground.
    int Served() const { return served_; }
    int Ground() const { return ground_; }

signals:
    // After each answer (for tests and measurements): whether it was a tile,
    // and the nanoseconds from the page's request to the answer.
    void Answered(bool withTile, qint64 nanoseconds);

private:
    TileProvider& provider_;
    int served_ = 0;
    int ground_ = 0;
};

} // namespace vireo::tiles

// Online tiles against a tile server on loopback that logs every request's
// headers: what a request carries, and how long a server may take.
#include "map/tiles/OnlineTiles.h"

#include "support/EventWait.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vireo::tiles {
namespace {

const QByteArray kPng("\x89PNG\r\n\x1a\nsome tile", 17);

// Answers /cookie/Z/X/Y.png with a tile and a cookie, and /drip/Z/X/Y.png with
// the head of a tile, then one byte every 300 ms for ever.
class LoggingServer {
public:
    LoggingServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { Read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool Listen() { return server_.listen(QHostAddress::LocalHost); }
    std::string Template(const char* mode) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/" + mode +
               "/{z}/{x}/{y}.png";
    }
    // Each request's header lines, names in lower case.
    std::vector<std::multimap<std::string, std::string>> requests;

private:
    void Read(QTcpSocket* socket) {
        QByteArray& pending = buffers_[socket];
        pending += socket->readAll();
        qsizetype end;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = pending.left(end);
            pending.remove(0, end + 4);
            Answer(socket, head);
        }
    }
    void Answer(QTcpSocket* socket, const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        std::multimap<std::string, std::string> headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                headers.emplace(lines[i].left(colon).trimmed().toLower().toStdString(),
                                lines[i].mid(colon + 1).trimmed().toStdString());
        }
        requests.push_back(headers);
        if (lines[0].startsWith("GET /drip/")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 4096\r\n"
                          "\r\n" +
                          kPng.left(8));
            auto* drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(300);
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: no-store\r\n"
                      "Set-Cookie: track=you-again; Path=/; Max-Age=86400\r\n"
                      "Set-Cookie: other=1\r\nContent-Length: " +
                      QByteArray::number(kPng.size()) + "\r\n\r\n" + kPng);
    }
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

// Fetches z/x/y and waits for the answer; nullopt in `tile` for the ground.
bool FetchAndWait(OnlineTiles& tiles, QObject& requester, int z, int x, int y,
                  std::optional<Tile>& tile, int ms) {
    bool done = false;
    tiles.Fetch(z, x, y, &requester, [&](std::optional<Tile> answer) {
        tile = std::move(answer);
        done = true;
    });
    return test::RunUntil([&] { return done; }, ms);
}

// A server that sets cookies gets none back, and no request names the user's
// languages (the test runs with a German locale) or anything else beyond the
// User-Agent, Accept and the transport's own headers.
TEST(OnlineTiles, RequestsCarryNoCookieAndNoLanguage) {
    LoggingServer server;
    ASSERT_TRUE(server.Listen());
    OnlineTiles tiles(server.Template("cookie"), nullptr, "Vireo/test");
    QObject requester;
    for (int x = 0; x < 4; ++x) {
        std::optional<Tile> tile;
        ASSERT_TRUE(FetchAndWait(tiles, requester, 3, x, 0, tile, 5000)) << x;
        ASSERT_TRUE(tile.has_value()) << x;
    }
    ASSERT_EQ(server.requests.size(), 4u);
    const std::set<std::string> allowed{
        "host",       "user-agent",      "accept",        "accept-encoding",
        "connection", "accept-language", "if-none-match", "if-modified-since"};
    for (const auto& headers : server.requests) {
        EXPECT_EQ(headers.count("cookie"), 0u) << headers.find("cookie")->second;
        for (const auto& [name, value] : headers)
            EXPECT_TRUE(allowed.count(name)) << name << ": " << value;
        const auto language = headers.find("accept-language");
        if (language != headers.end())
            EXPECT_EQ(language->second, "*") << "the user's languages went to the server";
        ASSERT_EQ(headers.count("user-agent"), 1u);
        EXPECT_EQ(headers.find("user-agent")->second, "Vireo/test");
    }
}

// A server that sends a byte now and then is never silent long enough for
// the transfer timeout: the deadline ends the request, the tile is the
// ground, and the server is left alone for a while.
TEST(OnlineTiles, ATrickleIsCutAtTheDeadlineAndCountsAsAFailure) {
    LoggingServer server;
    ASSERT_TRUE(server.Listen());
    OnlineTiles tiles(server.Template("drip"), nullptr, "Vireo/test");
    tiles.SetDeadlineMs(1500);
    QObject requester;
    QElapsedTimer clock;
    clock.start();
    std::optional<Tile> tile{Tile{}};
    ASSERT_TRUE(FetchAndWait(tiles, requester, 3, 1, 1, tile, 6000))
        << "no answer 6 s after a request with a 1.5 s deadline";
    const qint64 took = clock.elapsed();
    EXPECT_FALSE(tile.has_value()) << "a part of a tile was shown";
    EXPECT_GE(took, 1400);
    EXPECT_LT(took, 3000);
    // The next tile at once: no new request to a server that just failed.
    ASSERT_TRUE(FetchAndWait(tiles, requester, 3, 2, 1, tile, 2000));
    EXPECT_FALSE(tile.has_value());
    EXPECT_EQ(tiles.NetworkRequests(), 1);
    EXPECT_EQ(server.requests.size(), 1u);
}

} // namespace
} // namespace vireo::tiles

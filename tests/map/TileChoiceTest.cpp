// Which tile source a run uses: --tiles over the settings file over the
// OpenStreetMap default, with the credit line each needs.
#include "map/tiles/TileChoice.h"
#include "base/Settings.h"

#include <gtest/gtest.h>

namespace vireo::tiles {
namespace {

using Kind = TileSourceSpec::Kind;

TEST(TileChoiceTest, CommandLineOverSettingsOverTheDefault) {
    const Settings none;
    const Settings mine = Settings::Parse("[map]\n"
                                          "tiles = https://tiles.example.org/{z}/{x}/{y}.png\n"
                                          "attribution = <b>Example</b>\tMaps\n"
                                          "cache_mb = 50\n");
    const struct {
        const char* what;
        std::optional<std::string> commandLine;
        const Settings& settings;
        Kind kind;
        std::string value, attribution, attributionUrl;
        std::uint64_t cacheMb;
    } cases[] = {
        {"default", std::nullopt, none, Kind::Url, kDefaultTileUrl, kOsmAttribution,
         kOsmCopyrightUrl, 300},
        {"settings", std::nullopt, mine, Kind::Url, "https://tiles.example.org/{z}/{x}/{y}.png",
         // plain text, control characters gone; markup is shown as it is
         "<b>Example</b> Maps", "", 50},
        {"--tiles none", "none", mine, Kind::None, "", "", "", 50},
        {"--tiles OSM", "https://tile.openstreetmap.org/{z}/{x}/{y}.png", mine, Kind::Url,
         "https://tile.openstreetmap.org/{z}/{x}/{y}.png", kOsmAttribution, kOsmCopyrightUrl, 50},
    };
    for (const auto& c : cases) {
        const TileChoice choice = ChooseTiles(c.commandLine, c.settings);
        EXPECT_EQ(choice.source.kind, c.kind) << c.what;
        EXPECT_EQ(choice.source.problem, "") << c.what;
        if (c.kind == Kind::Url) {
            EXPECT_EQ(choice.source.value, c.value) << c.what;
        }
        EXPECT_EQ(choice.attribution, c.attribution) << c.what;
        EXPECT_EQ(choice.attributionUrl, c.attributionUrl) << c.what;
        EXPECT_EQ(choice.cacheBytes, c.cacheMb << 20) << c.what;
    }
}

// A source that cannot be used is reported, never replaced by another one
// (least of all by the online default).
TEST(TileChoiceTest, AnUnusableSourceStaysUnusable) {
    const Settings settings = Settings::Parse("[map]\ntiles = /no/such/file.mbtiles\n");
    const TileChoice fromSettings = ChooseTiles(std::nullopt, settings);
    EXPECT_NE(fromSettings.source.problem, "");
    const TileChoice badTemplate = ChooseTiles("https://tiles.example.org/{z}/{x}.png", Settings{});
    EXPECT_NE(badTemplate.source.problem, "");
}

} // namespace
} // namespace vireo::tiles

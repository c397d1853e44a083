// Placeholder until the tile core's cases land.
#include "map/tiles/TileSource.h"

#include <gtest/gtest.h>

TEST(TileAddress, GridEdges) {
    EXPECT_TRUE(vireo::tiles::IsTileAddress(1, 1, 1));
    EXPECT_FALSE(vireo::tiles::IsTileAddress(1, 2, 0));
}

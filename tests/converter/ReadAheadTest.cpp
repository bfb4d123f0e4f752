// The blocks around the view that the child reads while idle: the view-sized windows beside,
// below, above and at the corners, cut to the raster, at the view's own level, within half of
// GDAL's block cache; after them the pan's pixels are in the cache and read the same.

#include <gdal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/ChildIdle.h"
#include "converter/ReadAhead.h"

namespace {

namespace fs = std::filesystem;
using converter::AheadWindow;

struct AroundCase {
    const char* name;
    exchange::ViewRequest view;
    bool southUp;
    std::vector<AheadWindow> expected;
};

TEST(ReadAhead, WindowsAroundTheViewCutToTheRaster) {
    // A raster of 1000 x 800 pixels; views of 100 x 50 cells.
    const AroundCase cases[] = {
        {"in the middle, one pixel a cell",
         {400, 300, 1, 1, 100, 50},
         false,
         {{500, 300, 100, 50, 100, 50, false},
          {300, 300, 100, 50, 100, 50, false},
          {400, 350, 100, 50, 100, 50, false},
          {400, 250, 100, 50, 100, 50, false},
          {500, 350, 100, 50, 100, 50, false},
          {300, 350, 100, 50, 100, 50, false},
          {500, 250, 100, 50, 100, 50, false},
          {300, 250, 100, 50, 100, 50, false}}},
        {"at the top-left corner",
         {0, 0, 1, 1, 100, 50},
         false,
         {{100, 0, 100, 50, 100, 50, false},
          {0, 50, 100, 50, 100, 50, false},
          {100, 50, 100, 50, 100, 50, false}}},
        {"rows stored from the south",
         {0, 0, 1, 1, 100, 50},
         true,
         {{100, 750, 100, 50, 100, 50, false},
          {0, 700, 100, 50, 100, 50, false},
          {100, 700, 100, 50, 100, 50, false}}},
        {"four pixels a cell, cut at the right edge",
         {400, 0, 4, 4, 100, 50},
         false,
         {{800, 0, 200, 200, 50, 50, true},
          {0, 0, 400, 200, 100, 50, true},
          {400, 200, 400, 200, 100, 50, true},
          {800, 200, 200, 200, 50, 50, true},
          {0, 200, 400, 200, 100, 50, true}}},
        {"a pixel enlarged to four cells, read as its pixels",
         {100, 100, 0.25, 0.25, 100, 50},
         false,
         {{125, 100, 25, 13, 25, 13, false},
          {75, 100, 25, 13, 25, 13, false},
          {100, 112, 25, 13, 25, 13, false},
          {100, 87, 25, 13, 25, 13, false},
          {125, 112, 25, 13, 25, 13, false},
          {75, 112, 25, 13, 25, 13, false},
          {125, 87, 25, 13, 25, 13, false},
          {75, 87, 25, 13, 25, 13, false}}},
        {"the whole raster: nothing around it", {0, 0, 10, 16, 100, 50}, false, {}},
    };
    for (const AroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converter::WindowsAround(c.view, 1000, 800, c.southUp), c.expected);
    }
}

// A tiled Int16 raster whose value tells its pixel.
std::string MakeTiledRaster(const fs::path& folder, int width, int height) {
    GDALAllRegister();
    const std::string path = (folder / "tiled.tif").string();
    const char* options[] = {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", nullptr};
    GDALDatasetH raster = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), width, height, 1,
                                     GDT_Int16, const_cast<char**>(options));
    std::vector<std::int16_t> row(static_cast<std::size_t>(width));
    GDALRasterBandH band = GDALGetRasterBand(raster, 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[static_cast<std::size_t>(x)] = static_cast<std::int16_t>((x * 7 + y * 13) % 30000);
        }
        EXPECT_EQ(
            GDALRasterIO(band, GF_Write, 0, y, width, 1, row.data(), width, 1, GDT_Int16, 0, 0),
            CE_None);
    }
    GDALClose(raster);
    return path;
}

std::vector<std::int16_t> Pixels(GDALRasterBandH band, int x, int y, int width, int height) {
    std::vector<std::int16_t> pixels(static_cast<std::size_t>(width) * height);
    EXPECT_EQ(GDALRasterIO(band, GF_Read, x, y, width, height, pixels.data(), width, height,
                           GDT_Int16, 0, 0),
              CE_None);
    return pixels;
}

class IdleReadAhead : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("read-ahead-test-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        path_ = MakeTiledRaster(folder_, 2048, 2048);
        savedCache_ = GDALGetCacheMax64();
        GDALSetCacheMax64(64LL << 20);
    }
    void TearDown() override {
        GDALSetCacheMax64(savedCache_);
        fs::remove_all(folder_);
    }

    fs::path folder_;
    std::string path_;
    GIntBig savedCache_ = 0;
};

// Each step reads a band of one window around the view into GDAL's cache (a row of 256-pixel
// blocks: three for each window of 563 rows), within its bound, and a pan's pixels read from it
// are those of the file.
TEST_F(IdleReadAhead, TheWindowsAroundTheViewAreCachedAndExact) {
    GDALDatasetH raster = GDALOpen(path_.c_str(), GA_ReadOnly);
    ASSERT_NE(raster, nullptr);
    GDALRasterBandH band = GDALGetRasterBand(raster, 1);
    std::FILE* said = std::tmpfile();
    converter::ChildIdle idle(band, false, said);
    const exchange::ViewRequest view{800, 700, 1, 1, 492, 563};
    idle.Viewed(view);
    GDALFlushCache(raster);
    const GIntBig cachedBefore = GDALGetCacheUsed64();
    int steps = 0;
    while (idle.Pending() && steps < 100) {
        idle.Step();
        ++steps;
    }
    EXPECT_EQ(steps, 8 * 3);
    EXPECT_EQ(std::ftell(said), 0);  // reading ahead tells nothing
    // 47 blocks of 128 KB, and GDAL's few hundred bytes of bookkeeping for each.
    constexpr GIntBig kBlock = 256 * 256 * 2;
    EXPECT_GE(GDALGetCacheUsed64() - cachedBefore, 47 * kBlock);
    EXPECT_LT(GDALGetCacheUsed64() - cachedBefore, 47 * (kBlock + 1024));
    // The pan to the right, read through the warm cache, against a fresh open of the file.
    const auto warm = Pixels(band, 800 + 492, 700, 492, 563);
    GDALDatasetH fresh = GDALOpenEx(path_.c_str(), GDAL_OF_RASTER, nullptr, nullptr, nullptr);
    EXPECT_EQ(warm, Pixels(GDALGetRasterBand(fresh, 1), 800 + 492, 700, 492, 563));
    GDALClose(fresh);
    std::fclose(said);
    GDALClose(raster);
}

// Windows whose blocks would take more than half of GDAL's cache are not read: they would push
// the view's own blocks out. The end of the input drops what is left.
TEST_F(IdleReadAhead, NothingIsReadBeyondHalfTheCacheOrAfterTheInputEnds) {
    GDALDatasetH raster = GDALOpen(path_.c_str(), GA_ReadOnly);
    ASSERT_NE(raster, nullptr);
    std::FILE* said = std::tmpfile();
    converter::ChildIdle idle(GDALGetRasterBand(raster, 1), false, said);
    const exchange::ViewRequest view{800, 700, 1, 1, 492, 563};
    idle.Viewed(view);
    EXPECT_TRUE(idle.Pending());
    idle.FinishOwed();
    EXPECT_FALSE(idle.Pending());
    // The eight windows touch 47 blocks of 128 KB: 5.9 MB.
    GDALSetCacheMax64(11LL << 20);
    idle.Viewed(view);
    EXPECT_FALSE(idle.Pending());
    GDALSetCacheMax64(12LL << 20);
    idle.Viewed(view);
    EXPECT_TRUE(idle.Pending());
    std::fclose(said);
    GDALClose(raster);
}

}  // namespace

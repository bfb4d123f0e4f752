// The child's pyramid of sums against the direct reads of the same views: its cells must be the
// very cells that GDAL's average gives (the direct whole-window read is itself checked against
// GDAL in tests/window/ViewCellsTest.cpp, and is checked here too), it holds only the views it
// can answer exactly, and it stays within the memory bound it is given.

#include <gdal.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "converter/SumPyramid.h"
#include "converter/WindowSums.h"
#include "converter/ZoomMemory.h"
#include "data/ElevationState.h"

namespace {

using converter::SumPyramid;
using exchange::ViewRequest;

struct RasterCase {
    const char* name;
    GDALDataType type;
    int width;
    int height;
    std::optional<double> noData;
};

// A slope with texture, negative in a corner, with holes of no data where declared: single
// pixels, and a block of 16 x 16 pixels from (32, 16) that leaves whole windows without data.
double PixelValue(const RasterCase& c, int x, int y) {
    const bool hole = (x + 3 * y) % 13 == 0 || (x >= 32 && x < 48 && y >= 16 && y < 32);
    if (c.noData && hole) {
        return *c.noData;
    }
    const double value = 7 * x - 5 * y + (x * y) % 9;
    return c.type == GDT_Byte ? std::fmod(std::abs(value), 250) : value;
}

struct MemRaster {
    GDALDatasetH dataset;
    GDALRasterBandH band;
};

MemRaster MakeRaster(const RasterCase& c) {
    GDALAllRegister();
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("MEM"), "", c.width, c.height, 1, c.type, nullptr);
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    if (c.noData) {
        GDALSetRasterNoDataValue(band, *c.noData);
    }
    std::vector<double> pixels(static_cast<std::size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            pixels[static_cast<std::size_t>(y) * c.width + x] = PixelValue(c, x, y);
        }
    }
    EXPECT_EQ(GDALRasterIO(band, GF_Write, 0, 0, c.width, c.height, pixels.data(), c.width,
                           c.height, GDT_Float64, 0, 0),
              CE_None);
    return {dataset, band};
}

// The pyramid of the band, its rows added in uneven pieces.
SumPyramid PyramidOf(GDALRasterBandH band, int side) {
    const int width = GDALGetRasterBandXSize(band);
    const int height = GDALGetRasterBandYSize(band);
    int declared = FALSE;
    const double noData = GDALGetRasterNoDataValue(band, &declared);
    SumPyramid pyramid(width, height, side,
                       declared ? std::optional(static_cast<std::int64_t>(noData)) : std::nullopt);
    std::vector<std::int32_t> rows(static_cast<std::size_t>(width) * 7);
    for (int first = 0; first < height; first += 7) {
        const int count = std::min(7, height - first);
        EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, first, width, count, rows.data(), width, count,
                               GDT_Int32, 0, 0),
                  CE_None);
        pyramid.AddRows(rows.data(), count);
    }
    return pyramid;
}

// GDAL's own average of the view, as the child reads it into double precision.
std::vector<double> GdalCells(GDALRasterBandH band, const ViewRequest& view) {
    std::vector<double> rowOrder(static_cast<std::size_t>(view.columns) * view.rows);
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = GRIORA_Average;
    EXPECT_EQ(GDALRasterIOEx(band, GF_Read, static_cast<int>(view.left), static_cast<int>(view.top),
                             static_cast<int>(view.columns * view.across),
                             static_cast<int>(view.rows * view.down), rowOrder.data(), view.columns,
                             view.rows, GDT_Float64, 0, 0, &extra),
              CE_None);
    std::vector<double> cells(static_cast<std::size_t>(data::GridCellCount));
    for (int y = 0; y < view.rows; ++y) {
        for (int x = 0; x < view.columns; ++x) {
            cells[static_cast<std::size_t>(data::CellIndex(x, y))] =
                rowOrder[static_cast<std::size_t>(y) * view.columns + x];
        }
    }
    return cells;
}

// Each cell of the view from `made` against GDAL's and the direct read's.
void ExpectSameCells(GDALRasterBandH band, const ViewRequest& view,
                     const std::function<void(double*)>& made) {
    std::vector<double> fromPyramid(static_cast<std::size_t>(data::GridCellCount));
    std::vector<double> direct(fromPyramid.size());
    made(fromPyramid.data());
    ASSERT_TRUE(converter::SumsGiveAverages(band, view));
    ASSERT_TRUE(converter::ReadAveragedBySums(
        band, view, [](double) {}, direct.data()));
    const std::vector<double> gdal = GdalCells(band, view);
    for (int x = 0; x < view.columns; ++x) {
        for (int y = 0; y < view.rows; ++y) {
            const auto i = static_cast<std::size_t>(data::CellIndex(x, y));
            ASSERT_EQ(direct[i], gdal[i]) << "cell (" << x << ", " << y << ") direct against GDAL";
            ASSERT_EQ(fromPyramid[i], direct[i])
                << "cell (" << x << ", " << y << ") from the pyramid against the direct read";
        }
    }
}

const RasterCase kRasters[] = {
    {"Int16 with no data", GDT_Int16, 203, 150, -9999},
    {"Byte without no data", GDT_Byte, 130, 97, std::nullopt},
    {"Int32 with no data", GDT_Int32, 160, 128, -1},
};

// Views on the pyramid's windows of 2 inside the smallest raster: each holds whole windows of
// one level or several.
const ViewRequest kAlignedViews[] = {
    {0, 0, 2, 2, 64, 48},    // the finest level
    {4, 6, 4, 2, 30, 45},    // windows of two levels' sides
    {8, 8, 8, 8, 14, 11},    // a coarser level, a block without data in it
    {16, 0, 16, 16, 7, 6},   // coarser still
    {2, 2, 6, 6, 20, 15},    // three windows of the finest a side
    {32, 16, 16, 16, 1, 1},  // one window, no data at all (where declared)
};

class PyramidCells : public testing::TestWithParam<RasterCase> {};

TEST_P(PyramidCells, equalTheDirectReadAndGdals) {
    const MemRaster raster = MakeRaster(GetParam());
    const SumPyramid pyramid = PyramidOf(raster.band, 2);
    ASSERT_TRUE(pyramid.Complete());
    int declared = FALSE;
    const double noData = GDALGetRasterNoDataValue(raster.band, &declared);
    for (const ViewRequest& view : kAlignedViews) {
        SCOPED_TRACE(exchange::ViewRequestLine(view));
        ASSERT_TRUE(pyramid.Holds(view));
        ExpectSameCells(raster.band, view,
                        [&](double* values) { pyramid.Cells(view, noData, values); });
    }
    GDALClose(raster.dataset);
}

INSTANTIATE_TEST_SUITE_P(Rasters, PyramidCells, testing::ValuesIn(kRasters),
                         [](const testing::TestParamInfo<RasterCase>& param) {
                             return std::to_string(param.index);
                         });

TEST(Pyramid, holdsOnlyViewsOnItsWindowsInsideTheRaster) {
    const MemRaster raster = MakeRaster(kRasters[0]);
    const SumPyramid pyramid = PyramidOf(raster.band, 4);
    const struct {
        ViewRequest view;
        bool held;
    } cases[] = {
        {{0, 0, 4, 4, 50, 37}, true},     // up to the last whole window
        {{4, 8, 8, 4, 24, 35}, true},     //
        {{2, 0, 4, 4, 10, 10}, false},    // corner inside a window
        {{0, 0, 6, 4, 10, 10}, false},    // step across not a window's multiple
        {{0, 0, 4, 4, 51, 10}, false},    // beyond the right edge (203 = 50 windows and 3)
        {{0, 148, 4, 4, 10, 1}, false},   // beyond the bottom
        {{0, 0, 2, 2, 10, 10}, false},    // finer than the finest level
        {{0.5, 0, 4, 4, 10, 10}, false},  // corner inside a pixel
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pyramid.Holds(c.view), c.held) << exchange::ViewRequestLine(c.view);
    }
    SumPyramid partial(203, 150, 4, std::nullopt);
    std::vector<std::int32_t> row(203, 1);
    partial.AddRows(row.data(), 1);
    EXPECT_FALSE(partial.Holds({0, 0, 4, 4, 10, 10})) << "an incomplete pyramid holds nothing";
    GDALClose(raster.dataset);
}

// A small bound injected: the pyramid picks the finest windows whose levels fit within it.
TEST(Pyramid, staysWithinItsMemoryBound) {
    const struct {
        long long width, height, bound;
        std::optional<int> side;
    } cases[] = {
        {40000, 40000, 256LL << 20, 16},  // the largest raster the benchmarks open
        {4000, 4000, 64LL << 20, 2},
        {4000, 4000, 4LL << 20, 8},
        {4000, 4000, 1LL << 10, std::nullopt},  // too large even for the coarsest windows
    };
    for (const auto& c : cases) {
        const auto side = SumPyramid::FinestSide(c.width, c.height, c.bound);
        EXPECT_EQ(side, c.side) << c.width << " x " << c.height << " within " << c.bound;
        if (side) {
            EXPECT_LE(SumPyramid::BytesFor(c.width, c.height, *side), c.bound);
            EXPECT_GT(SumPyramid::BytesFor(c.width, c.height, *side / 2), c.bound)
                << "a finer level would have fit";
        }
    }
    // What a pyramid holds, all levels made, is what the bound was checked against.
    const MemRaster raster = MakeRaster(kRasters[0]);
    const SumPyramid pyramid = PyramidOf(raster.band, 2);
    EXPECT_EQ(pyramid.Bytes(), SumPyramid::BytesFor(203, 150, 2));
    GDALClose(raster.dataset);
}

// The child's memory of a large raster: fed by the whole view's progress, it answers an aligned
// zoomed-out view with the direct read's cells; too small a bound plans nothing and says so.
TEST(ZoomMemory, feedsOnTheWholeViewAndAnswersAsTheDirectRead) {
    const MemRaster raster = MakeRaster(kRasters[0]);
    converter::ZoomMemory memory(1LL << 20, 1000);
    ASSERT_EQ(memory.Plan(raster.band), std::nullopt);
    ASSERT_TRUE(memory.Planned());
    const ViewRequest whole{0, 0, 203 / 100.0, 150 / 75.0, 100, 75};
    int reported = 0;
    const auto feeding = memory.Feeding(raster.band, whole, [&](double) { ++reported; });
    for (int strip = 1; strip <= 5; ++strip) {  // strips of 15 rows of cells
        feeding(strip * 15.0 / whole.rows);
        ASSERT_EQ(memory.Pyramid()->RowsAdded(),
                  strip == 5 ? 150 : static_cast<int>(std::ceil(strip * 15 * whole.down)));
    }
    EXPECT_EQ(reported, 5) << "the read's own progress still goes through";
    const ViewRequest zoomedOut{8, 4, 4, 4, 40, 30};
    ExpectSameCells(raster.band, zoomedOut, [&](double* values) {
        ASSERT_TRUE(memory.Answer(raster.band, zoomedOut, values));
    });
    converter::ZoomMemory tooSmall(64, 1000);  // the windows of 64 take 84 bytes
    EXPECT_TRUE(tooSmall.Plan(raster.band).has_value());
    EXPECT_FALSE(tooSmall.Planned());
    converter::ZoomMemory smallRaster(1LL << 20, 1e6);
    EXPECT_EQ(smallRaster.Plan(raster.band), std::nullopt);
    EXPECT_FALSE(smallRaster.Planned()) << "a raster read in one piece needs no pyramid";
    GDALClose(raster.dataset);
}

}  // namespace

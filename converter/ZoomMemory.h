#pragma once

// What the child keeps of a large raster so that it need not read every pixel again: the sums
// of its pixels over aligned windows (SumPyramid), made while the first view of the whole
// raster reads every pixel anyway, and the cells of the last few large views answered (the
// whole view among them, which Ctrl+0 asks for again after a zoom).

#include <gdal.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "converter/SumPyramid.h"
#include "exchange/ViewerExchange.h"

namespace converter {

// How many large views' cells are kept: a grid's cells and flags each, 1.4 MB.
inline constexpr std::size_t KeptViews = 4;

class ZoomMemory {
  public:
    using Progress = std::function<void(double)>;

    // Keeps at most `boundBytes` of sums, for rasters of at least `fromPixels` pixels.
    ZoomMemory(long long boundBytes, double fromPixels);

    // Plans the pyramid of `band` when it is large and its averages are sums; a raster too
    // large for the bound gets a warning, which says so once.
    std::optional<std::string> Plan(GDALRasterBandH band);
    bool Planned() const { return side_.has_value(); }
    const SumPyramid* Pyramid() const { return pyramid_.get(); }

    // `progress` for the averaged read of `view` of `band`: while the read covers the whole
    // raster and the pyramid is not complete, each share done also adds the rows read so far
    // (still in GDAL's block cache) to the pyramid.
    Progress Feeding(GDALRasterBandH band, const exchange::ViewRequest& view, Progress progress);

    // The view's averages from the pyramid, as ReadAveragedBySums gives them, when it holds
    // them.
    bool Answer(GDALRasterBandH band, const exchange::ViewRequest& view, double* values) const;

    // The cells of `view` kept from its last read, into `cells` and `flags` (the grid's).
    bool Recall(const exchange::ViewRequest& view, std::int32_t* cells, std::uint8_t* flags);
    // Keeps the grid's cells of `view` when it read at least `fromPixels` pixels, in place of
    // those of the large view least recently answered once KeptViews are kept.
    void Keep(const exchange::ViewRequest& view, const std::int32_t* cells,
              const std::uint8_t* flags);

  private:
    bool CoversRaster(const exchange::ViewRequest& view) const;
    void AddRowsUpTo(GDALRasterBandH band, int end);

    long long boundBytes_;
    double fromPixels_;
    int width_ = 0;
    int height_ = 0;
    std::optional<int> side_;  // of the finest windows, once planned
    std::optional<std::int64_t> noData_;
    std::unique_ptr<SumPyramid> pyramid_;
    struct KeptView {
        exchange::ViewRequest view;
        std::vector<std::int32_t> cells;
        std::vector<std::uint8_t> flags;
    };
    std::vector<KeptView> kept_;  // the most recently answered first
};

}  // namespace converter

#include "converter/ReadAhead.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace converter {
namespace {

// The view's window moved by (`across`, `down`) whole views, cut to the raster; none when it
// lies wholly beyond it.
std::optional<AheadWindow> Moved(const exchange::ViewRequest& view, int across, int down,
                                 int rasterWidth, int rasterHeight, bool southUp) {
    const double width = view.columns * view.across;
    const double height = view.rows * view.down;
    const double left = view.left + across * width;
    const double top = view.top + down * height;
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = std::min(rasterWidth, static_cast<int>(std::ceil(left + width)));
    const int y1 = std::min(rasterHeight, static_cast<int>(std::ceil(top + height)));
    if (x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    AheadWindow window;
    window.x = x0;
    window.y = southUp ? rasterHeight - y1 : y0;
    window.width = x1 - x0;
    window.height = y1 - y0;
    // As many values as the view's cells over the part kept, never more than its pixels.
    const auto values = [](int pixels, double perCell) {
        return std::clamp(static_cast<int>(std::lround(pixels / perCell)), 1, pixels);
    };
    window.columns = values(window.width, view.across);
    window.rows = values(window.height, view.down);
    window.shrinking = view.across > 1 || view.down > 1;
    return window;
}

// Rows of a window read in one step, at least: a window of a raster stored in rows (a .hgt) is
// hundreds of full-width blocks, a few megabytes; a request that comes meanwhile waits for a
// step, not a window.
constexpr int kRowsPerStep = 64;

// `windows` with each window read one pixel a value (or fewer) cut into bands of whole blocks'
// rows, at least kRowsPerStep, one a step; an averaged window stays whole (its values stand for
// rows that a band's edge would cut).
std::vector<AheadWindow> InSteps(const std::vector<AheadWindow>& windows, int blockHeight) {
    const int band = std::max(kRowsPerStep, blockHeight);
    std::vector<AheadWindow> steps;
    for (const AheadWindow& w : windows) {
        if (w.shrinking || w.rows != w.height) {
            steps.push_back(w);
            continue;
        }
        for (int top = w.y; top < w.y + w.height; top += band) {
            AheadWindow part = w;
            part.y = top;
            part.height = part.rows = std::min(band, w.y + w.height - top);
            steps.push_back(part);
        }
    }
    return steps;
}

}  // namespace

std::vector<AheadWindow> WindowsAround(const exchange::ViewRequest& view, int rasterWidth,
                                       int rasterHeight, bool southUp) {
    // Beside, below and above first: a pan by the keys or a drag goes one of these ways.
    constexpr int kMoves[][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                 {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    std::vector<AheadWindow> windows;
    if (view.columns <= 0 || view.rows <= 0 || !(view.across > 0) || !(view.down > 0)) {
        return windows;
    }
    for (const auto& move : kMoves) {
        if (auto window = Moved(view, move[0], move[1], rasterWidth, rasterHeight, southUp)) {
            windows.push_back(*window);
        }
    }
    return windows;
}

std::int64_t BlockBytesTouched(GDALRasterBandH band, const std::vector<AheadWindow>& windows,
                               std::int64_t bound) {
    int blockWidth = 0;
    int blockHeight = 0;
    GDALGetBlockSize(band, &blockWidth, &blockHeight);
    blockWidth = std::max(1, blockWidth);
    blockHeight = std::max(1, blockHeight);
    const std::int64_t blockBytes = std::int64_t{blockWidth} * blockHeight *
                                    GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band));
    std::unordered_set<std::int64_t> blocks;
    for (const AheadWindow& w : windows) {
        for (int by = w.y / blockHeight; by <= (w.y + w.height - 1) / blockHeight; ++by) {
            for (int bx = w.x / blockWidth; bx <= (w.x + w.width - 1) / blockWidth; ++bx) {
                blocks.insert((std::int64_t{by} << 32) | bx);
                if (static_cast<std::int64_t>(blocks.size()) * blockBytes > bound) {
                    return static_cast<std::int64_t>(blocks.size()) * blockBytes;
                }
            }
        }
    }
    return static_cast<std::int64_t>(blocks.size()) * blockBytes;
}

void ReadAhead::Viewed(const exchange::ViewRequest& view) {
    windows_ =
        WindowsAround(view, GDALGetRasterBandXSize(band_), GDALGetRasterBandYSize(band_), southUp_);
    next_ = 0;
    if (BlockBytesTouched(band_, windows_, GDALGetCacheMax64() / 2) > GDALGetCacheMax64() / 2) {
        Drop();  // beyond the bound: a read ahead would push the view's own blocks out
        return;
    }
    int blockWidth = 0;
    int blockHeight = 0;
    GDALGetBlockSize(band_, &blockWidth, &blockHeight);
    windows_ = InSteps(windows_, blockHeight);
}

bool ReadAhead::Step() {
    if (!Pending()) {
        return false;
    }
    const AheadWindow& w = windows_[next_++];
    // The band's own type: the blocks are what is kept, the values are thrown away.
    const GDALDataType type = GDALGetRasterDataType(band_);
    const auto bytes = static_cast<std::size_t>(w.columns) * static_cast<std::size_t>(w.rows) *
                       static_cast<std::size_t>(GDALGetDataTypeSizeBytes(type));
    values_.resize((bytes + sizeof(double) - 1) / sizeof(double));
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = w.shrinking ? GRIORA_Average : GRIORA_NearestNeighbour;
    if (GDALRasterIOEx(band_, GF_Read, w.x, w.y, w.width, w.height, values_.data(), w.columns,
                       w.rows, type, 0, 0, &extra) != CE_None) {
        Drop();
        return false;
    }
    return true;
}

}  // namespace converter

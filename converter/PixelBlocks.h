#pragma once

// Single pixels of a band read through its blocks in GDAL's block cache: a profile reads
// thousands of pixels one at a time, and a RasterIO call for each costs far more than the
// copy of its value out of a block already in memory.

#include <gdal.h>

#include <optional>

class GDALRasterBand;
class GDALRasterBlock;

namespace converter {

class PixelBlocks {
  public:
    explicit PixelBlocks(GDALRasterBandH band);
    ~PixelBlocks();
    PixelBlocks(const PixelBlocks&) = delete;
    PixelBlocks& operator=(const PixelBlocks&) = delete;

    // Pixel (x, y) of the band (inside it) as a double; nothing when its block cannot be read.
    std::optional<double> Value(int x, int y);

  private:
    GDALRasterBand* band_;
    GDALDataType type_;
    int typeBytes_;
    int blockWidth_ = 1;
    int blockHeight_ = 1;
    GDALRasterBlock* block_ = nullptr;  // the last block read, locked while held
    int blockX_ = -1;
    int blockY_ = -1;
};

}  // namespace converter

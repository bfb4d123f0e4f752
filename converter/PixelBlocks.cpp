/*
 * Reads single pixels of one band through GDAL's block cache, keeping the last block locked so
 * that neighbouring reads copy straight from memory. Value locks a new block only when (x, y)
 * falls outside the held one, dropping the old lock first; the destructor drops the lock still
 * held.
 */
#include "converter/PixelBlocks.h"

#include <gdal_priv.h>

namespace converter {

PixelBlocks::PixelBlocks(GDALRasterBandH band)
    : band_(GDALRasterBand::FromHandle(band)),
      type_(band_->GetRasterDataType()),
      typeBytes_(GDALGetDataTypeSizeBytes(type_)) {
    band_->GetBlockSize(&blockWidth_, &blockHeight_);
}

PixelBlocks::~PixelBlocks() {
    if (block_ != nullptr) {
        block_->DropLock();
    }
}

std::optional<double> PixelBlocks::Value(int x, int y) {
    // With 256-pixel-wide blocks, x = 300 lies in block 1, at column 44 within it.
    const int blockX = x / blockWidth_;
    const int blockY = y / blockHeight_;
    if (block_ == nullptr || blockX != blockX_ || blockY != blockY_) {
        if (block_ != nullptr) {
            block_->DropLock();
        }
        block_ = band_->GetLockedBlockRef(blockX, blockY);
        blockX_ = blockX;
        blockY_ = blockY;
    }
    // A block that cannot be locked leaves block_ null, so the next call tries again.
    if (block_ == nullptr || block_->GetDataRef() == nullptr) {
        return std::nullopt;
    }
    // A block's buffer is whole even at the raster's edges: rows of blockWidth_ pixels.
    const auto offset =
        (static_cast<GPtrDiff_t>(y % blockHeight_) * blockWidth_ + x % blockWidth_) * typeBytes_;
    double value = 0;
    // Converts the one value from the band's type to a double.
    GDALCopyWords(static_cast<const GByte*>(block_->GetDataRef()) + offset, type_, 0, &value,
                  GDT_Float64, 0, 1);
    return value;
}

}  // namespace converter

#include "converter/ExactPixel.h"

#include <cmath>

#include "converter/RasterSource.h"

namespace converter {
namespace {

// The one value at (x, y) of `band` in double precision, or nothing when the read fails.
std::optional<double> ReadOne(GDALRasterBandH band, int x, int y) {
    double value = 0;
    if (GDALRasterIO(band, GF_Read, x, y, 1, 1, &value, 1, 1, GDT_Float64, 0, 0) != CE_None) {
        return std::nullopt;
    }
    return value;
}

// Whether the band's mask tells more than its values (as for the view's cells).
bool MaskTellsMore(GDALRasterBandH band) {
    return (GDALGetMaskFlags(band) & (GMF_ALL_VALID | GMF_NODATA)) == 0;
}

}  // namespace

std::optional<double> ExactPixelValue(GDALRasterBandH band, bool southUp,
                                      const exchange::RasterPixel& pixel) {
    const int width = GDALGetRasterBandXSize(band);
    const int height = GDALGetRasterBandYSize(band);
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= width || pixel.y >= height) {
        return std::nullopt;
    }
    const int x = static_cast<int>(pixel.x);
    const int y = static_cast<int>(southUp ? height - 1 - pixel.y : pixel.y);
    const std::optional<double> raw = ReadOne(band, x, y);
    const BandMeaning meaning = MeaningOf(band);
    if (!raw || std::isnan(*raw) || meaning.noData.Holds(*raw)) {
        return std::nullopt;
    }
    if (MaskTellsMore(band)) {
        const std::optional<double> mask = ReadOne(GDALGetMaskBand(band), x, y);
        if (!mask || *mask == 0) {
            return std::nullopt;
        }
    }
    const double value = *raw * meaning.unscale.scale + meaning.unscale.offset;
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

}  // namespace converter

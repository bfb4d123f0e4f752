#pragma once

// The viewer's child samples a line across its raster: one sample for each pixel the line
// crosses, read from the raster itself whatever view the window shows, with distances along the
// line on the raster's ellipsoid (see the profile lines in exchange/ViewerExchange.h).

#include <gdal.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "converter/RasterDescription.h"
#include "converter/RasterSource.h"
#include "exchange/ViewerExchange.h"
#include "origin/LineCells.h"

namespace converter {

// A profile's answer: what begins it and its samples, in order along the line.
class PixelBlocks;

struct SampledProfile {
    exchange::ProfileBegins begins;
    std::vector<exchange::ProfileSample> samples;
};

class ProfileSampler {
  public:
    // `facts` as the child tells them (north up); `southUp` when the raster's rows run from
    // south to north. The dataset must outlive the sampler.
    ProfileSampler(GDALDatasetH dataset, const exchange::RasterFacts& facts, bool southUp);
    ProfileSampler(const ProfileSampler&) = delete;
    ProfileSampler& operator=(const ProfileSampler&) = delete;

    // The profile along the request's line, or why it cannot be read.
    std::variant<SampledProfile, std::string> Sample(const exchange::ProfileRequest& request);
    // The answer's lines joined by line feeds (no last one): the profile, or `failed REASON`.
    std::string Answer(const exchange::ProfileRequest& request);
    // The same with the samples written into `region`, the shared memory past the grid: the
    // line that tells them, or `failed REASON` (also when they do not fit).
    std::string AnswerShared(const exchange::ProfileRequest& request, std::span<double> region);

  private:
    struct Level;
    Level LevelFor(const std::vector<exchange::PixelPoint>& vertices) const;
    std::optional<double> ValueAt(const Level& level, PixelBlocks& pixels, int column,
                                  int row) const;
    // The level's values under `cells`, in their order.
    std::vector<std::optional<double>> ValuesOf(
        const Level& level, const std::vector<origin::CrossedCell>& cells) const;
    exchange::GroundPoint GroundOf(const exchange::PixelPoint& pixel) const;

    GDALDatasetH dataset_;
    GDALRasterBandH band_;
    const exchange::RasterFacts& facts_;
    bool southUp_;
    BandMeaning meaning_;
    bool masked_;
    LonLatFinder places_;
    std::optional<std::array<double, 2>> ellipsoid_;  // semi-major axis, flattening
};

}  // namespace converter

#include "converter/ProfileSampler.h"

#include <geodesic.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "converter/PixelBlocks.h"
#include "converter/SharedChunks.h"
#include "origin/LineCells.h"

namespace converter {

// The band a profile reads and how its pixels stand to the raster's: the band itself (1 pixel
// a sample), an overview (`across` x `down` raster pixels a pixel), or, for a long line over a
// raster without a fitting overview, the band itself thinned to every `across`-th pixel.
struct ProfileSampler::Level {
    GDALRasterBandH band = nullptr;
    double across = 1;
    double down = 1;
    bool thinned = false;
    int width = 0;  // in the level's own pixels
    int height = 0;
};

namespace {

// The geodesic lengths measured at a time by one thread: about a third of a millisecond.
constexpr std::size_t kStepsInChunk = 256;

// Farther than this beyond the raster, in pixels, a line is refused rather than walked.
constexpr double kFarthest = 1e8;

bool Reachable(const std::vector<exchange::PixelPoint>& vertices) {
    return std::all_of(vertices.begin(), vertices.end(), [](const exchange::PixelPoint& v) {
        return std::abs(v[0]) < kFarthest && std::abs(v[1]) < kFarthest;
    });
}

// The ellipsoid of the raster's system, or nothing without one.
std::optional<std::array<double, 2>> EllipsoidOf(OGRSpatialReferenceH srs) {
    if (srs == nullptr) {
        return std::nullopt;
    }
    OGRErr error = OGRERR_NONE;
    const double semiMajor = OSRGetSemiMajor(srs, &error);
    if (error != OGRERR_NONE || !(semiMajor > 0)) {
        return std::nullopt;
    }
    const double inverse = OSRGetInvFlattening(srs, &error);
    const double flattening = error == OGRERR_NONE && inverse > 0 ? 1 / inverse : 0;
    return std::array<double, 2>{semiMajor, flattening};
}

// Whether the band's mask tells more than its values (as for the views).
bool HasRealMask(GDALRasterBandH band) {
    return (GDALGetMaskFlags(band) & (GMF_ALL_VALID | GMF_NODATA)) == 0;
}

// The points the distances run through: each vertex, and between two the middles of the
// passages of the segment they bound.
struct Chain {
    std::vector<exchange::PixelPoint> points;
    std::vector<std::size_t> sampleAt;  // each sample's index among the points
};

Chain ChainOf(const std::vector<exchange::PixelPoint>& vertices,
              const std::vector<origin::CrossedCell>& cells, double across, double down) {
    Chain chain;
    std::size_t next = 0;
    for (std::size_t segment = 0; segment < vertices.size(); ++segment) {
        chain.points.push_back(vertices[segment]);
        for (; next < cells.size() && cells[next].segment == segment; ++next) {
            chain.sampleAt.push_back(chain.points.size());
            chain.points.push_back({cells[next].middle[0] * across, cells[next].middle[1] * down});
        }
    }
    return chain;
}

double PlanarLength(const exchange::GroundPoint& a, const exchange::GroundPoint& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The distance of each point from the first, summed in order along the line: geodesic on
// `ellipsoid` between the points' longitudes and latitudes, or on the plane of `grounds`
// without one. The steps between them are measured by two threads while `meanwhile` runs.
std::vector<double> DistancesAlong(const std::vector<exchange::GroundPoint>& grounds,
                                   const std::vector<std::optional<std::array<double, 2>>>& lonLats,
                                   const geod_geodesic* ellipsoid,
                                   const std::function<void()>& meanwhile) {
    // Step i runs from point i - 1 to point i.
    std::vector<double> steps(grounds.size(), 0);
    const auto measure = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = std::max<std::size_t>(begin, 1); i < end; ++i) {
            if (ellipsoid != nullptr) {
                const auto& a = *lonLats[i - 1];
                const auto& b = *lonLats[i];
                geod_inverse(ellipsoid, a[1], a[0], b[1], b[0], &steps[i], nullptr, nullptr);
            } else {
                steps[i] = PlanarLength(grounds[i - 1], grounds[i]);
            }
        }
    };
    ShareChunks(steps.size(), kStepsInChunk, measure, meanwhile);
    std::vector<double> along(steps.size(), 0);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        along[i] = along[i - 1] + steps[i];
    }
    return along;
}

}  // namespace

ProfileSampler::ProfileSampler(GDALDatasetH dataset, const exchange::RasterFacts& facts,
                               bool southUp)
    : dataset_(dataset),
      band_(GDALGetRasterBand(dataset, 1)),
      facts_(facts),
      southUp_(southUp),
      meaning_(MeaningOf(band_)),
      masked_(HasRealMask(band_)),
      places_(GDALGetSpatialRef(dataset)),
      ellipsoid_(EllipsoidOf(GDALGetSpatialRef(dataset))) {}

// The raster's own pixels, unless the line crosses more than ProfileMostSamples of them: then
// the largest overview that brings it within, or the pixels thinned when none does.
ProfileSampler::Level ProfileSampler::LevelFor(
    const std::vector<exchange::PixelPoint>& vertices) const {
    const double needed = origin::MostCellsCrossed(vertices) / exchange::ProfileMostSamples;
    Level level{band_, 1, 1, false, facts_.width, facts_.height};
    if (needed <= 1) {
        return level;
    }
    const int overviews = GDALGetOverviewCount(band_);
    for (int i = 0; i < overviews; ++i) {
        GDALRasterBandH overview = GDALGetOverview(band_, i);
        const int width = GDALGetRasterBandXSize(overview);
        const int height = GDALGetRasterBandYSize(overview);
        const double across = static_cast<double>(facts_.width) / width;
        const double down = static_cast<double>(facts_.height) / height;
        if (std::min(across, down) >= needed && (level.band == band_ || across < level.across)) {
            level = {overview, across, down, false, width, height};
        }
    }
    if (level.band == band_) {
        const double step = std::ceil(needed);
        level = {band_,
                 step,
                 step,
                 true,
                 static_cast<int>(std::ceil(facts_.width / step)),
                 static_cast<int>(std::ceil(facts_.height / step))};
    }
    return level;
}

// The level's pixel (column, row), north up, as an elevation; nothing for no data or beyond the
// raster.
std::optional<double> ProfileSampler::ValueAt(const Level& level, PixelBlocks& pixels, int column,
                                              int row) const {
    if (column < 0 || row < 0 || column >= level.width || row >= level.height) {
        return std::nullopt;
    }
    int x = column;
    int y = southUp_ ? level.height - 1 - row : row;
    if (level.thinned) {
        x = std::min(facts_.width - 1, static_cast<int>((column + 0.5) * level.across));
        y = std::min(facts_.height - 1, static_cast<int>((y + 0.5) * level.down));
    }
    const std::optional<double> read = pixels.Value(x, y);
    const double raw = read.value_or(0);
    if (!read || std::isnan(raw) || meaning_.noData.Holds(raw)) {
        return std::nullopt;
    }
    if (masked_) {
        std::uint8_t mask = 0;
        if (GDALRasterIO(GDALGetMaskBand(level.band), GF_Read, x, y, 1, 1, &mask, 1, 1, GDT_Byte, 0,
                         0) != CE_None ||
            mask == 0) {
            return std::nullopt;
        }
    }
    return raw * meaning_.unscale.scale + meaning_.unscale.offset;
}

std::vector<std::optional<double>> ProfileSampler::ValuesOf(
    const Level& level, const std::vector<origin::CrossedCell>& cells) const {
    std::vector<std::optional<double>> values;
    values.reserve(cells.size());
    PixelBlocks pixels(level.band);
    for (const origin::CrossedCell& cell : cells) {
        values.push_back(ValueAt(level, pixels, cell.column, cell.row));
    }
    return values;
}

exchange::GroundPoint ProfileSampler::GroundOf(const exchange::PixelPoint& pixel) const {
    if (!facts_.transform) {
        return {pixel[0], pixel[1]};
    }
    const exchange::GeoTransform& t = *facts_.transform;
    return {t[0] + pixel[0] * t[1] + pixel[1] * t[2], t[3] + pixel[0] * t[4] + pixel[1] * t[5]};
}

std::variant<SampledProfile, std::string> ProfileSampler::Sample(
    const exchange::ProfileRequest& request) {
    const std::vector<exchange::PixelPoint>& vertices = request.vertices;
    if (!Reachable(vertices)) {
        return std::string("the line reaches too far beyond the raster");
    }
    const Level level = LevelFor(vertices);
    std::vector<exchange::PixelPoint> onLevel;
    for (const exchange::PixelPoint& v : vertices) {
        onLevel.push_back({v[0] / level.across, v[1] / level.down});
    }
    const std::vector<origin::CrossedCell> cells = origin::CellsCrossed(onLevel);
    const Chain chain = ChainOf(vertices, cells, level.across, level.down);

    std::vector<exchange::GroundPoint> grounds;
    std::vector<std::optional<std::array<double, 2>>> lonLats;
    bool geodesic = ellipsoid_.has_value();
    for (const exchange::PixelPoint& point : chain.points) {
        grounds.push_back(GroundOf(point));
        lonLats.push_back(geodesic ? places_.LonLatOf(grounds.back()) : std::nullopt);
        geodesic = geodesic && lonLats.back().has_value();
    }
    geod_geodesic ellipsoid{};
    if (geodesic) {
        geod_init(&ellipsoid, (*ellipsoid_)[0], (*ellipsoid_)[1]);
    }
    std::vector<std::optional<double>> values;
    const std::vector<double> along =
        DistancesAlong(grounds, lonLats, geodesic ? &ellipsoid : nullptr,
                       [&] { values = ValuesOf(level, cells); });

    SampledProfile profile;
    profile.begins = {static_cast<int>(cells.size()), static_cast<int>(std::lround(level.across)),
                      along.empty() ? 0 : along.back(), geodesic};
    profile.samples.reserve(cells.size());
    for (std::size_t s = 0; s < cells.size(); ++s) {
        const std::size_t at = chain.sampleAt[s];
        profile.samples.push_back({along[at], chain.points[at][0], chain.points[at][1], grounds[at],
                                   values[s], lonLats[at]});
    }
    return profile;
}

std::string ProfileSampler::Answer(const exchange::ProfileRequest& request) {
    auto sampled = Sample(request);
    if (const auto* reason = std::get_if<std::string>(&sampled)) {
        return exchange::FailedLine(*reason);
    }
    const SampledProfile& profile = std::get<SampledProfile>(sampled);
    std::string text = exchange::ProfileBeginsLine(profile.begins);
    for (const exchange::ProfileSample& sample : profile.samples) {
        text += '\n';
        text += exchange::ProfileSampleLine(sample);
    }
    return text;
}

std::string ProfileSampler::AnswerShared(const exchange::ProfileRequest& request,
                                         std::span<double> region) {
    auto sampled = Sample(request);
    if (const auto* reason = std::get_if<std::string>(&sampled)) {
        return exchange::FailedLine(*reason);
    }
    const SampledProfile& profile = std::get<SampledProfile>(sampled);
    if (!exchange::WriteSharedProfile(region, profile.samples)) {
        return exchange::FailedLine("the profile has no room in the memory shared with the viewer");
    }
    return exchange::SharedProfileLine(profile.begins);
}

}  // namespace converter

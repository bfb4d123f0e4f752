// Profiles the viewer's child samples across small rasters that GDAL makes here, each checked
// against GDAL's own tools and PROJ: every sample's value is what gdallocationinfo reads at its
// pixel, the pixels follow one another along the line, and the length is PROJ's geodesic one.

#include <cpl_conv.h>
#include <gdal.h>
#include <geodesic.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "CommandOutput.h"
#include "data/ElevationState.h"
#include "exchange/ViewerExchange.h"

namespace {

namespace fs = std::filesystem;
using exchange::PixelPoint;

const std::string kProgram = CONVERTER_PROGRAM;

using testsupport::Output;

struct RasterPlan {
    int width;
    int height;
    std::array<double, 6> transform;
    const char* srs;
    GDALDataType type;
    std::function<double(int, int)> value;
    std::optional<double> noData;
    const char* unit = nullptr;
    std::vector<int> overviews;  // factors to build
};

void MakeRaster(const std::string& path, const RasterPlan& plan) {
    GDALAllRegister();
    GDALDatasetH raster = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), plan.width,
                                     plan.height, 1, plan.type, nullptr);
    ASSERT_NE(raster, nullptr);
    GDALSetGeoTransform(raster, const_cast<double*>(plan.transform.data()));
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRSetFromUserInput(srs, plan.srs);
    GDALSetSpatialRef(raster, srs);
    OSRDestroySpatialReference(srs);
    GDALRasterBandH band = GDALGetRasterBand(raster, 1);
    if (plan.noData) {
        GDALSetRasterNoDataValue(band, *plan.noData);
    }
    if (plan.unit != nullptr) {
        GDALSetRasterUnitType(band, plan.unit);
    }
    std::vector<double> row(static_cast<std::size_t>(plan.width));
    for (int r = 0; r < plan.height; ++r) {
        for (int c = 0; c < plan.width; ++c) {
            row[static_cast<std::size_t>(c)] = plan.value(c, r);
        }
        ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, r, plan.width, 1, row.data(), plan.width, 1,
                               GDT_Float64, 0, 0),
                  CE_None);
    }
    if (!plan.overviews.empty()) {
        ASSERT_EQ(GDALBuildOverviews(raster, "NEAREST", static_cast<int>(plan.overviews.size()),
                                     const_cast<int*>(plan.overviews.data()), 0, nullptr, nullptr,
                                     nullptr),
                  CE_None);
    }
    GDALClose(raster);
}

// The profile as text, and the same profile asked for again in the shared memory.
struct Answer {
    std::vector<exchange::ProfileBegins> begins;
    std::vector<exchange::ProfileSample> samples;
    std::vector<exchange::ProfileBegins> sharedBegins;
    std::optional<std::vector<exchange::ProfileSample>> sharedSamples;
    std::string said;
};

// The samples the child left in the shared memory behind `shared`, `count` of them.
std::optional<std::vector<exchange::ProfileSample>> SharedSamples(int shared, int count) {
    const auto bytes =
        static_cast<std::size_t>(exchange::SharedBytesWithProfile(data::GridCellCount));
    const auto at = static_cast<std::size_t>(exchange::SharedProfileOffset(data::GridCellCount));
    void* memory = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, shared, 0);
    if (memory == MAP_FAILED) {
        return std::nullopt;
    }
    const auto* region = reinterpret_cast<const double*>(static_cast<const char*>(memory) + at);
    auto samples =
        exchange::ReadSharedProfile(std::span(region, (bytes - at) / sizeof(double)), count);
    ::munmap(memory, bytes);
    return samples;
}

// The child on `source`, its memory of `sharedBytes`, asked for the profile along `vertices`
// as text and then in the shared memory.
Answer AskProfile(const std::string& source, const std::vector<PixelPoint>& vertices,
                  const std::string& folder,
                  off_t sharedBytes = exchange::SharedBytesWithProfile(data::GridCellCount)) {
    const std::string requests = folder + "/requests";
    std::ofstream(requests) << exchange::ProfileRequestLine({vertices}) << '\n'
                            << exchange::SharedProfileRequestLine({vertices}) << '\n';
    const int shared = ::memfd_create("cells", 0);  // inherited by the child
    EXPECT_EQ(::ftruncate(shared, sharedBytes), 0);
    Answer answer;
    answer.said = Output("timeout 120 " + kProgram + " --cells-fd " + std::to_string(shared) +
                         " --for-viewer " + source + " < " + requests + " 2>&1");
    std::istringstream lines(answer.said);
    for (std::string line; std::getline(lines, line);) {
        const auto parsed = exchange::ParseChildLine(line);
        if (const auto* begins =
                parsed ? std::get_if<exchange::ProfileBegins>(&*parsed) : nullptr) {
            answer.begins.push_back(*begins);
        }
        if (const auto* sample =
                parsed ? std::get_if<exchange::ProfileSample>(&*parsed) : nullptr) {
            answer.samples.push_back(*sample);
        }
        if (const auto* follows =
                parsed ? std::get_if<exchange::SharedProfileFollows>(&*parsed) : nullptr) {
            answer.sharedBegins.push_back(follows->begins);
            answer.sharedSamples = SharedSamples(shared, follows->begins.count);
        }
    }
    ::close(shared);
    return answer;
}

// What gdallocationinfo reads at each pixel (column, row) of `source`, or of its overview
// `overview` (1 the first) whose pixels are `step` raster pixels each way, as text. It takes an
// overview's pixels in the raster's own.
std::vector<std::string> LocationInfo(const std::string& source,
                                      const std::vector<std::array<int, 2>>& pixels,
                                      const std::string& folder, int overview, int step) {
    const std::string points = folder + "/points";
    {
        std::ofstream out(points);
        for (const auto& [column, row] : pixels) {
            out << column * step << ' ' << row * step << '\n';
        }
    }
    const std::string level = overview > 0 ? " -overview " + std::to_string(overview) : "";
    std::istringstream said(
        Output("gdallocationinfo -valonly" + level + " " + source + " < " + points));
    std::vector<std::string> values;
    for (std::string line; std::getline(said, line);) {
        values.push_back(line);
    }
    return values;
}

// The raster's system and what turns its points into longitude and latitude, as OGR in this
// process has them, and PROJ's geodesic on its ellipsoid.
class Ground {
  public:
    explicit Ground(const char* srs) : srs_(OSRNewSpatialReference(nullptr)) {
        OSRSetFromUserInput(srs_, srs);
        geographic_ = OSRCloneGeogCS(srs_);
        OSRSetAngularUnits(geographic_, SRS_UA_DEGREE, CPLAtof(SRS_UA_DEGREE_CONV));
        OSRSetAxisMappingStrategy(srs_, OAMS_TRADITIONAL_GIS_ORDER);
        OSRSetAxisMappingStrategy(geographic_, OAMS_TRADITIONAL_GIS_ORDER);
        toDegrees_ = OCTNewCoordinateTransformation(srs_, geographic_);
        OGRErr error = OGRERR_NONE;
        const double inverse = OSRGetInvFlattening(srs_, &error);
        geod_init(&ellipsoid_, OSRGetSemiMajor(srs_, &error), inverse > 0 ? 1 / inverse : 0);
    }
    ~Ground() {
        OCTDestroyCoordinateTransformation(toDegrees_);
        OSRDestroySpatialReference(geographic_);
        OSRDestroySpatialReference(srs_);
    }
    Ground(const Ground&) = delete;
    Ground& operator=(const Ground&) = delete;

    std::array<double, 2> LonLat(double x, double y) const {
        OCTTransform(toDegrees_, 1, &x, &y, nullptr);
        return {x, y};
    }
    const geod_geodesic& Ellipsoid() const { return ellipsoid_; }
    // PROJ's geodesic length between two points of the system.
    double Length(std::array<double, 2> a, std::array<double, 2> b) const {
        const auto p = LonLat(a[0], a[1]);
        const auto q = LonLat(b[0], b[1]);
        double length = 0;
        geod_inverse(&ellipsoid_, p[1], p[0], q[1], q[0], &length, nullptr, nullptr);
        return length;
    }

  private:
    OGRSpatialReferenceH srs_;
    OGRSpatialReferenceH geographic_ = nullptr;
    OGRCoordinateTransformationH toDegrees_ = nullptr;
    geod_geodesic ellipsoid_{};
};

std::array<double, 2> GroundOf(const std::array<double, 6>& t, const PixelPoint& p) {
    return {t[0] + p[0] * t[1] + p[1] * t[2], t[3] + p[0] * t[4] + p[1] * t[5]};
}

// The line's length along its vertices, each straight piece by PROJ's geodesic.
double GeodesicLength(const RasterPlan& plan, const std::vector<PixelPoint>& vertices) {
    const Ground ground(plan.srs);
    double length = 0;
    for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
        length += ground.Length(GroundOf(plan.transform, vertices[i]),
                                GroundOf(plan.transform, vertices[i + 1]));
    }
    return length;
}

double Hills(int column, int row) {
    return std::round(500 + 300 * std::sin(column / 7.0) + 200 * std::cos(row / 5.0));
}

class Profile : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("profile-test-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

struct LineCase {
    const char* name;
    RasterPlan raster;
    std::vector<PixelPoint> vertices;
    int step = 1;  // raster pixels a sample
    // Without an overview, the raster's own pixel at the middle of each step-wide square.
    bool thinned = false;
};

const LineCase kCases[] = {
    {"utm",
     {120,
      90,
      {400000, 30, 0, 5000000, 0, -30},
      "EPSG:32633",
      GDT_Int16,
      Hills,
      std::nullopt,
      nullptr,
      {}},
     {{3.3, 5.7}, {101.1, 77.9}},
     1},
    {"geographic-tile-at-60N",
     {200,
      150,
      {10, 1 / 3600.0, 0, 60.5, 0, -1 / 3600.0},
      "EPSG:4326",
      GDT_Float32,
      [](int c, int r) { return Hills(c, r) + 0.25; },
      std::nullopt,
      nullptr,
      {}},
     {{190.4, 2.2}, {12.6, 140.3}, {150.7, 100.1}},
     1},
    {"us-feet",
     {100,
      100,
      {6000000, 50, 0, 2000000, 0, -50},
      "EPSG:2227",
      GDT_Int32,
      [](int c, int r) { return 3000 + 10 * c - 7 * r; },
      std::nullopt,
      "US survey foot",
      {}},
     {{0.2, 99.9}, {99.7, 0.4}},
     1},
    {"voids",
     {80,
      60,
      {400000, 30, 0, 5000000, 0, -30},
      "EPSG:32633",
      GDT_Int16,
      [](int c, int r) {
          return (c >= 30 && c < 45 && r >= 10 && r < 50) || (c + r) % 17 == 0 ? -32768
                                                                               : Hills(c, r);
      },
      -32768,
      nullptr,
      {}},
     {{2.5, 30.1}, {77.6, 31.9}},
     1},
    {"beyond-the-raster",
     {50,
      40,
      {400000, 30, 0, 5000000, 0, -30},
      "EPSG:32633",
      GDT_Int16,
      Hills,
      std::nullopt,
      nullptr,
      {}},
     {{-10.3, -4.1}, {20.2, 15.3}, {61.7, 52.2}},
     1},
    {"through-an-overview",
     {110000,
      2,
      {400000, 1, 0, 5000000, 0, -1},
      "EPSG:32633",
      GDT_Int16,
      [](int c, int r) { return (c * 7 + r * 3) % 2000; },
      std::nullopt,
      nullptr,
      {2, 4}},
     {{0.5, 0.5}, {109999.5, 1.5}},
     2},
    {"thinned-without-overviews",
     {110000,
      2,
      {400000, 1, 0, 5000000, 0, -1},
      "EPSG:32633",
      GDT_Int16,
      [](int c, int r) { return (c * 7 + r * 3) % 2000; },
      std::nullopt,
      nullptr,
      {}},
     {{0.5, 0.5}, {109999.5, 1.5}},
     2,
     true},
};

// A thinned profile's samples stand for the raster's own pixels at the middle of their
// step-wide squares (within the raster).
std::vector<std::array<int, 2>> MiddlePixels(const LineCase& c,
                                             const std::vector<std::array<int, 2>>& samples) {
    const auto middle = [&c](int at, int size) {
        return std::min(size - 1, static_cast<int>((at + 0.5) * c.step));
    };
    std::vector<std::array<int, 2>> pixels;
    for (const auto& [column, row] : samples) {
        pixels.push_back({middle(column, c.raster.width), middle(row, c.raster.height)});
    }
    return pixels;
}

// Each sample is gdallocationinfo's value at its pixel (no data where the raster has none or
// ends), the pixels follow each other side by side from the first vertex's to the last one's,
// distances rise through the line, and its length is PROJ's geodesic one.
TEST_F(Profile, SamplesAreTheRastersPixelsAlongTheLine) {
    for (const LineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string source = PathOf(std::string(c.name) + ".tif");
        MakeRaster(source, c.raster);
        const Answer answer = AskProfile(source, c.vertices, folder_.string());
        ASSERT_EQ(answer.begins.size(), 1U) << answer.said.substr(0, 2000);
        const exchange::ProfileBegins& begins = answer.begins[0];
        ASSERT_EQ(static_cast<std::size_t>(begins.count), answer.samples.size());
        ASSERT_GT(begins.count, 1);
        EXPECT_EQ(begins.step, c.step);
        EXPECT_TRUE(begins.geodesic);

        std::vector<std::array<int, 2>> pixels;
        for (const auto& sample : answer.samples) {
            pixels.push_back({static_cast<int>(std::floor(sample.column / c.step)),
                              static_cast<int>(std::floor(sample.row / c.step))});
        }
        const auto pixelOf = [&](const PixelPoint& p) {
            return std::array{static_cast<int>(std::floor(p[0] / c.step)),
                              static_cast<int>(std::floor(p[1] / c.step))};
        };
        EXPECT_EQ(pixels.front(), pixelOf(c.vertices.front()));
        EXPECT_EQ(pixels.back(), pixelOf(c.vertices.back()));
        std::vector<std::array<int, 2>> inside;
        std::vector<std::size_t> insideAt;
        const int width = c.raster.width / c.step;
        const int height = c.raster.height / c.step;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const auto [column, row] = pixels[i];
            if (i > 0) {
                const int apart =
                    std::abs(column - pixels[i - 1][0]) + std::abs(row - pixels[i - 1][1]);
                ASSERT_EQ(apart, 1) << "sample " << i;
                ASSERT_GT(answer.samples[i].distance, answer.samples[i - 1].distance) << i;
            }
            if (column >= 0 && row >= 0 && column < width && row < height) {
                inside.push_back(pixels[i]);
                insideAt.push_back(i);
            } else {
                EXPECT_FALSE(answer.samples[i].value) << "beyond the raster, sample " << i;
            }
        }
        const auto reference =
            c.thinned ? LocationInfo(source, MiddlePixels(c, inside), folder_.string(), 0, 1)
                      : LocationInfo(source, inside, folder_.string(), c.step > 1 ? 1 : 0, c.step);
        ASSERT_EQ(reference.size(), inside.size());
        for (std::size_t k = 0; k < inside.size(); ++k) {
            const auto& value = answer.samples[insideAt[k]].value;
            const double expected = std::stod(reference[k]);
            if (c.raster.noData && expected == *c.raster.noData) {
                EXPECT_FALSE(value) << "sample " << insideAt[k];
            } else {
                ASSERT_TRUE(value) << "sample " << insideAt[k];
                EXPECT_EQ(*value, expected) << "sample " << insideAt[k];
            }
        }
        const double length = GeodesicLength(c.raster, c.vertices);
        EXPECT_NEAR(begins.length, length, length * 1e-6);
        EXPECT_LT(answer.samples.back().distance, begins.length);
        // The profile in the shared memory is the text one, to the last bit.
        ASSERT_EQ(answer.sharedBegins.size(), 1U);
        EXPECT_EQ(answer.sharedBegins[0], begins);
        EXPECT_EQ(answer.sharedSamples, answer.samples);
    }
}

// Each sample's distance is PROJ's geodesic path to its place along the line: from the first
// vertex to the first sample's place, then from place to place, summed in order. Lines of
// thousands of samples, so that the lengths are measured in many pieces.
TEST_F(Profile, EachDistanceIsTheGeodesicPathToItsPlace) {
    const struct {
        const char* name;
        RasterPlan raster;
        PixelPoint from;
        PixelPoint to;
    } cases[] = {
        {"geographic-at-60N",
         {1200,
          900,
          {10, 1 / 3600.0, 0, 60.5, 0, -1 / 3600.0},
          "EPSG:4326",
          GDT_Float32,
          Hills,
          std::nullopt,
          nullptr,
          {}},
         {3.5, 2.5},
         {1190.2, 880.7}},
        {"utm-north-west",
         {1000,
          700,
          {400000, 30, 0, 5000000, 0, -30},
          "EPSG:32633",
          GDT_Int16,
          Hills,
          std::nullopt,
          nullptr,
          {}},
         {995.1, 690.6},
         {4.4, 7.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = PathOf(std::string(c.name) + ".tif");
        MakeRaster(source, c.raster);
        const Answer answer = AskProfile(source, {c.from, c.to}, folder_.string());
        ASSERT_TRUE(answer.sharedSamples) << answer.said.substr(0, 2000);
        const std::vector<exchange::ProfileSample>& samples = *answer.sharedSamples;
        ASSERT_GT(samples.size(), 1500U);
        const Ground ground(c.raster.srs);
        const geod_geodesic ellipsoid = ground.Ellipsoid();
        const auto from = GroundOf(c.raster.transform, c.from);
        std::array<double, 2> last = ground.LonLat(from[0], from[1]);
        double along = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            ASSERT_TRUE(samples[i].lonLat) << "sample " << i;
            const std::array<double, 2> place = *samples[i].lonLat;
            double step = 0;
            geod_inverse(&ellipsoid, last[1], last[0], place[1], place[0], &step, nullptr, nullptr);
            along += step;
            ASSERT_DOUBLE_EQ(samples[i].distance, along) << "sample " << i;
            last = place;
        }
    }
}

// A memory shared for the grid alone has no room for a profile: the child says so and serves
// on, its text profile unchanged.
TEST_F(Profile, SharedProfileWithoutRoomFails) {
    const LineCase& c = kCases[0];
    const std::string source = PathOf("utm.tif");
    MakeRaster(source, c.raster);
    const Answer answer = AskProfile(source, c.vertices, folder_.string(),
                                     exchange::SharedBytes(data::GridCellCount));
    EXPECT_EQ(answer.begins.size(), 1U) << answer.said.substr(0, 2000);
    EXPECT_TRUE(answer.sharedBegins.empty());
    EXPECT_NE(answer.said.find("\nfailed the profile has no room"), std::string::npos)
        << answer.said.substr(answer.said.size() - std::min<std::size_t>(answer.said.size(), 300));
}

// The same 100 km on the ground, drawn over a UTM raster and over a raster in degrees, is the
// same length within 0.1 %: both are measured on the ellipsoid, not in the rasters' units.
TEST_F(Profile, LengthIsTheSameInMetresAndInDegrees) {
    const RasterPlan utm{1100,         100,       {400000, 100, 0, 5000000, 0, -100},
                         "EPSG:32633", GDT_Int16, Hills,
                         std::nullopt, nullptr,   {}};
    const std::vector<PixelPoint> acrossUtm{{50.5, 30.5}, {1050.5, 70.5}};
    const Ground ground(utm.srs);
    std::vector<std::array<double, 2>> lonLats;
    for (const PixelPoint& vertex : acrossUtm) {
        const auto point = GroundOf(utm.transform, vertex);
        lonLats.push_back(ground.LonLat(point[0], point[1]));
    }
    const double west = std::min(lonLats[0][0], lonLats[1][0]) - 0.05;
    const double north = std::max(lonLats[0][1], lonLats[1][1]) + 0.05;
    constexpr double kDegrees = 0.001;
    const RasterPlan degrees{1500,         200,       {west, kDegrees, 0, north, 0, -kDegrees},
                             "EPSG:4326",  GDT_Int16, Hills,
                             std::nullopt, nullptr,   {}};
    std::vector<PixelPoint> acrossDegrees;
    for (const auto& [lon, lat] : lonLats) {
        acrossDegrees.push_back({(lon - west) / kDegrees, (north - lat) / kDegrees});
    }
    MakeRaster(PathOf("utm.tif"), utm);
    MakeRaster(PathOf("degrees.tif"), degrees);
    const Answer inMetres = AskProfile(PathOf("utm.tif"), acrossUtm, folder_.string());
    const Answer inDegrees = AskProfile(PathOf("degrees.tif"), acrossDegrees, folder_.string());
    ASSERT_EQ(inMetres.begins.size(), 1U) << inMetres.said.substr(0, 2000);
    ASSERT_EQ(inDegrees.begins.size(), 1U) << inDegrees.said.substr(0, 2000);
    const double metres = inMetres.begins[0].length;
    EXPECT_GT(metres, 100000);
    EXPECT_NEAR(inDegrees.begins[0].length, metres, metres * 0.001);
    EXPECT_NEAR(metres, GeodesicLength(utm, acrossUtm), metres * 1e-6);
}

}  // namespace

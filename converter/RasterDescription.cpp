#include "converter/RasterDescription.h"

#include <cpl_conv.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace converter {
namespace {

// A raster's own texts are bounded: a name or a WKT as long as the file would take as much of
// the viewer's memory, a line at a time. A name is cut (between characters of UTF-8); a WKT cut
// short would be no WKT, so a longer one is left out.
constexpr std::size_t kLongestName = 256;
constexpr std::size_t kLongestWkt = 64 * 1024;

std::string BoundedName(const char* name) {
    std::string_view text = name == nullptr ? "" : name;
    if (text.size() > kLongestName) {
        std::size_t end = kLongestName;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        text = text.substr(0, end);
    }
    return std::string(text);
}

constexpr char kLooksLikeAPicture[] = "it looks like a picture, not elevations: ";

// Bands 1 to 3 red, green and blue, and a fourth, if any, alpha.
bool ColourBands(GDALDatasetH dataset) {
    const int count = GDALGetRasterCount(dataset);
    constexpr GDALColorInterp kColours[] = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand,
                                            GCI_AlphaBand};
    if (count != 3 && count != 4) {
        return false;
    }
    for (int band = 1; band <= count; ++band) {
        if (GDALGetRasterColorInterpretation(GDALGetRasterBand(dataset, band)) !=
            kColours[band - 1]) {
            return false;
        }
    }
    return true;
}

// The system as one line of WKT 2, or of WKT 1 when it has no WKT 2; nothing when it has
// neither or its text is beyond the bound.
std::string OneLineWkt(OGRSpatialReferenceH srs) {
    for (const char* format : {"FORMAT=WKT2_2019", "FORMAT=WKT1"}) {
        const char* const options[] = {format, "MULTILINE=NO", nullptr};
        char* text = nullptr;
        const bool exported = OSRExportToWktEx(srs, &text, options) == OGRERR_NONE;
        std::string wkt = exported && text != nullptr ? text : "";
        CPLFree(text);
        if (!wkt.empty()) {
            return wkt.size() <= kLongestWkt ? wkt : std::string();
        }
    }
    return {};
}

// A factor read from a WKT carries 15 digits or so (PROJ's US survey foot is
// 0.30480060960121924, not 1200/3937): one as close as that to an exact ratio is that ratio, so
// that the unit compares equal to its own.
double Exactly(double factor, std::initializer_list<double> ratios) {
    for (const double ratio : ratios) {
        if (std::abs(factor - ratio) <= 1e-12 * ratio) {
            return ratio;
        }
    }
    return factor;
}

constexpr double kUsSurveyFoot = 1200.0 / 3937;
constexpr double kMetresPerDegree = 111'320;  // along a meridian

std::optional<exchange::Unit> UnitIfUsable(double metres, const char* name) {
    exchange::Unit unit{metres, BoundedName(name)};
    if (!std::isfinite(unit.metres) || unit.metres <= 0 || unit.name.empty()) {
        return std::nullopt;
    }
    return unit;
}

// A geographic system's unit is an angle: a degree is taken for 111320 m, its length along a
// meridian. A local system's unit is a length like a projected one's.
std::optional<exchange::Unit> GroundUnitOf(OGRSpatialReferenceH srs) {
    char* name = nullptr;
    if (OSRIsGeographic(srs)) {
        const double radians = OSRGetAngularUnits(srs, &name);
        const double degrees = Exactly(radians * 180 / std::numbers::pi, {1, 0.9});
        return UnitIfUsable(kMetresPerDegree * degrees, name);
    }
    if (OSRIsProjected(srs) || OSRIsLocal(srs)) {
        const double metres = OSRGetLinearUnits(srs, &name);
        return UnitIfUsable(Exactly(metres, {1, 0.3048, kUsSurveyFoot}), name);
    }
    return std::nullopt;
}

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::optional<std::string> PictureWarning(GDALDatasetH dataset) {
    if (GDALGetRasterCount(dataset) < 1) {
        return std::nullopt;
    }
    GDALRasterBandH first = GDALGetRasterBand(dataset, 1);
    if (GDALGetRasterDataType(first) != GDT_Byte) {
        return std::nullopt;
    }
    if (GDALGetRasterColorTable(first) != nullptr ||
        GDALGetRasterColorInterpretation(first) == GCI_PaletteIndex) {
        return std::string(kLooksLikeAPicture) + "its band holds palette colours";
    }
    if (ColourBands(dataset)) {
        return std::string(kLooksLikeAPicture) +
               (GDALGetRasterCount(dataset) == 4 ? "its bands are red, green, blue and alpha bytes"
                                                 : "its bands are red, green and blue bytes");
    }
    return std::nullopt;
}

void DescribeCoordinates(OGRSpatialReferenceH srs, exchange::RasterFacts& facts) {
    if (srs == nullptr) {
        return;
    }
    facts.crsName = BoundedName(OSRGetName(srs));
    facts.crsWkt = OneLineWkt(srs);
    facts.groundUnit = GroundUnitOf(srs);
}

std::optional<exchange::Unit> ElevationUnitOf(GDALRasterBandH band, OGRSpatialReferenceH srs) {
    const char* named = GDALGetRasterUnitType(band);
    if (named != nullptr && *named != '\0') {
        return KnownElevationUnit(named);
    }
    if (srs != nullptr && OSRIsCompound(srs) && OSRIsVertical(srs)) {
        char* name = nullptr;
        OSRGetTargetLinearUnits(srs, "VERT_CS", &name);
        return name == nullptr ? std::nullopt : KnownElevationUnit(name);
    }
    return std::nullopt;
}

std::optional<exchange::Unit> KnownElevationUnit(std::string_view name) {
    static constexpr struct {
        std::string_view spelling;  // in lower case: names are compared so
        double metres;
        const char* unit;
    } kSpellings[] = {
        {"m", 1, "m"},
        {"metre", 1, "m"},
        {"meter", 1, "m"},
        {"metres", 1, "m"},
        {"meters", 1, "m"},
        {"ft", 0.3048, "ft"},
        {"foot", 0.3048, "ft"},
        {"feet", 0.3048, "ft"},
        {"international foot", 0.3048, "ft"},
        {"us survey foot", kUsSurveyFoot, "US ft"},
        {"ftus", kUsSurveyFoot, "US ft"},
        {"us-ft", kUsSurveyFoot, "US ft"},
        {"us_survey_foot", kUsSurveyFoot, "US ft"},
        {"foot_us", kUsSurveyFoot, "US ft"},
    };
    const std::string lower = Lowercase(name);
    for (const auto& known : kSpellings) {
        if (lower == known.spelling) {
            return exchange::Unit{known.metres, known.unit};
        }
    }
    return std::nullopt;
}

LonLatFinder::LonLatFinder(OGRSpatialReferenceH srs)
    : srs_(srs == nullptr ? nullptr : OSRClone(srs)) {}

LonLatFinder::~LonLatFinder() {
    if (transformation_ != nullptr) {
        OCTDestroyCoordinateTransformation(transformation_);
    }
    for (OGRSpatialReferenceH system : {geographic_, srs_}) {
        if (system != nullptr) {
            OSRRelease(system);
        }
    }
}

// Both systems in the traditional order, easting before northing and longitude before
// latitude, whatever their definitions say (EPSG's geographic systems put latitude first); the
// geographic one in degrees, whatever unit the raster's system counts angles in.
void LonLatFinder::Make() {
    geographic_ = OSRCloneGeogCS(srs_);
    if (geographic_ == nullptr) {
        return;
    }
    OSRSetAngularUnits(geographic_, SRS_UA_DEGREE, CPLAtof(SRS_UA_DEGREE_CONV));
    OSRSetAxisMappingStrategy(srs_, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(geographic_, OAMS_TRADITIONAL_GIS_ORDER);
    transformation_ = OCTNewCoordinateTransformation(srs_, geographic_);
}

std::optional<std::array<double, 2>> LonLatFinder::LonLatOf(const exchange::GroundPoint& point) {
    if (!made_ && srs_ != nullptr) {
        Make();
    }
    made_ = true;
    if (transformation_ == nullptr) {
        return std::nullopt;
    }
    double x = point.x;
    double y = point.y;
    int success = FALSE;
    if (!OCTTransformEx(transformation_, 1, &x, &y, nullptr, &success) || !success ||
        !std::isfinite(x) || !std::isfinite(y)) {
        return std::nullopt;
    }
    return std::array<double, 2>{x, y};
}

}  // namespace converter

#include "converter/RasterSource.h"

#include <sys/stat.h>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <ogr_srs_api.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/PrintableName.h"
#include "data/ReadableFile.h"

namespace converter {

std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}

namespace {

bool PartOfName(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '/';
}

bool IsQuote(char c) {
    return c == '\'' || c == '`' || c == '"';
}

// Whether GDAL's `reason` names `file`: quoted (`dem.tif' not recognized), in front of a colon
// at the start (dem.tif: No such file), or as a word of its own when it looks like a path. A
// short name in a sentence is a word of the sentence: "a" in "not a regular file", "dir" in
// "directory".
bool NamesFile(std::string_view reason, std::string_view file) {
    const bool pathLike = file.find_first_of("/.") != std::string_view::npos;
    for (std::size_t at = reason.find(file); at != std::string_view::npos && !file.empty();
         at = reason.find(file, at + 1)) {
        const std::size_t end = at + file.size();
        const char before = at == 0 ? ' ' : reason[at - 1];
        const char after = end == reason.size() ? ' ' : reason[end];
        const bool quoted = IsQuote(before) && IsQuote(after);
        const bool leading = at == 0 && after == ':';
        const bool word =
            !PartOfName(before) && !PartOfName(after) &&
            (after != '.' || end + 1 == reason.size() || !PartOfName(reason[end + 1]));
        if (quoted || leading || (pathLike && word)) {
            return true;
        }
    }
    return false;
}

}  // namespace

ConversionError Failure(const std::string& file, const std::string& reason,
                        ConversionError::Kind kind) {
    // GDAL's sentences end with a full stop; every reason here ends without one, so that a
    // message built around it ends with one.
    std::string_view told = reason;
    while (!told.empty() && (told.back() == '.' || told.back() == ' ' || told.back() == '\n')) {
        told.remove_suffix(1);
    }
    // GDAL's own messages often name the file already: then it is not named twice.
    const std::string printable = data::PrintableName(told);
    if (NamesFile(told, file)) {
        return {kind, printable};
    }
    return {kind, Concat({data::PrintableName(file), ": ", printable})};
}

std::string GdalReason() {
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && *message != '\0' ? message : "GDAL cannot read it as a raster";
}

namespace {

// A source named as a local path must be a file that may be read (data::RefuseToRead): GDAL
// would wait for ever on a named pipe, and a kernel file's read can consume what it shows
// (/proc/kmsg). A folder stays GDAL's (some formats are folders), and so do names that GDAL
// resolves itself (/vsizip/..., a driver's prefix).
std::optional<std::string> RefuseSource(const std::string& source) {
    struct stat status {};
    struct statfs filesystem {};
    if (::stat(source.c_str(), &status) != 0 || S_ISDIR(status.st_mode) ||
        ::statfs(source.c_str(), &filesystem) != 0) {
        return std::nullopt;
    }
    return data::RefuseToRead(status, filesystem);
}

}  // namespace

std::optional<std::string> UnusableGeoTransform(const double t[6]) {
    if (!std::all_of(t, t + 6, [](double v) { return std::isfinite(v); })) {
        return std::string("its georeferencing holds a value that is not a number");
    }
    if (std::hypot(t[1], t[4]) == 0 || std::hypot(t[2], t[5]) == 0) {
        return std::string("its georeferencing gives its pixels a size of 0");
    }
    return std::nullopt;
}

bool ExactInSinglePrecision(GDALDataType type) {
    switch (type) {
        case GDT_Byte:
        case GDT_Int16:
        case GDT_UInt16:
        case GDT_Float32:
            return true;
        default:
            return false;
    }
}

bool NoData::Holds(double v) const {
    if (!declared) {
        return false;
    }
    // A value that is not a number is no data whatever the band declares (GridValue).
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    const double asFloat = static_cast<float>(std::clamp(value, -kFloatMax, kFloatMax));
    const bool beyondFloats = std::abs(value) > kFloatMax;
    return v == value || v == asFloat ||
           (beyondFloats && std::isinf(v) && std::signbit(v) == std::signbit(value));
}

namespace {

Unscale BandUnscale(GDALRasterBandH band) {
    int hasScale = FALSE;
    int hasOffset = FALSE;
    const double scale = GDALGetRasterScale(band, &hasScale);
    const double offset = GDALGetRasterOffset(band, &hasOffset);
    return {hasScale && std::isfinite(scale) ? scale : 1,
            hasOffset && std::isfinite(offset) ? offset : 0};
}

}  // namespace

BandMeaning MeaningOf(GDALRasterBandH band) {
    int declared = FALSE;
    const double noDataValue = GDALGetRasterNoDataValue(band, &declared);
    return {NoData{declared != 0, noDataValue}, BandUnscale(band)};
}

std::optional<std::int32_t> BandMeaning::Cell(double raw, double scaleFactor, double offset,
                                              bool& clamped) const {
    if (noData.Holds(raw)) {
        return std::nullopt;
    }
    return GridValue(raw * unscale.scale + unscale.offset, scaleFactor, offset, clamped);
}

// GDAL keeps 5% of the memory for its block cache by default: 800 MB here for a raster that
// is read once from top to bottom. A small cache reads it as fast.
void PrepareGdal() {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
    if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) {
        GDALSetCacheMax64(64LL << 20);
    }
}

void WarmCoordinateSystems() {
    OGRSpatialReferenceH system = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(system, 4326);
    OSRDestroySpatialReference(system);
}

// Whether a virtual raster, or one it is made of, has a band that reads a file as raw bytes:
// such a band can make elevations of any local file or device (/etc/passwd). This GDAL has no
// switch to turn them off, so the structure is looked at before anything is read.
bool ReadsRawFiles(GDALDatasetH dataset, int depth) {
    GDALDriverH driver = GDALGetDatasetDriver(dataset);
    if (driver == nullptr || std::strcmp(GDALGetDriverShortName(driver), "VRT") != 0) {
        return false;
    }
    constexpr int kDeepestNesting = 8;
    char** xml = GDALGetMetadata(dataset, "xml:VRT");
    if (depth >= kDeepestNesting ||
        (xml != nullptr && xml[0] != nullptr && std::strstr(xml[0], "VRTRawRasterBand"))) {
        return true;
    }
    char** files = GDALGetFileList(dataset);
    bool raw = false;
    for (char** file = files; file != nullptr && *file != nullptr && !raw; ++file) {
        GDALDriverH kind = GDALIdentifyDriverEx(*file, GDAL_OF_RASTER, nullptr, nullptr);
        if (kind == nullptr || std::strcmp(GDALGetDriverShortName(kind), "VRT") != 0 ||
            std::strcmp(*file, GDALGetDescription(dataset)) == 0) {
            continue;
        }
        const Dataset inner(
            GDALOpenEx(*file, GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
        raw = inner && ReadsRawFiles(static_cast<GDALDatasetH>(inner.get()), depth + 1);
    }
    CSLDestroy(files);
    return raw;
}

std::vector<std::string> DatasetFiles(GDALDatasetH dataset) {
    std::vector<std::string> files;
    char** list = GDALGetFileList(dataset);
    for (char** file = list; file != nullptr && *file != nullptr; ++file) {
        files.emplace_back(*file);
    }
    CSLDestroy(list);
    return files;
}

std::variant<Dataset, ConversionError> OpenSource(const std::string& source) {
    if (const auto reason = RefuseSource(source)) {
        return Failure(source, *reason);
    }
    Dataset dataset(GDALOpenEx(source.c_str(),
                               GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr,
                               nullptr, nullptr));
    if (dataset) {
        return dataset;
    }
    const std::string reason = GdalReason();
    VSIStatBufL status;
    const bool exists = VSIStatL(source.c_str(), &status) == 0;
    const bool recognised =
        GDALIdentifyDriverEx(source.c_str(), GDAL_OF_RASTER, nullptr, nullptr) != nullptr;
    return Failure(source, reason,
                   exists && !recognised ? ConversionError::Kind::NotRecognised
                                         : ConversionError::Kind::Failed);
}

}  // namespace converter

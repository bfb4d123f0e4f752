/*
 * Writes and reads the one-line messages, and the shared-memory profile, that pass between the
 * viewer and its converter child. Each ...Line function builds one line without its line break. It
 * writes numbers through AppendNumber and keeps texts on one line. The Parse functions split a
 * line into space-separated Words, check the keyword, the word count and each number's range and
 * finiteness, and give nothing for any other line. ParseChildLine turns any line the child writes
 * into one ChildLine by its first word. WriteSharedProfile and ReadSharedProfile carry profile
 * samples as eight doubles each, with NaN for a missing value or a missing longitude and latitude.
 */
#include "exchange/ViewerExchange.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace exchange {
namespace {

// The keywords that open each line; writers and parsers share them, so both sides spell them
// alike. kNoValue takes a profile-sample's VALUE place for a pixel without data.
constexpr char kRaster[] = "raster";
constexpr char kGeoTransform[] = "geotransform";
constexpr char kGeographic[] = "geographic";
constexpr char kReady[] = "ready";
constexpr char kProgress[] = "progress";
constexpr char kCells[] = "cells";
constexpr char kFailed[] = "failed";
constexpr char kView[] = "view";
constexpr char kCrs[] = "crs";
constexpr char kWkt[] = "wkt";
constexpr char kGroundUnit[] = "ground-unit";
constexpr char kElevationUnit[] = "elevation-unit";
constexpr char kWarning[] = "warning";
constexpr char kDatasetFile[] = "dataset-file";
constexpr char kLonLat[] = "lonlat";
constexpr char kPlace[] = "place";
constexpr char kProfile[] = "profile";
constexpr char kProfileSamples[] = "profile-samples";
constexpr char kProfileSample[] = "profile-sample";
constexpr char kNoValue[] = "-";
constexpr char kPixel[] = "pixel";
constexpr char kValue[] = "value";
constexpr char kPreview[] = "preview";
constexpr char kRange[] = "range";
constexpr char kRangeProgress[] = "range-progress";
constexpr char kProfileShared[] = "profile-shared";
constexpr char kProfileSharedSamples[] = "profile-shared-samples";

// Shortest text that reads back as the same double.
void AppendNumber(std::string& line, double value) {
    // Each number gets its own leading space, so callers can append numbers one after another to a
    // keyword: "geotransform" followed by 0.5 and 2 gives "geotransform 0.5 2".
    char text[32];
    line += ' ';
    line.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A text stays on its line: line breaks inside it become spaces.
std::string TextLine(std::string_view keyword, std::string_view text) {
    std::string line(keyword);
    line += ' ';
    // Replacing keeps the text on one line but cannot be undone: a reason "a\nb" is sent as
    // "failed a b" and read back so, unlike the escaped paths of DatasetFileLine.
    for (const char c : text) {
        line += c == '\n' || c == '\r' ? ' ' : c;
    }
    return line;
}

// The keyword and METRES are built first and handed to TextLine as its keyword, so only the name
// has its line breaks replaced: 0.3048 and "ft" give "elevation-unit 0.3048 ft".
std::string UnitLine(std::string_view keyword, const Unit& unit) {
    std::string line(keyword);
    AppendNumber(line, unit.metres);
    return TextLine(line, unit.name);
}

std::string PointLine(std::string_view keyword, const GroundPoint& point) {
    std::string line(keyword);
    AppendNumber(line, point.x);
    AppendNumber(line, point.y);
    return line;
}

// What follows `keyword` and a space, when the line starts so.
std::optional<std::string_view> After(std::string_view line, std::string_view keyword) {
    // The keyword must be followed by a space, so "crsx" does not match "crs". "crs " matches with
    // an empty text, which ParseText refuses for every keyword but failed.
    if (line.size() <= keyword.size() || line.substr(0, keyword.size()) != keyword ||
        line[keyword.size()] != ' ') {
        return std::nullopt;
    }
    return line.substr(keyword.size() + 1);
}

// Splits at spaces only; runs of spaces, and spaces at either end, give no empty words: " view  1
// 2 " gives view, 1, 2. The views point into `line`, which ParseSlottedViewRequest relies on to
// cut a line after its seventh word.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const auto start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        line.remove_prefix(start);
        const auto end = std::min(line.find(' '), line.size());
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return words;
}

template <class Number>
std::optional<Number> NumberOf(std::string_view word) {
    // The whole word must be the number, so "12x" or an empty word fails. from_chars takes no
    // leading plus, so "+5" fails too. For doubles it reads "inf" and "nan", which the check below
    // turns away, so every double read here is finite.
    Number value{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    return value;
}

std::optional<ChildLine> ParseNumbers(std::string_view keyword,
                                      const std::vector<std::string_view>& words) {
    // ParseChildLine passes the words with the keyword first and never empty, so count is the
    // number of words after the keyword. A wrong count or an out-of-range number for a known
    // keyword falls through to the end and yields nothing.
    const std::size_t count = words.size() - 1;
    if (keyword == kRaster && count == 2) {
        const auto width = NumberOf<int>(words[1]);
        const auto height = NumberOf<int>(words[2]);
        if (width && height && *width > 0 && *height > 0) {
            return RasterSize{*width, *height};
        }
    } else if (keyword == kGeoTransform && count == 6) {
        GeoTransform transform{};
        for (std::size_t i = 0; i < transform.size(); ++i) {
            const auto value = NumberOf<double>(words[i + 1]);
            if (!value) {
                return std::nullopt;
            }
            transform[i] = *value;
        }
        return transform;
    } else if (keyword == kGeographic && count == 1) {
        if (const auto flag = NumberOf<int>(words[1]); flag && (*flag == 0 || *flag == 1)) {
            return Geographic{*flag == 1};
        }
    } else if (keyword == kProgress && count == 1) {
        if (const auto permille = NumberOf<int>(words[1])) {
            // Progress out of range is clamped rather than refused: "progress 1200" reads as 1000
            // and "progress -5" as 0.
            return Progress{std::clamp(*permille, 0, ProgressScale)};
        }
    } else if (keyword == kCells && count == 1) {
        if (const auto cells = NumberOf<std::int64_t>(words[1]); cells && *cells >= 0) {
            return CellsFollow{*cells};
        }
    } else if (keyword == kPreview && count == 1) {
        if (const auto cells = NumberOf<std::int64_t>(words[1]); cells && *cells >= 0) {
            return PreviewFollows{*cells};
        }
    }
    return std::nullopt;
}

// `lonlat X Y` or `lonlat X Y LON LAT`, every number finite.
std::optional<ChildLine> ParsePlaced(const std::vector<std::string_view>& words) {
    // Three words are a point alone; five carry longitude and latitude too. Any other count, or
    // any number that is not finite, gives nothing.
    if (words.size() != 3 && words.size() != 5) {
        return std::nullopt;
    }
    std::vector<double> numbers;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const auto value = NumberOf<double>(words[i]);
        if (!value) {
            return std::nullopt;
        }
        numbers.push_back(*value);
    }
    Placed placed{{numbers[0], numbers[1]}, std::nullopt};
    if (numbers.size() == 4) {
        placed.lonLat = std::array<double, 2>{numbers[2], numbers[3]};
    }
    return placed;
}

// The finite numbers of words[from..], or nothing when one is not.
std::optional<std::vector<double>> NumbersFrom(const std::vector<std::string_view>& words,
                                               std::size_t from) {
    std::vector<double> numbers;
    for (std::size_t i = from; i < words.size(); ++i) {
        const auto value = NumberOf<double>(words[i]);
        if (!value) {
            return std::nullopt;
        }
        numbers.push_back(*value);
    }
    return numbers;
}

// `profile-samples COUNT STEP LENGTH GEODESIC`.
std::optional<ChildLine> ParseProfileBegins(const std::vector<std::string_view>& words) {
    if (words.size() != 5) {
        return std::nullopt;
    }
    const auto count = NumberOf<int>(words[1]);
    const auto step = NumberOf<int>(words[2]);
    const auto length = NumberOf<double>(words[3]);
    const auto geodesic = NumberOf<int>(words[4]);
    if (!count || !step || !length || !geodesic || *count < 0 || *step < 1 || *length < 0 ||
        (*geodesic != 0 && *geodesic != 1)) {
        return std::nullopt;
    }
    return ProfileBegins{*count, *step, *length, *geodesic == 1};
}

// `profile-sample DISTANCE COLUMN ROW X Y VALUE [LON LAT]`, VALUE a number or `-`.
std::optional<ChildLine> ParseProfileSample(const std::vector<std::string_view>& words) {
    if (words.size() != 7 && words.size() != 9) {
        return std::nullopt;
    }
    // The first six words are copied so that NumbersFrom stops before VALUE and reads DISTANCE to
    // Y from words 1..5. With seven words lonLat is empty; with nine it holds the two numbers
    // after VALUE. A VALUE of "-" fails NumberOf and is then kept as no data.
    const auto place = NumbersFrom({words.begin(), words.begin() + 6}, 1);
    const auto lonLat = NumbersFrom(words, 7);
    const auto value = NumberOf<double>(words[6]);
    if (!place || !lonLat || (!value && words[6] != kNoValue)) {
        return std::nullopt;
    }
    const std::vector<double>& p = *place;
    ProfileSample sample{p[0], p[1], p[2], {p[3], p[4]}, value, std::nullopt};
    if (lonLat->size() == 2) {
        sample.lonLat = std::array<double, 2>{(*lonLat)[0], (*lonLat)[1]};
    }
    return sample;
}

// `value X Y` or `value X Y V`: a whole column and row, and a finite value.
std::optional<ChildLine> ParsePixelValue(const std::vector<std::string_view>& words) {
    if (words.size() != 3 && words.size() != 4) {
        return std::nullopt;
    }
    const auto x = NumberOf<long long>(words[1]);
    const auto y = NumberOf<long long>(words[2]);
    if (!x || !y) {
        return std::nullopt;
    }
    // Without a fourth word the pixel has no data; a fourth word must be a finite number, or the
    // whole line is refused.
    PixelValue answer{{*x, *y}, std::nullopt};
    if (words.size() == 4) {
        answer.value = NumberOf<double>(words[3]);
        if (!answer.value) {
            return std::nullopt;
        }
    }
    return answer;
}

// `range-progress N`, `range` or `range LOWEST HIGHEST` with LOWEST <= HIGHEST, both finite.
std::optional<ChildLine> ParseRange(const std::vector<std::string_view>& words) {
    // ParseChildLine calls this only when the first word is range or range-progress. A
    // range-progress line needs exactly one whole number.
    if (words[0] == kRangeProgress) {
        const auto permille = words.size() == 2 ? NumberOf<int>(words[1]) : std::nullopt;
        return permille ? std::optional<ChildLine>(
                              RangeProgress{std::clamp(*permille, 0, ProgressScale)})
                        : std::nullopt;
    }
    // A bare "range" is the answer that no pixel has data. It is the same text as the viewer's
    // request, which the child tells apart with IsRangeRequest.
    if (words.size() == 1) {
        return RangeAnswer{};
    }
    const auto numbers = words.size() == 3 ? NumbersFrom(words, 1) : std::nullopt;
    // A lowest above the highest, as in "range 5 3", is refused rather than swapped; so are two
    // words or four.
    if (!numbers || (*numbers)[0] > (*numbers)[1]) {
        return std::nullopt;
    }
    return RangeAnswer{ValueRange{(*numbers)[0], (*numbers)[1]}};
}

// `KEYWORD C1 R1 C2 R2 ...`: 2 to ProfileMostVertices finite vertices.
std::optional<ProfileRequest> ParseLineRequest(std::string_view line, std::string_view keyword) {
    const auto words = Words(line);
    // Numbers come in column-row pairs: at least 4 for two vertices, at most 2000 for
    // ProfileMostVertices. "profile 1 2 3" fails on its odd count.
    const std::size_t numbers = words.empty() ? 0 : words.size() - 1;
    if (words.empty() || words[0] != keyword || numbers % 2 != 0 || numbers < 4 ||
        numbers > 2 * static_cast<std::size_t>(ProfileMostVertices)) {
        return std::nullopt;
    }
    const auto values = NumbersFrom(words, 1);
    if (!values) {
        return std::nullopt;
    }
    ProfileRequest request;
    for (std::size_t i = 0; i < values->size(); i += 2) {
        request.vertices.push_back({(*values)[i], (*values)[i + 1]});
    }
    return request;
}

std::string LineRequest(std::string_view keyword, const ProfileRequest& request) {
    // Both profile requests share this writer, so `profile` and `profile-shared` carry their
    // vertices alike: column then row, each in shortest form.
    std::string line(keyword);
    for (const PixelPoint& vertex : request.vertices) {
        AppendNumber(line, vertex[0]);
        AppendNumber(line, vertex[1]);
    }
    return line;
}

// One sample of a shared profile, its numbers in the order of a `profile-sample` line.
std::optional<ProfileSample> SampleAt(std::span<const double> n) {
    // The span is a sample's eight doubles as WriteSharedProfile lays them out. The first five
    // must be finite. VALUE may be NaN for no data but never infinite. Longitude and latitude must
    // be both NaN or both finite. A negative distance is refused.
    const bool placed =
        std::all_of(n.begin(), n.begin() + 5, [](double v) { return std::isfinite(v); });
    const bool valued = std::isfinite(n[5]) || std::isnan(n[5]);
    const bool lonLatNone = std::isnan(n[6]) && std::isnan(n[7]);
    const bool lonLatThere = std::isfinite(n[6]) && std::isfinite(n[7]);
    if (!placed || !valued || !(lonLatNone || lonLatThere) || n[0] < 0) {
        return std::nullopt;
    }
    ProfileSample sample{n[0], n[1], n[2], {n[3], n[4]}, std::nullopt, std::nullopt};
    if (!std::isnan(n[5])) {
        sample.value = n[5];
    }
    if (lonLatThere) {
        sample.lonLat = std::array<double, 2>{n[6], n[7]};
    }
    return sample;
}

// METRES NAME: a finite, positive length and a name.
std::optional<Unit> ParseUnit(std::string_view text) {
    // Splits at the first space only, so the name may hold spaces: "0.3048 US ft" gives 0.3048 and
    // "US ft". A missing or empty name, or metres of 0 or less, gives nothing.
    const auto space = text.find(' ');
    if (space == std::string_view::npos || space + 1 == text.size()) {
        return std::nullopt;
    }
    const auto metres = NumberOf<double>(text.substr(0, space));
    if (!metres || *metres <= 0) {
        return std::nullopt;
    }
    return Unit{*metres, std::string(text.substr(space + 1))};
}

// A path as written by DatasetFileLine, or nothing when an escape is not one of its three.
std::optional<std::string> Unescaped(std::string_view text) {
    // Reverses DatasetFileLine's escapes: a path `a\b` is written `a\\b` and reads back as `a\b`.
    // A backslash at the very end, or before any character but \, n and r, gives nothing.
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            path += text[i];
            continue;
        }
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
            case '\\':
                path += '\\';
                break;
            case 'n':
                path += '\n';
                break;
            case 'r':
                path += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return path;
}

// The lines whose text runs to the end of the line. Only a failure's reason may be empty.
std::optional<ChildLine> ParseText(std::string_view line) {
    // Tried first because a failure is the one text line whose text may be empty. "failed " gives
    // an empty reason, while "failed" alone has no space after it and matches nothing.
    if (const auto reason = After(line, kFailed)) {
        return ViewFailed{std::string(*reason)};
    }
    // Every other text keyword needs text after its space; "warning " alone gives nothing.
    const auto nonEmpty = [line](std::string_view keyword) {
        const auto text = After(line, keyword);
        return text && !text->empty() ? std::optional<std::string>(*text) : std::nullopt;
    };
    if (auto name = nonEmpty(kCrs)) {
        return CrsName{std::move(*name)};
    }
    if (auto wkt = nonEmpty(kWkt)) {
        return CrsWkt{std::move(*wkt)};
    }
    if (auto warning = nonEmpty(kWarning)) {
        return Warning{std::move(*warning)};
    }
    // A path whose escapes do not read back goes on to the unit checks. ParseChildLine then tries
    // it as words, where its keyword matches nothing either.
    if (const auto path = nonEmpty(kDatasetFile)) {
        if (auto unescaped = Unescaped(*path)) {
            return DatasetFile{std::move(*unescaped)};
        }
    }
    if (const auto text = After(line, kGroundUnit)) {
        if (auto unit = ParseUnit(*text)) {
            return GroundUnit{std::move(*unit)};
        }
    }
    if (const auto text = After(line, kElevationUnit)) {
        if (auto unit = ParseUnit(*text)) {
            return ElevationUnit{std::move(*unit)};
        }
    }
    return std::nullopt;
}

}  // namespace

// Width and height are written as whole numbers, which ParseNumbers reads back with NumberOf<int>
// and requires to be positive.
std::string RasterSizeLine(int width, int height) {
    return std::string(kRaster) + ' ' + std::to_string(width) + ' ' + std::to_string(height);
}

std::string GeoTransformLine(const GeoTransform& transform) {
    std::string line = kGeoTransform;
    for (const double value : transform) {
        AppendNumber(line, value);
    }
    return line;
}

// Written as 1 or 0, the only two values ParseNumbers accepts for this keyword.
std::string GeographicLine(bool geographic) {
    return std::string(kGeographic) + (geographic ? " 1" : " 0");
}

std::string ReadyLine() {
    return kReady;
}

std::string ProgressLine(int permille) {
    return std::string(kProgress) + ' ' + std::to_string(permille);
}

std::string CellsLine(std::int64_t count) {
    return std::string(kCells) + ' ' + std::to_string(count);
}

std::string FailedLine(std::string_view reason) {
    return TextLine(kFailed, reason);
}

std::string CrsNameLine(std::string_view name) {
    return TextLine(kCrs, name);
}

std::string CrsWktLine(std::string_view wkt) {
    return TextLine(kWkt, wkt);
}

std::string GroundUnitLine(const Unit& unit) {
    return UnitLine(kGroundUnit, unit);
}

std::string ElevationUnitLine(const Unit& unit) {
    return UnitLine(kElevationUnit, unit);
}

std::string WarningLine(std::string_view text) {
    return TextLine(kWarning, text);
}

// The backslash is escaped as well, so every escape reads back one way. A path holding a backslash
// followed by n is written `\\n` and reads back as those two characters, not as a line feed.
std::string DatasetFileLine(std::string_view path) {
    std::string line(kDatasetFile);
    line += ' ';
    for (const char c : path) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += c;
        }
    }
    return line;
}

// With lonLat the line has five words, without it three; ParsePlaced tells the two forms apart by
// that count.
std::string PlacedLine(const GroundPoint& point, std::optional<std::array<double, 2>> lonLat) {
    std::string line = PointLine(kLonLat, point);
    if (lonLat) {
        AppendNumber(line, (*lonLat)[0]);
        AppendNumber(line, (*lonLat)[1]);
    }
    return line;
}

// The four doubles come in shortest form, then COLUMNS and ROWS as whole numbers: the seven words
// ParseViewRequest expects.
std::string ViewRequestLine(const ViewRequest& request) {
    std::string line = kView;
    for (const double value : {request.left, request.top, request.across, request.down}) {
        AppendNumber(line, value);
    }
    return line + ' ' + std::to_string(request.columns) + ' ' + std::to_string(request.rows);
}

std::string PlaceRequestLine(const GroundPoint& point) {
    return PointLine(kPlace, point);
}

// COUNT and STEP are written as whole numbers and GEODESIC as 1 or 0, the forms ParseProfileBegins
// takes back.
std::string ProfileBeginsLine(const ProfileBegins& begins) {
    std::string line = std::string(kProfileSamples) + ' ' + std::to_string(begins.count) + ' ' +
                       std::to_string(begins.step);
    AppendNumber(line, begins.length);
    return line + (begins.geodesic ? " 1" : " 0");
}

// Writes seven words, or nine with longitude and latitude. A missing value becomes `-`, so VALUE
// still takes its place and the count stays the same.
std::string ProfileSampleLine(const ProfileSample& sample) {
    std::string line = kProfileSample;
    for (const double value :
         {sample.distance, sample.column, sample.row, sample.ground.x, sample.ground.y}) {
        AppendNumber(line, value);
    }
    if (sample.value) {
        AppendNumber(line, *sample.value);
    } else {
        line += ' ';
        line += kNoValue;
    }
    if (sample.lonLat) {
        AppendNumber(line, (*sample.lonLat)[0]);
        AppendNumber(line, (*sample.lonLat)[1]);
    }
    return line;
}

std::string ProfileRequestLine(const ProfileRequest& request) {
    return LineRequest(kProfile, request);
}

// An exact "ready" is checked first. Text lines come next because their text may be any words;
// they are matched by keyword on the whole line rather than split. Every other line is split and
// routed by its first word, with ParseNumbers taking the rest. An unknown first word gives
// nothing.
std::optional<ChildLine> ParseChildLine(std::string_view line) {
    if (line == kReady) {
        return Ready{};
    }
    if (auto text = ParseText(line)) {
        return text;
    }
    const auto words = Words(line);
    if (words.empty()) {
        return std::nullopt;
    }
    if (words[0] == kLonLat) {
        return ParsePlaced(words);
    }
    if (words[0] == kProfileSamples) {
        return ParseProfileBegins(words);
    }
    if (words[0] == kProfileSample) {
        return ParseProfileSample(words);
    }
    if (words[0] == kValue) {
        return ParsePixelValue(words);
    }
    if (words[0] == kRange || words[0] == kRangeProgress) {
        return ParseRange(words);
    }
    if (words[0] == kProfileSharedSamples) {
        // ParseProfileBegins checks the count and numbers of the words but not their keyword, so
        // it serves this line too. It returns only a ProfileBegins, which is what the std::get
        // below takes.
        if (const auto begins = ParseProfileBegins(words)) {
            return SharedProfileFollows{std::get<ProfileBegins>(*begins)};
        }
        return std::nullopt;
    }
    return ParseNumbers(words[0], words);
}

std::optional<ViewRequest> ParseViewRequest(std::string_view line, int mostColumns, int mostRows) {
    const auto words = Words(line);
    // Exactly seven words, so a slotted request's two extra words make this fail;
    // ParseSlottedViewRequest cuts them off first. LEFT and TOP may be any finite number, negative
    // too; ACROSS and DOWN must be above 0.
    if (words.size() != 7 || words[0] != kView) {
        return std::nullopt;
    }
    double numbers[4];
    for (int i = 0; i < 4; ++i) {
        const auto value = NumberOf<double>(words[static_cast<std::size_t>(i) + 1]);
        if (!value) {
            return std::nullopt;
        }
        numbers[i] = *value;
    }
    const auto columns = NumberOf<int>(words[5]);
    const auto rows = NumberOf<int>(words[6]);
    if (!columns || !rows || *columns < 1 || *columns > mostColumns || *rows < 1 ||
        *rows > mostRows || numbers[2] <= 0 || numbers[3] <= 0) {
        return std::nullopt;
    }
    return ViewRequest{numbers[0], numbers[1], numbers[2], numbers[3], *columns, *rows};
}

std::optional<GroundPoint> ParsePlaceRequest(std::string_view line) {
    const auto words = Words(line);
    if (words.size() != 3 || words[0] != kPlace) {
        return std::nullopt;
    }
    const auto x = NumberOf<double>(words[1]);
    const auto y = NumberOf<double>(words[2]);
    if (!x || !y) {
        return std::nullopt;
    }
    return GroundPoint{*x, *y};
}

std::optional<ProfileRequest> ParseProfileRequest(std::string_view line) {
    return ParseLineRequest(line, kProfile);
}

// Column and row are written as whole numbers, which ParsePixelRequest reads back as long long. A
// pixel beyond the raster, even a negative one, is written as it is.
std::string PixelRequestLine(const RasterPixel& pixel) {
    return std::string(kPixel) + ' ' + std::to_string(pixel.x) + ' ' + std::to_string(pixel.y);
}

// Without a value the line stops after the row, which ParsePixelValue reads as a pixel without
// data.
std::string PixelValueLine(const RasterPixel& pixel, std::optional<double> value) {
    std::string line =
        std::string(kValue) + ' ' + std::to_string(pixel.x) + ' ' + std::to_string(pixel.y);
    if (value) {
        AppendNumber(line, *value);
    }
    return line;
}

std::optional<RasterPixel> ParsePixelRequest(std::string_view line) {
    const auto words = Words(line);
    if (words.size() != 3 || words[0] != kPixel) {
        return std::nullopt;
    }
    const auto x = NumberOf<long long>(words[1]);
    const auto y = NumberOf<long long>(words[2]);
    if (!x || !y) {
        return std::nullopt;
    }
    return RasterPixel{*x, *y};
}

// The plain view line with the two slots appended. ParseViewRequest alone refuses it for its nine
// words; ParseSlottedViewRequest reads it.
std::string SlottedViewRequestLine(const SlottedView& request) {
    return ViewRequestLine(request.view) + ' ' + std::to_string(request.cellsSlot) + ' ' +
           std::to_string(request.previewSlot);
}

std::optional<SlottedView> ParseSlottedViewRequest(std::string_view line, int mostColumns,
                                                   int mostRows) {
    constexpr std::size_t kPlainWords = 7;
    const auto words = Words(line);
    if (words.size() != kPlainWords && words.size() != kPlainWords + 2) {
        return std::nullopt;
    }
    // The words are views into `line`, so the seventh word's end marks where the plain request
    // stops. "view 0 0 1 1 10 10 1 2" is cut to "view 0 0 1 1 10 10" and checked as a plain
    // request.
    const std::string_view& last = words[kPlainWords - 1];
    const auto plain =
        line.substr(0, static_cast<std::size_t>(last.data() - line.data()) + last.size());
    const auto view = ParseViewRequest(plain, mostColumns, mostRows);
    if (!view) {
        return std::nullopt;
    }
    // A request without slots uses slot 0 for both its cells and its preview.
    if (words.size() == kPlainWords) {
        return SlottedView{*view, 0, 0};
    }
    const auto cells = NumberOf<int>(words[kPlainWords]);
    const auto preview = NumberOf<int>(words[kPlainWords + 1]);
    // Each slot must be 0, 1 or 2. The cells and preview may name the same slot.
    const auto inRange = [](std::optional<int> slot) {
        return slot && *slot >= 0 && *slot < SharedSlots;
    };
    if (!inRange(cells) || !inRange(preview)) {
        return std::nullopt;
    }
    return SlottedView{*view, *cells, *preview};
}

std::string PreviewLine(std::int64_t count) {
    return std::string(kPreview) + ' ' + std::to_string(count);
}

std::string RangeRequestLine() {
    return kRange;
}

std::string RangeProgressLine(int permille) {
    return std::string(kRangeProgress) + ' ' + std::to_string(permille);
}

// Without a range this writes a bare "range", the same text as RangeRequestLine. Which side reads
// the line tells a request from an answer.
std::string RangeAnswerLine(std::optional<ValueRange> range) {
    std::string line = kRange;
    if (range) {
        AppendNumber(line, range->lowest);
        AppendNumber(line, range->highest);
    }
    return line;
}

// An exact match: "range " with a trailing space, or "range 1 2", is not a request.
bool IsRangeRequest(std::string_view line) {
    return line == kRange;
}

std::string SharedProfileRequestLine(const ProfileRequest& request) {
    return LineRequest(kProfileShared, request);
}

std::string SharedProfileLine(const ProfileBegins& begins) {
    // Reuses ProfileBeginsLine and swaps its keyword. sizeof counts the ending NUL, so subtracting
    // 1 skips the 15 characters of "profile-samples" and keeps the space before COUNT. Count 3,
    // step 1, length 2.5 and geodesic 0 give "profile-shared-samples 3 1 2.5 0".
    return kProfileSharedSamples + ProfileBeginsLine(begins).substr(sizeof kProfileSamples - 1);
}

std::optional<ProfileRequest> ParseSharedProfileRequest(std::string_view line) {
    return ParseLineRequest(line, kProfileShared);
}

bool WriteSharedProfile(std::span<double> region, const std::vector<ProfileSample>& samples) {
    // The size is checked before any write, so nothing is written on failure. A region of 80
    // doubles holds 10 samples and refuses 11.
    if (samples.size() > region.size() / SharedSampleDoubles) {
        return false;
    }
    // NaN marks what a sample lacks, its value or both longitude and latitude; SampleAt turns
    // these back into empty optionals.
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    double* out = region.data();
    for (const ProfileSample& s : samples) {
        const std::array<double, 2> lonLat = s.lonLat.value_or(std::array<double, 2>{kNone, kNone});
        for (const double value : {s.distance, s.column, s.row, s.ground.x, s.ground.y,
                                   s.value.value_or(kNone), lonLat[0], lonLat[1]}) {
            *out++ = value;
        }
    }
    return true;
}

std::optional<std::vector<ProfileSample>> ReadSharedProfile(std::span<const double> region,
                                                            std::int64_t count) {
    // The count must fit the region by the same measure WriteSharedProfile uses: at most 10
    // samples in 80 doubles. A negative count gives nothing.
    if (count < 0 || count > static_cast<std::int64_t>(region.size()) / SharedSampleDoubles) {
        return std::nullopt;
    }
    std::vector<ProfileSample> samples;
    samples.reserve(static_cast<std::size_t>(count));
    // Starting at 0 keeps every distance at or above 0 and never decreasing. Equal neighbours are
    // allowed; one smaller distance fails the whole read.
    double last = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        auto sample = SampleAt(
            region.subspan(static_cast<std::size_t>(i * SharedSampleDoubles), SharedSampleDoubles));
        if (!sample || sample->distance < last) {
            return std::nullopt;
        }
        last = sample->distance;
        samples.push_back(*sample);
    }
    return samples;
}

}  // namespace exchange

/*
 * Builds the status-line texts for the cell under the pointer and for the open raster. CellStatus
 * starts with the cell's column and row and, only when a raster is open, appends the pixel, the
 * place, the elevation and the cell size. Each of those parts begins with kSeparator, or is empty
 * when it cannot be told yet. Place gets its coordinates from CellCentre, which applies the
 * origin's cell transform, and shortens the raster's unit name with UnitSymbol.
 */
#include "origin/StatusText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "data/FormattedText.h"

namespace origin {
namespace {

const std::string kSeparator = "   ";

using data::Formatted;

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Degrees to a ten-millionth (a centimetre on the ground), other units to a hundredth.
std::string Coordinate(const char* axis, double value, const std::string& unit) {
    // With a unit of "°", seven decimals; otherwise two, with a space before the unit only when
    // there is one, so Coordinate("X", 512345.678, "m") gives "X 512345.68 m".
    return unit == "°"
               ? Formatted("%s %.7f°", axis, value)
               : Formatted("%s %.2f%s%s", axis, value, unit.empty() ? "" : " ", unit.c_str());
}

std::string Place(const GridOrigin& origin, int x, int y, const std::optional<LonLat>& lonLat) {
    const std::optional<exchange::GroundPoint> centre = CellCentre(origin, x, y);
    if (!centre) {
        return {};
    }
    const RasterFacts& raster = *origin.raster;
    const std::string unit = raster.groundUnit ? UnitSymbol(raster.groundUnit->name) : "";
    // A geographic raster's own coordinates already are longitude and latitude, so `lonLat` is not
    // used here.
    if (raster.geographic) {
        return kSeparator + Coordinate("Lon", centre->x, unit) + "  " +
               Coordinate("Lat", centre->y, unit);
    }
    std::string text =
        kSeparator + Coordinate("X", centre->x, unit) + "  " + Coordinate("Y", centre->y, unit);
    if (lonLat) {
        text += kSeparator + Coordinate("Lon", lonLat->longitude, "°") + "  " +
                Coordinate("Lat", lonLat->latitude, "°");
    }
    return text;
}

std::string Elevation(const GridOrigin& origin, const std::optional<PixelElevation>& exact) {
    if (!exact) {
        return {};
    }
    // The pixel was read but holds no data.
    if (!exact->value) {
        return kSeparator + "no data";
    }
    const auto& unit = origin.raster->elevationUnit;
    // The elevation unit's name is appended as it stands, not shortened by UnitSymbol.
    return kSeparator + ElevationNumber(*exact->value) + (unit ? " " + unit->name : "");
}

// Shortest text that reads back as the same number.
template <class Number>
std::string Shortest(Number value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

std::optional<exchange::GroundPoint> CellCentre(const GridOrigin& origin, int x, int y) {
    const std::optional<GeoTransform> t = origin.CellsTransform();
    if (!t) {
        return std::nullopt;
    }
    // Half a cell is added to reach the centre. With transform {1000, 30, 0, 2000, 0, -30}, cell
    // (2, 3) becomes column 2.5 and row 3.5, giving (1075, 1895).
    const double column = x + 0.5;
    const double row = y + 0.5;
    return exchange::GroundPoint{(*t)[0] + column * (*t)[1] + row * (*t)[2],
                                 (*t)[3] + column * (*t)[4] + row * (*t)[5]};
}

bool AsksForLonLat(const GridOrigin& origin) {
    // A named system is needed as well, since an empty crsName gives nothing to convert from.
    return origin.raster && origin.raster->transform && !origin.raster->geographic &&
           !origin.raster->crsName.empty();
}

std::string CellStatus(const GridOrigin& origin, int x, int y, const std::optional<LonLat>& lonLat,
                       const std::optional<PixelElevation>& exact) {
    std::string text = Formatted("Cell %d, %d", x, y);
    if (!origin.raster) {
        return text;
    }
    const Pixel pixel = PixelOfCell(origin.view, x, y);
    text += kSeparator + Formatted("Pixel %lld, %lld", pixel.x, pixel.y);
    text += Place(origin, x, y, lonLat);
    text += Elevation(origin, exact);
    text += kSeparator + CellSize(origin);
    return text;
}

std::string ElevationNumber(double value) {
    const auto single = static_cast<float>(value);
    // A value that a float cannot hold, such as the double 0.1, fails the comparison and is
    // written from the double instead.
    return static_cast<double>(single) == value ? Shortest(single) : Shortest(value);
}

std::string CellSize(const GridOrigin& origin) {
    const double pixels = PixelsPerCell(origin.view);
    if (pixels < 1) {
        // 1 / pixels is rounded, so a view at 0.125 pixels per cell reads "1 pixel = 8 cells".
        return Formatted("1 pixel = %.0f cells", std::round(1 / pixels));
    }
    if (const std::optional<double> metres = CellGroundMetres(origin)) {
        // Whole metres from 10 m up; below that two significant digits, so 4.5678 reads "4.6 m".
        return *metres >= 10 ? Formatted("1 cell = %.0f m", *metres)
                             : Formatted("1 cell = %.2g m", *metres);
    }
    // Three significant digits, so 4.0703 pixels reads "4.07 pixels".
    return pixels == 1 ? std::string("1 cell = 1 pixel")
                       : Formatted("1 cell = %.3g pixels", pixels);
}

std::string RasterStatus(const GridOrigin& origin) {
    if (!origin.raster) {
        return {};
    }
    const RasterFacts& raster = *origin.raster;
    std::string text = Formatted("%d x %d pixels", raster.width, raster.height);
    text += kSeparator + (raster.crsName.empty() ? "no coordinate system" : raster.crsName);
    for (const std::string& warning : raster.warnings) {
        text += kSeparator + "Warning: " + warning;
    }
    return text;
}

std::string UnitSymbol(const std::string& name) {
    // Names are compared in lower case; "us survey foot" may appear anywhere in the name, while
    // the other names must match whole. An unknown name comes back unchanged, in its own case.
    const std::string lowered = Lowered(name);
    if (lowered == "metre" || lowered == "meter" || lowered == "metres" || lowered == "meters" ||
        lowered == "m") {
        return "m";
    }
    if (lowered == "degree" || lowered == "degrees") {
        return "°";
    }
    if (lowered.find("us survey foot") != std::string::npos || lowered == "us ft") {
        return "US ft";
    }
    if (lowered == "foot" || lowered == "feet" || lowered == "ft" ||
        lowered == "international foot") {
        return "ft";
    }
    return name;
}

}  // namespace origin

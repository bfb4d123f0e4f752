#include "render/Relief.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace render {

ReliefGround::ReliefGround(int columns, int rows, double cellWidth, double cellHeight)
    : columns_(columns),
      rows_(rows),
      cellWidth_(cellWidth),
      cellHeight_(cellHeight),
      heights_(static_cast<std::size_t>(columns + 2) * static_cast<std::size_t>(rows + 2)),
      kinds_(heights_.size(), Kind::Beyond) {}

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// How the ground rises at a cell, in metres a metre: eastwards and northwards.
struct Rise {
    double east;
    double north;
};

// The nine elevations about a cell, row by row from the north-west: 0 1 2 / 3 4 5 / 6 7 8.
using Window = std::array<double, 9>;

// Horn's weighted differences across the window, over the cells' size on the ground.
Rise HornRise(const Window& w, double cellWidth, double cellHeight) {
    const double eastward = (w[2] + 2 * w[5] + w[8]) - (w[0] + 2 * w[3] + w[6]);
    const double northward = (w[0] + 2 * w[1] + w[2]) - (w[6] + 2 * w[7] + w[8]);
    return {eastward / (8 * cellWidth), northward / (8 * cellHeight)};
}

// The window of a cell near the lattice's edge or near cells without data. A neighbour without
// data takes the cell's own elevation. A neighbour beyond the raster is carried on from the two
// cells before it in its column (north and south) or its row (east and west), as gdaldem's
// -compute_edges does; on the first and last row, a neighbour beyond the east or west edge
// repeats the cell's own column instead. What cannot be carried on takes the cell's elevation.
class EdgeWindow {
  public:
    EdgeWindow(const ReliefGround& ground, int x, int y) : ground_(ground), x_(x), y_(y) {}

    Window operator()() const {
        const double centre = ground_.Height(x_, y_);
        Window w{};
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                w[static_cast<std::size_t>((dy + 1) * 3 + dx + 1)] =
                    Neighbour(x_ + dx, y_ + dy).value_or(centre);
            }
        }
        return w;
    }

  private:
    std::optional<double> Known(int x, int y) const {
        if (x < -1 || y < -1 || x > ground_.Columns() || y > ground_.Rows() ||
            ground_.KindAt(x, y) != ReliefGround::Kind::Data) {
            return std::nullopt;
        }
        return ground_.Height(x, y);
    }
    // a carried on one step beyond, away from b.
    static std::optional<double> CarriedOn(std::optional<double> a, std::optional<double> b) {
        return a && b ? std::optional(2 * *a - *b) : std::nullopt;
    }
    bool BeyondRow(int y) const {
        return (y == -1 || y == ground_.Rows()) &&
               ground_.KindAt(x_, y) == ReliefGround::Kind::Beyond;
    }
    bool BeyondColumn(int x) const {
        return (x == -1 || x == ground_.Columns()) &&
               ground_.KindAt(x, y_) == ReliefGround::Kind::Beyond;
    }
    std::optional<double> Neighbour(int x, int y) const {
        const bool beyondRow = BeyondRow(y);
        const bool beyondColumn = BeyondColumn(x);
        if (beyondRow) {
            const int column = beyondColumn ? x_ : x;
            return CarriedOn(Known(column, y_), Known(column, 2 * y_ - y));
        }
        if (beyondColumn) {
            const bool edgeRow = BeyondRow(y_ - 1) || BeyondRow(y_ + 1);
            return edgeRow ? Known(x_, y) : CarriedOn(Known(x_, y), Known(2 * x_ - x, y));
        }
        return Known(x, y);
    }

    const ReliefGround& ground_;
    int x_;
    int y_;
};

// Whether the cell's window is all inside the lattice and its ring, all with data.
bool PlainWindow(const ReliefGround& ground, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (ground.KindAt(x + dx, y + dy) != ReliefGround::Kind::Data) {
                return false;
            }
        }
    }
    return true;
}

// Whether every cell of the lattice (the ring aside) has data.
bool AllHaveData(const ReliefGround& ground) {
    for (int y = 0; y < ground.Rows(); ++y) {
        for (int x = 0; x < ground.Columns(); ++x) {
            if (ground.KindAt(x, y) != ReliefGround::Kind::Data) {
                return false;
            }
        }
    }
    return true;
}

// Calls take(index, rise) for every cell with data, index counting row by row. Where the whole
// lattice has data, the cells off its edges need no look at their neighbours' kinds.
template <class Take>
void ForEachRise(const ReliefGround& ground, Take&& take) {
    const int columns = ground.Columns();
    const int rows = ground.Rows();
    const double eastScale = 1 / (8 * ground.CellWidth());
    const double northScale = 1 / (8 * ground.CellHeight());
    const auto edgeCell = [&](int x, int y) {
        if (ground.KindAt(x, y) != ReliefGround::Kind::Data) {
            return;
        }
        const Window w = PlainWindow(ground, x, y)
                             ? Window{ground.Height(x - 1, y - 1), ground.Height(x, y - 1),
                                      ground.Height(x + 1, y - 1), ground.Height(x - 1, y),
                                      ground.Height(x, y),         ground.Height(x + 1, y),
                                      ground.Height(x - 1, y + 1), ground.Height(x, y + 1),
                                      ground.Height(x + 1, y + 1)}
                             : EdgeWindow(ground, x, y)();
        take(y * columns + x, HornRise(w, ground.CellWidth(), ground.CellHeight()));
    };
    const bool allData = AllHaveData(ground);
    const int stride = columns + 2;
    for (int y = 0; y < rows; ++y) {
        if (!allData || y == 0 || y == rows - 1 || columns < 3) {
            for (int x = 0; x < columns; ++x) {
                edgeCell(x, y);
            }
            continue;
        }
        edgeCell(0, y);
        const double* north = &ground.Height(0, y - 1);
        const double* middle = north + stride;
        const double* south = middle + stride;
        for (int x = 1; x < columns - 1; ++x) {
            const double eastward = (north[x + 1] + 2 * middle[x + 1] + south[x + 1]) -
                                    (north[x - 1] + 2 * middle[x - 1] + south[x - 1]);
            const double northward = (north[x - 1] + 2 * north[x] + north[x + 1]) -
                                     (south[x - 1] + 2 * south[x] + south[x + 1]);
            take(y * columns + x, Rise{eastward * eastScale, northward * northScale});
        }
        edgeCell(columns - 1, y);
    }
}

// A shade of 1 and more as its gray level, rounded.
std::uint8_t Level(double shade) {
    return static_cast<std::uint8_t>(std::min(shade + 0.5, 255.0));
}

std::size_t CellCount(const ReliefGround& ground) {
    return static_cast<std::size_t>(ground.Columns()) * static_cast<std::size_t>(ground.Rows());
}

// The slope of a rise in degrees.
double Degrees(const Rise& rise) {
    return std::atan(std::sqrt(rise.east * rise.east + rise.north * rise.north)) /
           kRadiansPerDegree;
}

}  // namespace

std::vector<std::uint8_t> HillshadeLevels(const ReliefGround& ground, const Light& light) {
    const double altitude = light.altitude * kRadiansPerDegree;
    const double azimuth = light.azimuth * kRadiansPerDegree;
    const double z = light.exaggeration;
    const double up = 254 * std::sin(altitude);
    const double towardsNorth = 254 * std::cos(altitude) * std::cos(azimuth) * z;
    const double towardsEast = 254 * std::cos(altitude) * std::sin(azimuth) * z;
    const double squareZ = z * z;
    std::vector<std::uint8_t> levels(CellCount(ground), 0);
    ForEachRise(ground, [&](int index, const Rise& rise) {
        const double lit =
            (up - (rise.north * towardsNorth + rise.east * towardsEast)) /
            std::sqrt(1 + squareZ * (rise.east * rise.east + rise.north * rise.north));
        levels[static_cast<std::size_t>(index)] = lit <= 0 ? 1 : Level(1 + lit);
    });
    return levels;
}

std::vector<std::uint8_t> AllSidesLevels(const ReliefGround& ground, const Light& light) {
    const double altitude = light.altitude * kRadiansPerDegree;
    const double up = 127 * std::sin(altitude);
    const double across = 127 * std::cos(altitude);
    const double diagonal = across * std::numbers::sqrt2 / 2;
    const double z = light.exaggeration;
    std::vector<std::uint8_t> levels(CellCount(ground), 0);
    ForEachRise(ground, [&](int index, const Rise& rise) {
        // The rises towards the west and the north, exaggerated.
        const double x = -rise.east * z;
        const double y = rise.north * z;
        const double steepness = x * x + y * y;
        if (steepness == 0) {
            levels[static_cast<std::size_t>(index)] = Level(1 + 2 * up);
            return;
        }
        const double fromSouthWest = std::max(0.0, up - (x - y) * diagonal);
        const double fromWest = std::max(0.0, up - x * across);
        const double fromNorthWest = std::max(0.0, up - (x + y) * diagonal);
        const double fromNorth = std::max(0.0, up - y * across);
        // The weights of the four lights, which add up to the steepness.
        const double southWestWeight = 0.5 * steepness - x * y;
        const double weighted = southWestWeight * fromSouthWest + x * x * fromWest +
                                (steepness - southWestWeight) * fromNorthWest + y * y * fromNorth;
        levels[static_cast<std::size_t>(index)] =
            Level(1 + weighted / steepness / std::sqrt(1 + steepness));
    });
    return levels;
}

std::vector<std::optional<float>> SlopeDegrees(const ReliefGround& ground, double exaggeration) {
    std::vector<std::optional<float>> slopes(CellCount(ground));
    ForEachRise(ground, [&](int index, const Rise& rise) {
        slopes[static_cast<std::size_t>(index)] =
            static_cast<float>(Degrees({rise.east * exaggeration, rise.north * exaggeration}));
    });
    return slopes;
}

std::optional<SlopeAndAspect> SlopeAt(const ReliefGround& ground, int x, int y) {
    if (ground.KindAt(x, y) != ReliefGround::Kind::Data) {
        return std::nullopt;
    }
    const Rise rise = HornRise(EdgeWindow(ground, x, y)(), ground.CellWidth(), ground.CellHeight());
    SlopeAndAspect result{Degrees(rise), std::nullopt};
    if (rise.east != 0 || rise.north != 0) {
        // The slope faces downhill.
        const double facing = std::atan2(-rise.east, -rise.north) / kRadiansPerDegree;
        result.aspect = facing < 0 ? facing + 360 : facing;
    }
    return result;
}

const char* CompassWord(double aspect) {
    static constexpr const char* kWords[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    const long sector = std::lround(aspect / 45) % 8;
    return kWords[sector < 0 ? sector + 8 : sector];
}

}  // namespace render

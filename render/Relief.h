#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace render {

// Where the light comes from: the azimuth in degrees clockwise from north, its height above the
// horizon in degrees, and how many times the rises are exaggerated.
struct Light {
    double azimuth = 315;
    double altitude = 45;
    double exaggeration = 1;

    bool operator==(const Light&) const = default;
};

// The elevations a relief is computed over, in metres: a lattice of `columns` x `rows` cells,
// each `cellWidth` x `cellHeight` metres on the ground, row 0 to the north, and a ring of one
// cell around it, so that every cell of the lattice has its eight neighbours. A cell of the
// ring may lie beyond the raster; its elevation is then made up from the cells inside, as
// `gdaldem -compute_edges` makes up the neighbours of a raster's edge. A cell without data
// lends its neighbours their own elevation.
class ReliefGround {
  public:
    enum class Kind : std::uint8_t { Data, NoData, Beyond };

    ReliefGround(int columns, int rows, double cellWidth, double cellHeight);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    double CellWidth() const { return cellWidth_; }
    double CellHeight() const { return cellHeight_; }

    // x in -1..Columns(), y in -1..Rows(); every cell starts beyond the raster.
    void Set(int x, int y, double metres) {
        heights_[Index(x, y)] = metres;
        kinds_[Index(x, y)] = Kind::Data;
    }
    void SetNoData(int x, int y) { kinds_[Index(x, y)] = Kind::NoData; }
    void SetBeyond(int x, int y) { kinds_[Index(x, y)] = Kind::Beyond; }
    const double& Height(int x, int y) const { return heights_[Index(x, y)]; }
    Kind KindAt(int x, int y) const { return kinds_[Index(x, y)]; }

    // The index of (x, y) in a row-by-row array of the lattice and its ring.
    int Index(int x, int y) const { return (y + 1) * (columns_ + 2) + x + 1; }

  private:
    int columns_;
    int rows_;
    double cellWidth_;
    double cellHeight_;
    std::vector<double> heights_;
    std::vector<Kind> kinds_;
};

// The gray level of each cell of the lattice, row by row: 1 + 254 x the cosine of the angle
// between the ground's normal (by Horn's gradient) and the light, never below 1, rounded; 0
// for a cell without data (or beyond the raster).
std::vector<std::uint8_t> HillshadeLevels(const ReliefGround& ground, const Light& light);

// The same lit from the azimuths 225, 270, 315 and 360 at once, each weighted by how squarely
// the slope faces away from it; the light's azimuth is not used.
std::vector<std::uint8_t> AllSidesLevels(const ReliefGround& ground, const Light& light);

// The slope of each cell in degrees (by Horn's gradient, the rises exaggerated as given), row
// by row; nothing without data.
std::vector<std::optional<float>> SlopeDegrees(const ReliefGround& ground, double exaggeration);

// The slope of one cell and the way it faces, in degrees clockwise from north (nothing on flat
// ground); nothing without data.
struct SlopeAndAspect {
    double slope = 0;
    std::optional<double> aspect;
};
std::optional<SlopeAndAspect> SlopeAt(const ReliefGround& ground, int x, int y);

// The compass word (N, NE, E, SE, S, SW, W, NW) nearest an aspect in degrees.
const char* CompassWord(double aspect);

}  // namespace render
